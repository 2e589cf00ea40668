// Checks shared by the highlighting tests: the tokens of a line and their kinds.
#pragma once

#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace highlight_checks {

using quorvel_widget_text_editor_core::highlight::Lines;
using quorvel_widget_text_editor_core::highlight::Span;
using quorvel_widget_text_editor_core::highlight::TokenKind;

using Token = std::pair<std::string, TokenKind>;

// The text of each span of line `row` that is not `Plain`, with its kind.
inline std::vector<Token> tokens(const Lines& lines, const std::string& text, std::size_t row = 0) {
  std::vector<Token> out;
  const auto raw = quorvel_widget_text_editor_core::highlight::iterate_lines(text);
  if (row >= lines.size() || row >= raw.size()) return out;
  for (const Span& s : lines[row]) {
    if (s.kind == TokenKind::Plain) continue;
    // The test texts are ASCII, so columns are bytes.
    std::string word(raw[row].substr(std::min(s.start, raw[row].size()), s.end - s.start));
    out.emplace_back(word, s.kind);
  }
  return out;
}

// Every line covered from 0 to its length, in order, without gaps.
inline void expect_cover(const Lines& lines, const std::string& text) {
  const auto raw = quorvel_widget_text_editor_core::highlight::iterate_lines(text);
  ASSERT_EQ(lines.size(), raw.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = 0;
    for (const Span& s : lines[i]) {
      EXPECT_EQ(s.start, at) << "line " << i;
      at = s.end;
    }
    EXPECT_EQ(at, quorvel_widget_text_editor_core::highlight::char_count(raw[i])) << "line " << i;
  }
}

}  // namespace highlight_checks

namespace quorvel_widget_text_editor_core::highlight {
inline void PrintTo(TokenKind k, std::ostream* os) {
  static const char* names[] = {"Keyword", "Type",     "Function",    "String",     "Constant",
                                "Comment", "Operator", "Punctuation", "Identifier", "Plain"};
  *os << names[static_cast<int>(k)];
}
inline void PrintTo(const Span& s, std::ostream* os) {
  *os << "[" << s.start << "," << s.end << ")";
  PrintTo(s.kind, os);
}
}  // namespace quorvel_widget_text_editor_core::highlight
