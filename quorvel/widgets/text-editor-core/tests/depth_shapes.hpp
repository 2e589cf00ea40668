// Test data: texts that the parse-depth scan once read otherwise than the grammar or its error
// recovery, each a prefix and a short unit repeated. The parse-depth tests check the scan's bound against the parser's
// stack on each, and the fuzzer's seed corpus holds them (fuzz/seeds.cpp).
#pragma once

#include "text_editor_core/highlight/language.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace depth_shapes {

using quorvel_widget_text_editor_core::highlight::Language;

// `prefix` followed by `unit` `times` times: how the deep texts of the tests and fuzzers are made.
inline std::string repeated(std::string_view prefix, std::string_view unit, std::size_t times) {
  std::string out(prefix);
  out.reserve(prefix.size() + unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

struct Shape {
  const char* name;
  Language language;
  std::string prefix;
  std::string unit;
  std::size_t repeats;  // enough for the parser's stack to pass its limit, read as the grammar reads it

  [[nodiscard]] std::string text(std::size_t times) const { return repeated(prefix, unit, times); }
};

inline const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      // A quote, a backslash and ten brackets are no character to the grammar: a quote alone,
      // an error and ten brackets.
      {"rust-char-not-taken", Language::Rust, "fn a() {", "'\\((((((((((' ", 7'000},
      // An escape the grammar does not take: the rest of the string is code.
      {"rust-bad-escape", Language::Rust, "fn a() { \"\\x", "(", 70'000},
      // Its closing quote may start a string, the next string's text then being code.
      {"rust-after-bad-escape", Language::Rust, "fn a() { \"\\x\" \"", "(", 70'000},
      // A string that never closes is code from its last escape: `//` is no comment there.
      {"rust-open-string-after-escape", Language::Rust, "fn a() { \"// \\n ", "(", 70'000},
      {"rust-open-raw-string", Language::Rust, "fn a() { r#\"", "(", 70'000},
      // The grammar's scanner counts a raw string's hashes in one byte: 256 are none.
      {"rust-raw-string-256-hashes", Language::Rust, "fn a() { r" + std::string(256, '#') + "\"a\"", "(", 70'000},
      // Where no string may stand, the grammar reads a string's text as code.
      {"rust-string-in-type", Language::Rust, "fn a() { let x: \"", "(", 70'000},
      {"rust-string-in-generics", Language::Rust, "impl<\"", "(", 70'000},
      {"rust-raw-string-in-type", Language::Rust, "fn a() { let x: r#\"a\"", "(", 70'000},
      {"rust-chars-after-reference", Language::Rust, "fn a() { let x: &", "'(' ", 35'000},
      // A first line of `#!` and anything but `[` is a shebang, its quote none.
      {"rust-shebang-quote", Language::Rust, "#!\"\n", "(", 70'000},
      // A Python string broken by the end of its line, or of the text, is code from its last
      // piece on.
      {"python-broken-string", Language::Python, "x = \"", "(", 70'000},
      {"python-broken-after-escape", Language::Python, "x = \"a\\n", "(", 70'000},
      {"python-nul-in-string", Language::Python, std::string("x = \"\0", 6), "(", 70'000},
      // Backticks quote strings too.
      {"python-backtick-string", Language::Python, "x = `'` ", "(", 70'000},
      // Separators the grammar's recovery skips as errors, going on with what waits for more:
      // each `&;` is one more `&` of a chain (and the error between), each `if a;` one more
      // condition, each `impl<a;` one more generic argument list.
      {"rust-separator-after-operator", Language::Rust, "fn a() {", "&;", 34'000},
      {"rust-separator-before-block", Language::Rust, "fn a() {", "if a;", 34'000},
      {"rust-separator-in-generics", Language::Rust, "", "impl<a;", 22'000},
      // A comma in a block, where only lists take commas.
      {"rust-comma-in-block", Language::Rust, "{fn a() {", "\"\",*/", 34'000},
      {"python-separator-after-operator", Language::Python, "x = (", "-,", 34'000},
      {"python-line-end-in-conditional", Language::Python, "", "a if b\n", 17'000},
      // A joined line is an extra and a token of the scanner's, both left on the stack inside
      // brackets.
      {"python-joined-lines", Language::Python, "{{", "\\\n", 34'000},
      // Bytes that start no character: each an error to the grammar, none part of a name.
      {"rust-bytes-of-no-character", Language::Rust, "fn a() {", "\x96", 70'000},
  };
  return all;
}

}  // namespace depth_shapes
