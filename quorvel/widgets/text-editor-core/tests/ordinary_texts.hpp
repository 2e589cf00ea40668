// Test data: ordinary files, and a few crafted ones, each with the key a user types into it. An
// editor must open every one of them coloured and take its key within the main thread's budget;
// the tests, the fuzzers' seeds and the bench all make them here, so that they measure the same
// texts. Every text is deterministic (the real module read, when present, is the interpreter's).
#pragma once

#include "depth_shapes.hpp"
#include "text_editor_core/highlight/language.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ordinary_texts {

using depth_shapes::repeated;
using quorvel_widget_text_editor_core::highlight::Language;

// A text and where its key goes: `key` is typed with the caret at byte `key_at`.
struct Text {
  std::string name;
  Language language;
  std::string text;
  std::size_t key_at;
  std::string key;
};

// One small Rust function, numbered: a loop, a string, a comment.
inline std::string rust_function(std::size_t n) {
  const std::string i = std::to_string(n);
  return "// Sums the first values of table " + i + ".\n"
         "fn sum_" + i + "(values: &[i64], limit: usize) -> i64 {\n"
         "    let mut total = 0;\n"
         "    for (i, v) in values.iter().enumerate() {\n"
         "        if i >= limit { break; }\n"
         "        total += v * " + i + ";\n"
         "    }\n"
         "    println!(\"sum {} = {}\", \"" + i + "\", total);\n"
         "    total\n"
         "}\n";
}

// Rust functions, at least `size` bytes of them.
inline std::string rust_module(std::size_t size) {
  std::string text;
  text.reserve(size + 512);
  for (std::size_t n = 0; text.size() < size; ++n) text += rust_function(n);
  return text;
}

// One Python method, numbered, indented for a class; a blank line after it.
inline std::string python_method(std::size_t n) {
  const std::string i = std::to_string(n);
  return "    # Sums the first values of table " + i + ".\n"
         "    def sum_" + i + "(self, values, limit):\n"
         "        total = 0\n"
         "        count = min(len(values), limit)\n"
         "        total = sum(v * " + i + " for v in values[:count])\n"
         "        print(\"sum {} = {}\".format(\"" + i + "\", total))\n"
         "        return total\n"
         "\n";
}

// One Python class of methods, at least `size` bytes of it.
inline std::string python_class(std::size_t size) {
  std::string text = "class Table:\n";
  text.reserve(size + 512);
  for (std::size_t n = 0; text.size() < size; ++n) text += python_method(n);
  return text;
}

// The start of the first line at or after `at` (the text's end if none).
inline std::size_t line_start_from(const std::string& text, std::size_t at) {
  if (at == 0) return 0;
  const std::size_t nl = text.find('\n', at - 1);
  return nl == std::string::npos ? text.size() : nl + 1;
}

// The start of the first line at or after `at` that begins with `head`.
inline std::size_t line_with(const std::string& text, std::size_t at, std::string_view head) {
  std::size_t from = line_start_from(text, at);
  while (from < text.size() && text.compare(from, head.size(), head) != 0) from = line_start_from(text, from + 1);
  return from;
}

// `line` put in front of the line that starts at or after `at`; where it went.
inline std::size_t insert_line(std::string& text, std::size_t at, std::string_view line) {
  const std::size_t where = line_start_from(text, at);
  text.insert(where, line);
  return where;
}

// A 200 KB class whose third method's `def` has no colon yet; the key is the colon.
inline Text python_def_without_colon() {
  Text t{"python-def-without-colon-200k", Language::Python, python_class(200'000), 0, ":"};
  const std::size_t at = line_with(t.text, 400, "    def ");
  constexpr std::string_view head = "    def broken(self)";
  insert_line(t.text, at, std::string(head) + "\n        return 1\n\n");
  t.key_at = at + head.size();
  return t;
}

// Rust with a function whose parameters never close, at `where` (a fraction of the text); the
// key closes them.
inline Text rust_unclosed_parameters(std::size_t size, double where, std::string name) {
  Text t{std::move(name), Language::Rust, rust_module(size), 0, ")"};
  const std::size_t at = line_with(t.text, static_cast<std::size_t>(static_cast<double>(t.text.size()) * where), "fn ");
  insert_line(t.text, at, "fn broken( {\n    let x = 1;\n}\n");
  t.key_at = at + std::string_view("fn broken(").size();
  return t;
}
inline Text rust_unclosed_parameters_middle() { return rust_unclosed_parameters(700'000, 0.5, "rust-unclosed-parameters-middle-700k"); }
inline Text rust_unclosed_parameters_top() { return rust_unclosed_parameters(350'000, 0.0, "rust-unclosed-parameters-top-350k"); }

// The interpreter's decimal module, the largest of its own modules written in Python, when it is
// installed; else a module of functions and a class generated to about its size.
inline std::string real_python_module() {
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
    const std::string dir = entry.path().filename().string();
    if (dir.rfind("python3", 0) == 0 && std::filesystem::exists(entry.path() / "_pydecimal.py", ec))
      found.push_back(entry.path() / "_pydecimal.py");
  }
  std::sort(found.begin(), found.end());
  if (!found.empty()) {
    std::ifstream in(found.back(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (in && !all.str().empty()) return all.str();
  }
  std::string text = "\"\"\"A generated module.\"\"\"\n\nimport math\n\n";
  for (std::size_t n = 0; text.size() < 120'000; ++n) {
    const std::string i = std::to_string(n);
    text += "def scale_" + i + "(x, y=" + i + "):\n    \"\"\"Scales x.\"\"\"\n    return math.floor(x * y) + " + i + "\n\n";
  }
  return text + python_class(100'000);
}

// 10,000 comment lines in front of a module; the key is a letter typed into the module's first
// line after the comments.
inline Text comments_before(Language language, const std::string& module, std::string name) {
  const std::string_view comment = language == Language::Python ? "# A note on what follows, kept here.\n"
                                                                 : "// A note on what follows, kept here.\n";
  Text t{std::move(name), language, repeated("", comment, 10'000) + module, 0, "x"};
  t.key_at = comment.size() * 10'000;
  return t;
}
inline Text python_comments_before_module() {
  return comments_before(Language::Python, real_python_module(), "python-comments-before-module");
}
inline Text rust_comments_before_module() {
  return comments_before(Language::Rust, rust_module(700'000), "rust-comments-before-module");
}

// 30 KB of ordinary Rust; the key is a letter in a name in its middle.
inline Text rust_30k() {
  Text t{"rust-30k", Language::Rust, rust_module(30'000), 0, "x"};
  t.key_at = line_with(t.text, t.text.size() / 2, "fn sum_") + std::string_view("fn sum").size();
  return t;
}

// `class A(B): pass` lines, at least `size` bytes; the key `a(,` at the top.
inline Text class_lines(std::size_t size, std::string name) {
  constexpr std::string_view line = "class A(B): pass\n";
  return {std::move(name), Language::Python, repeated("", line, (size + line.size() - 1) / line.size()), 0, "a(,"};
}
inline Text class_lines_100k() { return class_lines(100'000, "python-class-lines-100k"); }
inline Text class_lines_1m() { return class_lines(1'000'000, "python-class-lines-1m"); }

// `a(` and 40,000 `1j`: one call of as many arguments as the parser recovers; opened, a letter
// typed at its end.
inline Text open_call_of_imaginaries() {
  Text t{"python-open-call-of-imaginaries-40k", Language::Python, repeated("a(", "1j", 40'000), 0, "x"};
  t.key_at = t.text.size();
  return t;
}

// `a` and 20,000 `1j`, into which `(` is typed after the `a`.
inline Text imaginaries_before_paren() {
  return {"python-imaginaries-paren-20k", Language::Python, repeated("a", "1j", 20'000), 1, "("};
}

// A 1 MB class with one error in its first method; `(` typed after `total = ` in a method in
// its middle.
inline Text python_class_paren_in_method() {
  Text t{"python-class-paren-in-method-1m", Language::Python, python_class(1'000'000), 0, "("};
  const std::size_t first = line_with(t.text, 0, "        total = 0");
  t.text.insert(first, "        x = = 1\n");
  constexpr std::string_view head = "        total = ";
  t.key_at = line_with(t.text, t.text.size() / 2, "        total = 0") + head.size();
  return t;
}

// The blank line between two methods in the middle of a 1 MB class; `x` typed at its column 0,
// where it ends the class.
inline Text python_class_blank_line() {
  Text t{"python-class-blank-line-1m", Language::Python, python_class(1'000'000), 0, "x"};
  t.key_at = line_with(t.text, t.text.size() / 2, "\n");
  return t;
}

// 1 MB of Rust; `"` typed in front of a function in its middle, opening a string.
inline Text rust_quote_1m() {
  Text t{"rust-quote-1m", Language::Rust, rust_module(1'000'000), 0, "\""};
  t.key_at = line_with(t.text, t.text.size() / 2, "fn sum_");
  return t;
}

// 10 MB of Rust; the key a letter in a name in its middle.
inline Text rust_10m() {
  Text t{"rust-10m", Language::Rust, rust_module(10'000'000), 0, "x"};
  t.key_at = line_with(t.text, t.text.size() / 2, "fn sum_") + std::string_view("fn sum").size();
  return t;
}

// Every text of the list, in its order; the largest ones (10 MB, 1 MB of class lines) only when
// asked, as they cost a debug or sanitized build seconds each.
enum class Sizes { Everyday, WithLargest };

inline std::vector<Text (*)()> makers(Sizes sizes) {
  std::vector<Text (*)()> all = {
      python_def_without_colon,    rust_unclosed_parameters_middle, rust_unclosed_parameters_top,
      python_comments_before_module, rust_comments_before_module,   rust_30k,
      class_lines_100k,            open_call_of_imaginaries,        imaginaries_before_paren,
      python_class_paren_in_method, python_class_blank_line,        rust_quote_1m,
  };
  if (sizes == Sizes::WithLargest) {
    all.push_back(class_lines_1m);
    all.push_back(rust_10m);
  }
  return all;
}

}  // namespace ordinary_texts
