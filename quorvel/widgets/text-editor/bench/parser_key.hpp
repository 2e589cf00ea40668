// The parser library's own share of a key, for the benches to set beside the editor's: the key
// typed into the text at a byte on one row (or taken back), told to the tree, the text parsed
// again against it, the ranges that changed read, and the tree before let go. A bound, when given,
// stops the parse as the editor's bound of the thread's own processor time stops its parses.
#pragma once

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>

namespace parser_key {

inline std::chrono::nanoseconds thread_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// `parser`'s parse of `text` against `old` (null for a fresh one), stopped past `bound` of the
// thread's time when given: null then, the parser reset.
inline TSTree* parse(TSParser* parser, const TSTree* old, const std::string& text,
                     std::optional<std::chrono::nanoseconds> bound = std::nullopt) {
  if (!bound) return ts_parser_parse_string(parser, old, text.data(), static_cast<std::uint32_t>(text.size()));
  std::chrono::nanoseconds until = thread_time() + *bound;
  TSInput input{.payload = const_cast<std::string*>(&text),
                .read = [](void* payload, std::uint32_t byte, TSPoint, std::uint32_t* read) -> const char* {
                  const std::string& t = *static_cast<const std::string*>(payload);
                  const std::size_t at = std::min<std::size_t>(byte, t.size());
                  *read = static_cast<std::uint32_t>(t.size() - at);
                  return t.data() + at;
                },
                .encoding = TSInputEncodingUTF8,
                .decode = nullptr};
  TSTree* tree = ts_parser_parse_with_options(
      parser, old, input,
      TSParseOptions{.payload = &until, .progress_callback = [](TSParseState* state) {
                       return thread_time() >= *static_cast<const std::chrono::nanoseconds*>(state->payload);
                     }});
  if (!tree) ts_parser_reset(parser);
  return tree;
}

// Types `key` at byte `at` of `text` (row `row`, byte column `column`), or takes it back when
// `take_back`; `tree` becomes the incremental parse of the new text, or, where `bound` stopped
// the parse, the tree told the edit (an old tree of the new text, for the next key). Whether
// the parse ran to its end. Kept out of line: inlined with a literal key, g++ 12 warns of an
// overlap its own string insertion cannot have.
[[gnu::noinline]] inline bool parse_key(TSParser* parser, TSTree*& tree, std::string& text, std::size_t at, std::uint32_t row,
                      std::uint32_t column, std::string_view key, bool take_back,
                      std::optional<std::chrono::nanoseconds> bound = std::nullopt) {
  const auto start = static_cast<std::uint32_t>(at);
  const auto n = static_cast<std::uint32_t>(key.size());
  TSInputEdit e{.start_byte = start, .old_end_byte = start, .new_end_byte = start,
                .start_point = {row, column}, .old_end_point = {row, column}, .new_end_point = {row, column}};
  if (take_back) {
    text.erase(at, key.size());
    e.old_end_byte += n;
    e.old_end_point.column += n;
  } else {
    text.insert(at, key);
    e.new_end_byte += n;
    e.new_end_point.column += n;
  }
  ts_tree_edit(tree, &e);
  TSTree* next = parse(parser, tree, text, bound);
  if (!next) return false;
  std::uint32_t count = 0;
  std::free(ts_tree_get_changed_ranges(tree, next, &count));
  ts_tree_delete(tree);
  tree = next;
  benchmark::DoNotOptimize(count);
  return true;
}

}  // namespace parser_key
