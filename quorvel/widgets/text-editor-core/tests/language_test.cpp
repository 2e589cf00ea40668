/*
 * Pins down three lookups: a short tag to a language, a file name to a language, and a language to
 * its label. The first two run tables of inputs and wanted results, in which Language::Text is
 * also the answer for input that matches nothing. The other tests walk the enum by number, so its
 * order, LANGUAGE_COUNT, the labels and the tags have to change together.
 */
#include "text_editor_core/highlight/language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorvel_widget_text_editor_core::highlight::from_cell_language;
using quorvel_widget_text_editor_core::highlight::from_file_name;
using quorvel_widget_text_editor_core::highlight::LANGUAGE_COUNT;
using quorvel_widget_text_editor_core::highlight::Language;
using quorvel_widget_text_editor_core::highlight::rotulo;

struct Case {
  std::string input;
  Language want;
};

// The whole tag must match, with ASCII case ignored: PY and Py agree, while a stray space or dot
// gives Text.
TEST(Language, FromCellLanguage) {
  const std::vector<Case> cases = {
      {"", Language::Text},
      {"rs", Language::Rust},
      {"PY", Language::Python},
      {"Py", Language::Python},
      {"py", Language::Python},
      {".rs", Language::Text},  // no dot handling
      {" rs", Language::Text},  // no trimming
      {"rs ", Language::Text},
      {"r", Language::R},
      {"c", Language::C},
      {"h", Language::C},
      {"m", Language::C},
      {"s", Language::Asm},
      {"x", Language::Text},
      {"lock", Language::Toml},
      {"nu", Language::Shell},
      {"org", Language::Markdown},
      {"adoc", Language::Markdown},
      {"gradle.kts", Language::Xml},
      {"mm", Language::C},
      {"cu", Language::Cpp},
      {"wgsl", Language::Cpp},
      {"frag", Language::Cpp},
      {"bzl", Language::Python},
      {"bazel", Language::Python},
      {"star", Language::Python},
      {"gyp", Language::Python},
      {"C++", Language::Cpp},
      {"RUST", Language::Rust},
      {"ru", Language::Text},    // no prefix matching
      {"rusty", Language::Text},
      {"\xC3\x91rs", Language::Text},  // a non-ASCII byte stays as it is
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed input
  // tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(from_cell_language(c.input), c.want) << c.input;
}

// The lookup wants a bare name: src/Makefile gives Text, so a caller holding a path has to strip
// the directory first.
TEST(Language, FromFileName) {
  // The extension starts after the last dot, and a lone leading dot does not count: .x.rs is Rust
  // but .rs is Text. So build.gradle.kts is looked up by kts and gives Kotlin, although the tag
  // gradle.kts gives Xml. Some full names are known by themselves, such as .gitignore, and
  // Makefile.am stays Make while Rakefile.rb goes by its extension.
  const std::vector<Case> cases = {
      {"", Language::Text},
      {"main.RS", Language::Rust},
      {"\xC3\x91.rs", Language::Rust},
      {"build.gradle.kts", Language::Kotlin},
      {"archive.tar.gz", Language::Text},
      {".vimrc", Language::Text},
      {"x.vimrc", Language::VimScript},
      {"README", Language::Text},
      {"name.", Language::Text},
      {"Makefile", Language::Make},
      {"GNUmakefile", Language::Make},
      {"Makefile.am", Language::Make},
      {"makefile.inc", Language::Make},
      {"Rakefile", Language::Make},
      {"Justfile", Language::Make},
      {"Rakefile.rb", Language::Ruby},
      {"justfile.x", Language::Text},
      {"Dockerfile", Language::Dockerfile},
      {"Containerfile", Language::Dockerfile},
      {"Dockerfile.dev", Language::Dockerfile},
      {"CMakeLists.txt", Language::CMake},
      {"cmakelists.txt.bak", Language::Text},
      {".gitignore", Language::Ini},
      {"x.gitignore", Language::Ini},
      {".env", Language::Ini},
      {".editorconfig", Language::Ini},
      {".bashrc", Language::Shell},
      {".bash_profile", Language::Shell},
      {"PKGBUILD", Language::Shell},
      {"src/Makefile", Language::Text},
      {".rs", Language::Text},
      {".x.rs", Language::Rust},
      {"x.H", Language::C},
      {"x.C", Language::C},
      {"lib.hpp", Language::Cpp},
      {"Cargo.lock", Language::Toml},
      {"rs", Language::Rust},  // no dot: the whole name is the tag
  };
  for (const Case& c : cases) EXPECT_EQ(from_file_name(c.input), c.want) << c.input;
}

TEST(Language, LabelsFollowTheNumbers) {
  const char* labels[] = {
      "Text", "Rust", "Python", "WAT", "JS", "TS", "Go", "C", "C++", "Java", "Kotlin", "Ruby",
      "PHP", "Swift", "Lua", "Zig", "Haskell", "Shell", "SQL", "Rhai", "JSON", "RON", "TOML",
      "INI", "YAML", "Markdown", "HTML", "XML", "CSS", "Diff", "C#", "Scala", "Dart", "Nim",
      "Elixir", "Erlang", "Clojure", "R", "Perl", "Julia", "OCaml", "Elisp", "VimScript", "Asm",
      "PowerShell", "Batch", "Make", "CMake", "Dockerfile", "Nix", "Terraform", "Protobuf",
      "GraphQL", "TeX", "Groovy", "Crystal"};
  // A new language stops the build here until it has a label, which also keeps labels[i] in bounds
  // below.
  static_assert(std::size(labels) == LANGUAGE_COUNT);
  for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i)
    EXPECT_EQ(rotulo(static_cast<Language>(i)), labels[i]) << i;
  // 200 lies past the last of the 56 labels, so this checks the fallback for a number that names
  // no language.
  EXPECT_EQ(rotulo(static_cast<Language>(200)), "Text");
}

// Each label's own lower-cased spelling, where it is a tag, leads back to that language.
TEST(Language, EveryLanguageButTextHasATag) {
  // Starts at 1 because 0 is Text, which unknown tags give as well, so finding it would prove
  // nothing.
  for (std::size_t i = 1; i < LANGUAGE_COUNT; ++i) {
    auto l = static_cast<Language>(i);
    bool found = false;
    // There are 55 tags for the 55 languages after Text, so two tags leading to the same language
    // would leave another one unfound. Short forms serve for some labels, such as cs for C# and ex
    // for Elixir.
    for (std::string_view t : {"rust", "python", "wat", "js", "ts", "go", "c", "cpp", "java",
                               "kotlin", "ruby", "php", "swift", "lua", "zig", "haskell", "shell",
                               "sql", "rhai", "json", "ron", "toml", "ini", "yaml", "markdown",
                               "html", "xml", "css", "diff", "cs", "scala", "dart", "nim", "ex",
                               "erl", "clj", "r", "perl", "jl", "ml", "elisp", "vim", "asm",
                               "ps1", "bat", "make", "cmake", "dockerfile", "nix", "tf", "proto",
                               "graphql", "tex", "groovy", "cr"})
      found = found || from_cell_language(t) == l;
    EXPECT_TRUE(found) << rotulo(l);
  }
}

}  // namespace
