#include "grammars.hpp"

#include <cstdint>

// The grammar's header expects the parse-state type from a newer api.h than this one.
using TSStateId = std::uint16_t;
#include <tree_sitter/parser.h>

#include <algorithm>
#include <array>

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// Told to start from no saved state (at the start of every parse, and wherever no token of its
// own came before), the Python grammar's scanner empties its stacks but leaves whether it is
// inside an f-string as the last scan on this thread left it: the same text could parse two
// ways depending on what was parsed before, and an incremental parse disagree with a fresh one.
// Starting it from the saved form of its empty state (outside any f-string, no open strings, no
// indents) resets all of it.
void python_scanner_from_clean_start(void* payload, const char* buffer, unsigned length) {
  static constexpr char EMPTY_STATE[2] = {0, 0};
  if (length == 0) {
    buffer = EMPTY_STATE;
    length = sizeof EMPTY_STATE;
  }
  tree_sitter_python()->external_scanner.deserialize(payload, buffer, length);
}

const TSLanguage* python_grammar() {
  static const TSLanguage grammar = [] {
    TSLanguage copy = *tree_sitter_python();
    copy.external_scanner.deserialize = &python_scanner_from_clean_start;
    return copy;
  }();
  return &grammar;
}

constexpr std::string_view RUST_STRINGS[] = {"char_literal", "string_literal", "raw_string_literal",
                                             "byte_string_literal"};
constexpr std::string_view PYTHON_STRINGS[] = {"string", "string_content"};

const GrammarRecord RECORDS[] = {
    {.language = Language::Rust, .grammar = &tree_sitter_rust, .classify = &rust_kind, .string_nodes = RUST_STRINGS},
    {.language = Language::Python, .grammar = &python_grammar, .classify = &python_kind, .string_nodes = PYTHON_STRINGS},
};

}  // namespace

bool GrammarRecord::is_string_node(std::string_view kind) const {
  return std::find(string_nodes.begin(), string_nodes.end(), kind) != string_nodes.end();
}

const GrammarRecord* grammar_record(Language language) noexcept {
  const auto it = std::find_if(std::begin(RECORDS), std::end(RECORDS),
                               [&](const GrammarRecord& r) { return r.language == language; });
  return it == std::end(RECORDS) ? nullptr : &*it;
}

std::span<const GrammarRecord> grammar_records() noexcept { return RECORDS; }

std::span<const Language> tree_sitter_languages() noexcept {
  static const auto languages = [] {
    std::array<Language, std::size(RECORDS)> out{};
    std::transform(std::begin(RECORDS), std::end(RECORDS), out.begin(), [](const GrammarRecord& r) { return r.language; });
    return out;
  }();
  return languages;
}

}  // namespace quorvel_widget_text_editor_core::highlight
