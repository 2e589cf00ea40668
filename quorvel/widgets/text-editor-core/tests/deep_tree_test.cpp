// Trees hundreds of thousands of levels deep, and an error node of a million children, through
// every walk of the highlighter and every library function those call: the whole walk the
// settling thread makes, the rows a key redoes (tree edit, changed ranges, paths to a byte, cursor
// moves and field names), the comparison of two trees, and the freeing of them all. Each runs on
// this thread and on one whose stack is far smaller than the settling thread's, where a walk
// that recursed would overflow long before it does on a full stack.
#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include "depth_shapes.hpp"
#include "parser_edits.hpp"
#include "settle.hpp"
#include "syntax_tree.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;
using depth_shapes::repeated;

// The settling thread takes the default stack (8 MiB here); a quarter of a megabyte holds every
// walk that loops and none that recurses once per level of these trees.
constexpr std::size_t SMALL_STACK = 256 * 1024;

// Runs `f` on a thread of its own with a stack of `bytes`, and waits for it to end.
void on_stack_of(std::size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attr,
      [](void* run) -> void* {
        (*static_cast<const std::function<void()>*>(run))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&f));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0);
  pthread_join(thread, nullptr);
}

struct Deep {
  const char* name;
  Language language;
  std::string text;
  std::size_t key_at;  // an `x` is typed here
};

const std::vector<Deep>& deep_texts() {
  static const std::vector<Deep> all = [] {
    constexpr std::size_t NESTED = 200'000;
    constexpr std::size_t CHILDREN = 1'000'000;
    const std::string rust_braces = "fn a() " + std::string(NESTED, '{') + std::string(NESTED, '}') + "\n";
    const std::string python_braces = "x = " + std::string(NESTED, '{') + std::string(NESTED, '}') + "\n";
    return std::vector<Deep>{
        // Blocks inside blocks: a tree 400,000 levels deep.
        {"rust-nested-braces", Language::Rust, rust_braces, std::string_view("fn a() ").size() + NESTED},
        // Sets inside sets, 200,000 levels.
        {"python-nested-braces", Language::Python, python_braces, std::string_view("x = ").size() + NESTED},
        // Brackets that never close: one error node holds them all.
        {"rust-error-of-a-million-children", Language::Rust, repeated("fn a() { ", "(", CHILDREN),
         std::string_view("fn a() { ").size()},
        {"python-error-of-a-million-children", Language::Python, repeated("x = ", "(", CHILDREN),
         std::string_view("x = ").size()},
    };
  }();
  return all;
}

// The most children of one node and the deepest level, walking with a tree cursor and reading
// every field name on the way, as the highlighter's walks read them.
struct Shape {
  std::uint32_t most_children{0};
  std::size_t depth{0};
  std::size_t fields{0};
};

Shape shape_of(const TSTree* tree) {
  Shape s;
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  std::size_t level = 0;
  for (;;) {
    s.most_children = std::max(s.most_children, ts_node_child_count(ts_tree_cursor_current_node(&cursor)));
    if (ts_tree_cursor_current_field_name(&cursor)) ++s.fields;
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      s.depth = std::max(s.depth, ++level);
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        ts_tree_cursor_delete(&cursor);
        return s;
      }
      --level;
    }
  }
}

// The first row where two highlights of one text part, if any (the rows are too many to print).
std::optional<std::size_t> first_row_apart(const Lines& a, const Lines& b) {
  for (std::size_t row = 0; row < std::max(a.size(), b.size()); ++row)
    if (row >= a.size() || row >= b.size() || a[row] != b[row]) return row;
  return std::nullopt;
}

// Every walk over one deep text, on the calling thread.
void walk_everything(const Deep& d) {
  SCOPED_TRACE(d.name);
  ParserPtr parser = make_ts_parser(d.language);
  ASSERT_TRUE(parser);
  TreePtr fresh(ts_parser_parse_string(parser.get(), nullptr, d.text.data(), static_cast<std::uint32_t>(d.text.size())));
  ASSERT_TRUE(fresh);
  const Shape shape = shape_of(fresh.get());
  EXPECT_TRUE(shape.depth >= 200'000 || shape.most_children >= 1'000'000)
      << "depth " << shape.depth << ", most children " << shape.most_children;

  // The settling thread's walk over the whole tree.
  settle::Result whole;
  settle::highlight_whole(d.language, d.text, fresh.get(), whole);
  ASSERT_TRUE(whole.spans);
  EXPECT_EQ(whole.spans->size(), plain_lines(d.text).size());

  std::string typed = d.text;
  const InputEdit e = parser_edits::replace(typed, d.key_at, 0, "x");

  // The editor's path: a kept tree; the key's edit told to it (the tree edited), its incremental
  // parse and the rows it changed (the changed ranges, the paths to the bytes around the edit);
  // the kept tree held against a fresh parse (the comparison of two trees); every tree dropped.
  const TreeOwner owner;
  const Highlighter h{d.language};
  const Lines first = h.highlight(d.text, owner);
  EXPECT_EQ(first_row_apart(first, *whole.spans), std::nullopt) << "the editor's first highlight against the settling thread's";
  apply_pending_edits(owner, d.language, std::vector<InputEdit>{e});
  const Lines second = h.highlight(typed, owner);
  EXPECT_EQ(second.size(), plain_lines(typed).size());
  (void)kept_tree_is_fresh_parse(owner, d.language, typed);
  EXPECT_TRUE(settle::differences(fresh.get(), fresh.get()).empty());
  invalidate_tree_cache(owner, d.language);
}

TEST(DeepTrees, EveryWalkSurvivesOnThisThread) {
  for (const Deep& d : deep_texts()) walk_everything(d);
}

TEST(DeepTrees, EveryWalkSurvivesOnASmallStack) {
  for (const Deep& d : deep_texts()) on_stack_of(SMALL_STACK, [&] { walk_everything(d); });
}

}  // namespace
