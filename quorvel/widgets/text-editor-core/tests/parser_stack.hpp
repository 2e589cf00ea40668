// Test helper: how deep the parser library's stack went while it parsed a text. The library
// allocates one node of its stack for every entry it pushes (of every version of the parse it
// keeps, and a few it holds in reserve), so the most of those alive at once bound the deepest
// stack from above. They are counted through the library's allocator hooks while a parse runs;
// their size is the one a parse of a run of brackets allocates most of.
#pragma once

#include "grammars.hpp"
#include "parse_depth.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

namespace parser_stack {

namespace detail {

struct Counts {
  std::size_t node_size{0};  // 0 while calibrating: every size is counted
  std::map<std::size_t, std::size_t> allocations;
  std::unordered_set<void*> live;
  std::size_t most{0};
  bool busy{false};  // the counting's own allocations are not the library's
};

inline Counts& counts() {
  static Counts c;
  return c;
}

inline void note_allocation(void* p, std::size_t size) {
  Counts& c = counts();
  if (!p || c.busy) return;
  c.busy = true;
  if (c.node_size == 0) {
    ++c.allocations[size];
  } else if (size == c.node_size) {
    c.live.insert(p);
    c.most = std::max(c.most, c.live.size());
  }
  c.busy = false;
}

inline void note_free(void* p) {
  Counts& c = counts();
  if (!p || c.busy || c.node_size == 0) return;
  c.busy = true;
  c.live.erase(p);
  c.busy = false;
}

inline void* counted_malloc(std::size_t size) {
  void* p = std::malloc(size);
  note_allocation(p, size);
  return p;
}

inline void* counted_calloc(std::size_t n, std::size_t size) {
  void* p = std::calloc(n, size);
  note_allocation(p, n * size);
  return p;
}

inline void* counted_realloc(void* old, std::size_t size) {
  note_free(old);
  void* p = std::realloc(old, size);
  note_allocation(p, size);
  return p;
}

inline void counted_free(void* p) {
  note_free(p);
  std::free(p);
}

// The allocator hooks for the life of one parse, the depth watch's before and after: the
// library's objects from before and after are allocated and freed by the same malloc underneath.
class Counting {
 public:
  Counting() { ts_set_allocator(counted_malloc, counted_calloc, counted_realloc, counted_free); }
  ~Counting() { quorvel_widget_text_editor_core::highlight::install_depth_watch(); }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

inline TSParser* new_parser(quorvel_widget_text_editor_core::highlight::Language language) {
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, quorvel_widget_text_editor_core::highlight::grammar_record(language)->grammar());
  return parser;
}

// The size of the library's stack nodes.
inline std::size_t node_size() {
  Counts& c = counts();
  if (c.node_size != 0) return c.node_size;
  const std::string brackets(4'000, '(');
  TSParser* parser = new_parser(quorvel_widget_text_editor_core::highlight::Language::Rust);
  {
    const Counting counting;
    ts_tree_delete(ts_parser_parse_string(parser, nullptr, brackets.data(), static_cast<std::uint32_t>(brackets.size())));
  }
  ts_parser_delete(parser);
  const auto most = std::max_element(c.allocations.begin(), c.allocations.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  c.node_size = most->first;
  return c.node_size;
}

}  // namespace detail

// A parse and the most stack nodes alive at once while it ran; `tree` is null when the parser
// gave up (a timeout).
struct Parse {
  TSTree* tree{nullptr};
  std::size_t most_nodes{0};
};

// Parses `text` with `parser`, against `old` (already told its edits) when given, counting.
inline Parse parse_counted(TSParser* parser, const TSTree* old, std::string_view text) {
  detail::Counts& c = detail::counts();
  (void)detail::node_size();
  c.live.clear();
  c.most = 0;
  Parse p;
  {
    const detail::Counting counting;
    p.tree = ts_parser_parse_string(parser, old, text.data(), static_cast<std::uint32_t>(text.size()));
  }
  c.live.clear();
  p.most_nodes = c.most;
  return p;
}

// The most stack nodes a fresh parse of `text` in `language` had alive at once.
inline std::size_t deepest_stack(std::string_view text, quorvel_widget_text_editor_core::highlight::Language language) {
  TSParser* parser = detail::new_parser(language);
  const Parse p = parse_counted(parser, nullptr, text);
  ts_tree_delete(p.tree);
  ts_parser_delete(parser);
  return p.most_nodes;
}

// What the count holds besides the deepest stack: the nodes the library keeps in reserve and
// those of the few versions of a parse that part ways for a while.
inline constexpr std::size_t SLACK = 100;

}  // namespace parser_stack
