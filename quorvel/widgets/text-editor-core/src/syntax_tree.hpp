// The parser pool and tree cache behind `tree_cache.hpp`, for the highlighter: tree-sitter's own
// types stay inside the library.
#pragma once

#include "text_editor_core/highlight/tree_cache.hpp"

#include <tree_sitter/api.h>

#include <memory>
#include <string_view>

namespace text_editor_core::highlight {

struct ParserDeleter {
  void operator()(TSParser* p) const noexcept { ts_parser_delete(p); }
};
struct TreeDeleter {
  void operator()(TSTree* t) const noexcept { ts_tree_delete(t); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

// A parser set to the Rust or the Python grammar; nothing for other languages or when the
// grammar cannot be set (a version this tree-sitter does not load).
[[nodiscard]] ParserPtr make_ts_parser(Language language);

// The thread's parser for `language`, created on first use. A language whose grammar failed
// keeps a parser without one, so it is not tried again on this thread; then, and for languages
// without a grammar, the result is null.
[[nodiscard]] TSParser* pooled_parser(Language language);

// Parses `text` (UTF-8) for the owner: incrementally against its kept tree when that tree still
// spans exactly this text, else afresh. The new tree is kept and returned; it stays valid until
// the owner's next parse or invalidation of that language, or until it is evicted by other
// parses on this thread. Null when the language has no working grammar.
[[nodiscard]] const TSTree* parse_cached(const TreeOwner& owner, Language language,
                                         std::string_view text);

// The grammar of a language, or null.
[[nodiscard]] const TSLanguage* grammar_of(Language language) noexcept;

}  // namespace text_editor_core::highlight
