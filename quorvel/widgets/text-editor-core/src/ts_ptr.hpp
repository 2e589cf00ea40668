// Owning handles of the parser library's parsers and trees.
#pragma once

#include <tree_sitter/api.h>

#include <memory>

namespace quorvel_widget_text_editor_core::highlight {

struct ParserDeleter {
  void operator()(TSParser* p) const noexcept { ts_parser_delete(p); }
};
struct TreeDeleter {
  void operator()(TSTree* t) const noexcept { ts_tree_delete(t); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

}  // namespace quorvel_widget_text_editor_core::highlight
