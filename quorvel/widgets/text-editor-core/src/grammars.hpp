// The languages highlighted through a tree-sitter grammar: one record each, in one list
// (grammars.cpp). Adding a grammar means a record there and a line in the build's grammar list
// (grammars.list beside this library's CMakeLists.txt); nothing else names the languages.
#pragma once

#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/language.hpp"

#include <tree_sitter/api.h>

#include <optional>
#include <span>
#include <string_view>
#include <utility>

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
  // The tokens that open a token read up to its closer (a string, a block comment). Where the
  // closer never comes the scan reads to the end of the text, fails, and leaves the opener alone
  // in an error: every edit after it may change what that scan finds.
  std::span<const std::string_view> openers;
  // The texts that start such a token, to look for among the characters an error skipped: where
  // the scan for the closer fails, the lexer may give up on the opener itself and leave its
  // characters to the error, in no token.
  std::span<const std::string_view> skipped_openers;
  // The nodes besides the root that list items one after another (a block, a class body, a
  // declaration list), each with the token that opens the list ("" when none does; a closing
  // "}" comes last). The tree cache's windows take the items of the innermost one around an edit.
  std::span<const std::pair<std::string_view, std::string_view>> lists;

  [[nodiscard]] bool is_string_node(std::string_view kind) const;
  [[nodiscard]] bool is_opener(std::string_view kind) const;
  // The token that opens a list of `kind`, or nothing when `kind` lists no items.
  [[nodiscard]] std::optional<std::string_view> list_opener(std::string_view kind) const;
};

// The record of `language`, or null for a language without a grammar.
[[nodiscard]] const GrammarRecord* grammar_record(Language language) noexcept;

// Every record, in the list's order.
[[nodiscard]] std::span<const GrammarRecord> grammar_records() noexcept;

}  // namespace quorvel_widget_text_editor_core::highlight
