// The languages highlighted through a tree-sitter grammar: one record each, in one list
// (grammars.cpp). Adding a grammar means a record there and a line in the build's grammar list
// (grammars.list beside this library's CMakeLists.txt); nothing else names the languages.
#pragma once

#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/language.hpp"

#include <tree_sitter/api.h>

#include <span>
#include <string_view>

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

  [[nodiscard]] bool is_string_node(std::string_view kind) const;
};

// The record of `language`, or null for a language without a grammar.
[[nodiscard]] const GrammarRecord* grammar_record(Language language) noexcept;

// Every record, in the list's order.
[[nodiscard]] std::span<const GrammarRecord> grammar_records() noexcept;

}  // namespace quorvel_widget_text_editor_core::highlight
