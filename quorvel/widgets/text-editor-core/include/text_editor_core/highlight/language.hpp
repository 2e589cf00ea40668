// The languages the highlighter knows, and how a file name or a block's tag picks one.
//
// A `Language` is one byte; its number is the key of the per-language parser pool and tree
// cache, so the numbers never change. `Text` (0) is the fallback for every unknown name and
// means the text is not coloured. Every function here is pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel_widget_text_editor_core::highlight {

enum class Language : std::uint8_t {
  Text = 0,
  Rust = 1,
  Python = 2,
  Wat = 3,
  Js = 4,
  Ts = 5,
  Go = 6,
  C = 7,
  Cpp = 8,
  Java = 9,
  Kotlin = 10,
  Ruby = 11,
  Php = 12,
  Swift = 13,
  Lua = 14,
  Zig = 15,
  Haskell = 16,
  Shell = 17,
  Sql = 18,
  Rhai = 19,
  Json = 20,
  Ron = 21,
  Toml = 22,
  Ini = 23,
  Yaml = 24,
  Markdown = 25,
  Html = 26,
  Xml = 27,
  Css = 28,
  Diff = 29,
  CSharp = 30,
  Scala = 31,
  Dart = 32,
  Nim = 33,
  Elixir = 34,
  Erlang = 35,
  Clojure = 36,
  R = 37,
  Perl = 38,
  Julia = 39,
  OCaml = 40,
  Elisp = 41,
  VimScript = 42,
  Asm = 43,
  PowerShell = 44,
  Batch = 45,
  Make = 46,
  CMake = 47,
  Dockerfile = 48,
  Nix = 49,
  Terraform = 50,
  Protobuf = 51,
  GraphQL = 52,
  TeX = 53,
  Groovy = 54,
  Crystal = 55,
};

inline constexpr std::size_t LANGUAGE_COUNT = 56;

// The display label ("Text", "Rust", "C++", ...). A value outside the enumeration gives "Text".
[[nodiscard]] std::string_view rotulo(Language language) noexcept;

// The language a tag names (a file extension, a notebook cell's or fenced block's tag), matched
// whole after lower-casing ASCII letters only; anything else is `Text`.
[[nodiscard]] Language from_cell_language(std::string_view tag);

// The language of a bare file name (never split at slashes): a few whole names and stems
// first (make files, container files, dot files, CMakeLists.txt), then the extension as a tag.
[[nodiscard]] Language from_file_name(std::string_view name);

}  // namespace quorvel_widget_text_editor_core::highlight
