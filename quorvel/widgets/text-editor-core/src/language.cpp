/*
 * Maps short tags and file names to a Language value, and a Language back to its display label. A
 * file name is lower-cased and compared with special whole names and stems first; if none fits,
 * its extension goes through the same lookup that cell tags use. That lookup reads one table,
 * built on first use and constant afterwards. An unknown or empty tag ends as Language::Text, so
 * the lookups have no separate failure result.
 */
#include "text_editor_core/highlight/language.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// Indexed by the numeric value of Language, so the order here must follow the enum's. A missing
// entry would still compile and leave an empty label at the end; one too many would not compile.
constexpr std::array<std::string_view, LANGUAGE_COUNT> LABELS = {
    "Text",     "Rust",     "Python",     "WAT",     "JS",         "TS",      "Go",
    "C",        "C++",      "Java",       "Kotlin",  "Ruby",       "PHP",     "Swift",
    "Lua",      "Zig",      "Haskell",    "Shell",   "SQL",        "Rhai",    "JSON",
    "RON",      "TOML",     "INI",        "YAML",    "Markdown",   "HTML",    "XML",
    "CSS",      "Diff",     "C#",         "Scala",   "Dart",       "Nim",     "Elixir",
    "Erlang",   "Clojure",  "R",          "Perl",    "Julia",      "OCaml",   "Elisp",
    "VimScript", "Asm",     "PowerShell", "Batch",   "Make",       "CMake",   "Dockerfile",
    "Nix",      "Terraform", "Protobuf",  "GraphQL", "TeX",        "Groovy",  "Crystal",
};

struct TagRow {
  Language language;
  std::initializer_list<std::string_view> tags;
};

const std::unordered_map<std::string_view, Language>& tag_table() {
  // The initialiser runs once, on the first call, even when several threads arrive together. The
  // keys are views of string literals, which live as long as the program, so the table owns no
  // text; a tag built at run time could not be added this way.
  static const std::unordered_map<std::string_view, Language> table = [] {
    using L = Language;
    // Tags must be written in lower case, since from_cell_language lowers its input before the
    // search and an upper-case tag would never match.
    const TagRow rows[] = {
        {L::Rust, {"rust", "rs"}},
        {L::Python, {"python", "py", "pyi", "pyw", "bzl", "bazel", "star", "gyp"}},
        {L::Wat, {"wasm", "wat"}},
        {L::Js, {"js", "mjs", "cjs", "javascript", "jsx"}},
        {L::Ts, {"ts", "mts", "cts", "typescript", "tsx"}},
        {L::Go, {"go"}},
        {L::C, {"c", "h", "m", "mm"}},
        {L::Cpp, {"cpp", "cc", "cxx", "hpp", "hh", "hxx", "c++", "wgsl", "glsl", "hlsl", "vert",
                  "frag", "comp", "metal", "cu"}},
        {L::Java, {"java"}},
        {L::Kotlin, {"kt", "kts", "kotlin"}},
        {L::Ruby, {"rb", "ruby"}},
        {L::Php, {"php"}},
        {L::Swift, {"swift"}},
        {L::Lua, {"lua"}},
        {L::Zig, {"zig"}},
        {L::Haskell, {"hs", "haskell"}},
        {L::Shell, {"sh", "bash", "zsh", "fish", "ksh", "shell", "nu"}},
        {L::Sql, {"sql"}},
        {L::Rhai, {"rhai"}},
        {L::Json, {"json", "jsonc"}},
        {L::Ron, {"ron"}},
        {L::Toml, {"toml", "lock"}},
        {L::Ini, {"ini", "conf", "cfg", "desktop", "service", "env", "properties", "gitignore",
                  "dockerignore", "editorconfig", "npmrc"}},
        {L::Yaml, {"yaml", "yml"}},
        {L::Markdown, {"md", "markdown", "mdx", "adoc", "asciidoc", "org"}},
        {L::Html, {"html", "htm", "vue", "svelte", "astro", "hbs", "mustache", "j2", "jinja",
                   "jinja2", "tmpl", "ejs", "twig", "erb", "liquid"}},
        {L::Xml, {"xml", "svg", "xhtml", "ui", "plist", "storyboard", "xaml", "csproj",
                  "gradle.kts"}},
        {L::Css, {"css", "scss", "sass", "less", "styl"}},
        {L::Diff, {"diff", "patch"}},
        {L::CSharp, {"cs", "csx"}},
        {L::Scala, {"scala", "sc"}},
        {L::Dart, {"dart"}},
        {L::Nim, {"nim", "nims", "nimble"}},
        {L::Elixir, {"ex", "exs", "eex", "heex"}},
        {L::Erlang, {"erl", "hrl"}},
        {L::Clojure, {"clj", "cljs", "cljc", "edn"}},
        {L::R, {"r"}},
        {L::Perl, {"pl", "pm", "perl"}},
        {L::Julia, {"jl"}},
        {L::OCaml, {"ml", "mli"}},
        {L::Elisp, {"el", "elisp"}},
        {L::VimScript, {"vim", "vimrc"}},
        {L::Asm, {"s", "asm", "nasm"}},
        {L::PowerShell, {"ps1", "psm1", "psd1"}},
        {L::Batch, {"bat", "cmd"}},
        {L::Make, {"mk", "mak", "make", "just"}},
        {L::CMake, {"cmake"}},
        {L::Dockerfile, {"dockerfile", "containerfile"}},
        {L::Nix, {"nix"}},
        {L::Terraform, {"tf", "tfvars", "hcl"}},
        {L::Protobuf, {"proto"}},
        {L::GraphQL, {"graphql", "gql"}},
        {L::TeX, {"tex", "sty", "cls", "bib"}},
        {L::Groovy, {"groovy", "gradle"}},
        {L::Crystal, {"cr"}},
    };
    std::unordered_map<std::string_view, Language> out;
    // emplace keeps an entry that is already there, so a tag listed under two languages would go
    // to the earlier row.
    for (const TagRow& row : rows)
      for (std::string_view tag : row.tags) out.emplace(tag, row.language);
    return out;
  }();
  return table;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Only A to Z change, whatever the locale; the bytes of multi-byte UTF-8 characters lie outside
  // that range and pass through.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

}  // namespace

// A value beyond the table gets the label of entry 0, "Text", instead of a read past the array.
std::string_view rotulo(Language language) noexcept {
  auto i = static_cast<std::size_t>(language);
  return i < LABELS.size() ? LABELS[i] : LABELS[0];
}

Language from_cell_language(std::string_view tag) {
  if (tag.empty()) return Language::Text;
  const auto& table = tag_table();
  // The lowered string is a temporary that lasts until the end of this statement, which is enough:
  // the iterator points into the table, not into that string.
  auto it = table.find(ascii_lower(tag));
  return it == table.end() ? Language::Text : it->second;
}

// Expects a bare file name. Directories are not stripped, so "src/Makefile" matches none of the
// special names and ends as Text.
Language from_file_name(std::string_view file_name) {
  const std::string name = ascii_lower(file_name);
  const std::string_view whole = name;
  // Runs up to the first dot, or over the whole name if there is none: "Dockerfile.dev" gives
  // "dockerfile". A name that starts with a dot has an empty stem, so such names are matched whole
  // below.
  const std::string_view stem = whole.substr(0, whole.find('.'));

  if (is_one_of(whole, {"gnumakefile", "makefile", "justfile", "rakefile"})) return Language::Make;
  if (is_one_of(stem, {"gnumakefile", "makefile"})) return Language::Make;
  if (is_one_of(stem, {"dockerfile", "containerfile"})) return Language::Dockerfile;
  if (is_one_of(whole, {".env", ".npmrc", ".gitignore", ".gitconfig", ".gitmodules",
                        ".dockerignore", ".editorconfig"}))
    return Language::Ini;
  if (is_one_of(whole, {".zshrc", ".bashrc", ".zshenv", ".profile", ".bash_profile", "pkgbuild",
                        "apkbuild"}))
    return Language::Shell;
  // Has to come before the extension lookup, where "txt" is no known tag and would give Text.
  if (whole == "cmakelists.txt") return Language::CMake;

  const std::size_t dot = whole.rfind('.');
  // The last dot decides, so "app.test.TS" gives "ts". A name without a dot is tried whole as a
  // tag, so "vimrc" gives VimScript; one that ends in a dot gives an empty tag and thus Text.
  const std::string_view ext =
      dot == std::string_view::npos || dot == 0 ? whole : whole.substr(dot + 1);
  return from_cell_language(ext);
}

}  // namespace quorvel_widget_text_editor_core::highlight
