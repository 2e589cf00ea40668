// What every highlighting engine reports: coloured column ranges of one line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel_widget_text_editor_core::highlight {

// The kind of a span. A token that gets no colour has no kind at all (an empty optional), which
// is not the same as `Plain`.
enum class TokenKind : std::uint8_t {
  Keyword = 0,      // reserved words, preprocessor directives, instruction words
  Type = 1,         // type names, capitalised names where the language says so, lifetimes
  Function = 2,     // defined and called functions, macros, attributes, decorators
  String = 3,       // string and character literals with their quotes and escapes
  Constant = 4,     // numbers and named constants
  Comment = 5,
  Operator = 6,     // punctuation that is not a bracket or separator
  Punctuation = 7,  // brackets, separators, path and arrow tokens
  Identifier = 8,   // other names
  Plain = 9,        // white space and text outside every token
};

// Columns [start, end) of one line, counted in characters (Unicode scalar values) from 0.
struct Span {
  std::size_t start{0};
  std::size_t end{0};
  TokenKind kind{TokenKind::Plain};

  friend bool operator==(const Span&, const Span&) = default;
};

}  // namespace quorvel_widget_text_editor_core::highlight
