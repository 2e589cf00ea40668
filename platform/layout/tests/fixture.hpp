// Small trees for the layout tests: a node spec with children, leaves that measure as text or
// as a fixed content size, and the tree built from it with its ids in pre-order.
#pragma once

#include "layout/tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace layout_test {

using namespace layout;

inline Dimension px(float v) { return Dimension::px(v); }
inline Dimension pct(float v) { return Dimension::percent(v); }

// A leaf's content: text (10 px per character, words broken at spaces, 20 px lines) or a fixed
// content size.
struct Content {
  std::string text;
  Size<float> fixed {};
};

struct Spec {
  Style style {};
  std::vector<Spec> children {};
  std::optional<Content> content {};
};

// Greedy line breaking of `text` within `max_width` (none: one line). Returns the widest line
// and the height.
inline Size<float> measure_text(const std::string& text, std::optional<float> max_width) {
  std::vector<float> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(10.0f * static_cast<float>(end - start));
    start = end + 1;
  }
  float widest = 0.0f, line = -1.0f;
  int lines = 0;
  for (const float w : words) {
    if (line < 0.0f) {
      line = w;
      ++lines;
    } else if (max_width && line + 10.0f + w > *max_width) {
      widest = std::max(widest, line);
      line = w;
      ++lines;
    } else {
      line += 10.0f + w;
    }
  }
  widest = std::max(widest, line);
  return { widest, 20.0f * static_cast<float>(lines) };
}

struct Built {
  Tree tree;
  std::vector<NodeId> ids;  // pre-order
  std::map<NodeId, Content> contents;
  int measure_calls = 0;

  Size<float> measure(KnownSize known, AvailableSize avail, NodeId id) {
    ++measure_calls;
    const auto it = contents.find(id);
    if (it == contents.end()) return {};
    const Content& c = it->second;
    if (c.text.empty()) {
      return { known.width.value_or(c.fixed.width), known.height.value_or(c.fixed.height) };
    }
    std::optional<float> max_width = known.width;
    if (!max_width) {
      if (avail.width.is_definite()) max_width = avail.width.value;
      else if (avail.width.kind == AvailableSpace::Kind::MinContent) max_width = 0.0f;
    }
    const Size<float> s = measure_text(c.text, max_width);
    return { known.width.value_or(s.width), known.height.value_or(s.height) };
  }

  void compute(AvailableSize avail) {
    auto m = [this](KnownSize k, AvailableSize a, NodeId id) { return measure(k, a, id); };
    ASSERT_TRUE(tree.compute_layout(ids[0], avail, m));
  }
};

inline NodeId build_rec(Built& b, const Spec& spec, std::vector<NodeId>& order) {
  const std::size_t at = order.size();
  order.push_back({});
  std::vector<NodeId> kids;
  for (const Spec& c : spec.children) kids.push_back(build_rec(b, c, order));
  const NodeId id = kids.empty() ? *b.tree.new_leaf(spec.style) : *b.tree.new_node(spec.style, kids);
  order[at] = id;
  if (spec.content) b.contents[id] = *spec.content;
  return id;
}

inline void build(Built& b, const Spec& root) {
  b.ids.clear();
  build_rec(b, root, b.ids);
}

struct Rect {
  float x, y, w, h;
};

inline AvailableSize definite(float w, float h) {
  return { AvailableSpace::definite(w), AvailableSpace::definite(h) };
}

// Expects each node's parent-relative layout, in pre-order.
inline void expect_layouts(const Built& b, const std::vector<Rect>& expected, bool rounded,
                           const std::string& name) {
  ASSERT_EQ(b.ids.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Layout l = rounded ? *b.tree.layout(b.ids[i]) : *b.tree.unrounded_layout(b.ids[i]);
    const Rect& e = expected[i];
    EXPECT_NEAR(l.location.x, e.x, 1e-3) << name << " node " << i << " x";
    EXPECT_NEAR(l.location.y, e.y, 1e-3) << name << " node " << i << " y";
    EXPECT_NEAR(l.size.width, e.w, 1e-3) << name << " node " << i << " width";
    EXPECT_NEAR(l.size.height, e.h, 1e-3) << name << " node " << i << " height";
  }
}

// One row of a layout table: a tree, the space it is laid out in and every node's expected
// parent-relative rectangle in pre-order.
struct LayoutCase {
  const char* name;
  Spec root;
  AvailableSize available;
  std::vector<Rect> expected;
};

inline void check_cases(const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    Built b;
    b.tree.set_rounding(Rounding::Off);
    build(b, c.root);
    b.compute(c.available);
    expect_layouts(b, c.expected, false, c.name);
  }
}

// Style helpers for the tables.
inline Style sized(float w, float h) {
  Style s;
  s.size = { px(w), px(h) };
  return s;
}

template <class F>
Style with(Style s, F&& edit) {
  edit(s);
  return s;
}

inline Spec leaf(Style s) { return Spec{ std::move(s), {}, std::nullopt }; }
inline Spec text(std::string t, Style s = {}) {
  return Spec{ std::move(s), {}, Content{ std::move(t), {} } };
}
inline Spec node(Style s, std::vector<Spec> children) {
  return Spec{ std::move(s), std::move(children), std::nullopt };
}

}  // namespace layout_test
