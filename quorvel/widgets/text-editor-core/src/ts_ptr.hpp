// Owning handles of the parser library's parsers and trees, and the ranges two trees differ in.
#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {

struct ParserDeleter {
  void operator()(TSParser* p) const noexcept { ts_parser_delete(p); }
};
struct TreeDeleter {
  void operator()(TSTree* t) const noexcept { ts_tree_delete(t); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

// The ranges whose syntax differs between `old`, told the edits since, and `fresh`, parsed
// against it: the library's list, copied out of the memory it hands over to free.
inline std::vector<TSRange> changed_ranges(const TSTree* old, const TSTree* fresh) {
  std::uint32_t count = 0;
  TSRange* ranges = ts_tree_get_changed_ranges(old, fresh, &count);
  std::vector<TSRange> out(ranges, ranges + count);
  std::free(ranges);
  return out;
}

}  // namespace quorvel_widget_text_editor_core::highlight
