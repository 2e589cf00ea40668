// The layout style the runtime's tests place their nodes with: absolute, at (x, y), w × h.
#pragma once

#include <quorvel_layout/layout_tree.hpp>

namespace test_layout {

inline quorvel_layout::LayoutStyle boxed(float x, float y, float w, float h) {
  using layout::Dimension;
  quorvel_layout::LayoutStyle s;
  s.position = layout::Position::Absolute;
  s.inset = { Dimension::px(x), Dimension::automatic(), Dimension::px(y), Dimension::automatic() };
  s.size = { Dimension::px(w), Dimension::px(h) };
  return s;
}

}  // namespace test_layout
