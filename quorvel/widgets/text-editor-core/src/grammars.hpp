// The languages highlighted through a tree-sitter grammar: one record each, in one list
// (grammars.cpp). Adding a grammar means a record there and a line in the build's grammar list
// (grammars.list beside this library's CMakeLists.txt); nothing else names the languages.
#pragma once

#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/language.hpp"

#include <tree_sitter/api.h>

#include <span>
#include <string_view>
#include <cstddef>

namespace quorvel_widget_text_editor_core::highlight {

struct GrammarRecord {
  Language language;
  // The grammar the language's parser is set to.
  const TSLanguage* (*grammar)();
  NodeClassifier classify;
  // The nodes whose own text (outside their leaves: a raw string's delimiters, the text around
  // a Python escape) is string text. They are walked leaf by leaf, since a string may hold
  // interpolated code, and what no leaf covers takes the string's colour afterwards.
  std::span<const std::string_view> string_nodes;
  // The comments that run to the end of their line, and the most bytes their marker takes:
  // what an edit removes after the marker leaves the text's depth as it was.
  std::span<const std::string_view> line_comments;
  std::size_t line_comment_marker{0};
  // The comments and strings between whose delimiters (at most `delimiter` bytes on each side)
  // one removed byte only matters next to a character that the text after the edit shows.
  std::span<const std::string_view> delimited;
  std::size_t delimiter{0};

  [[nodiscard]] bool is_string_node(std::string_view kind) const;
  [[nodiscard]] bool is_line_comment(std::string_view kind) const;
  [[nodiscard]] bool is_delimited(std::string_view kind) const;
};

// The record of `language`, or null for a language without a grammar.
[[nodiscard]] const GrammarRecord* grammar_record(Language language) noexcept;

// Every record, in the list's order.
[[nodiscard]] std::span<const GrammarRecord> grammar_records() noexcept;

}  // namespace quorvel_widget_text_editor_core::highlight
