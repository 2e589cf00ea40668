// Layout builders: a view whose children depend on its own laid-out size carries a builder
// that takes `Constraints` and returns its one child. Such a frame takes two passes: the view
// is mounted and laid out once, the builder views' sizes are collected in pre-order, and a
// second view of the same shape is expanded with them.
//
// A builder view's own children are dropped by the expansion, so builder views inside them
// are not collected either: after collecting a builder node the walk skips its subtree. A
// memoised view's children are not mounted, so the expansion leaves them alone as well.
#pragma once

#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_compositor/walk.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace quorvel_compositor::layout_builder {

// Whether `view` or a descendant has a layout builder.
template <Message Msg>
[[nodiscard]] bool has_layout_builder(const View<Msg>& view) {
  return !walk::pre_order(view, [](const View<Msg>& v) {
    const ViewRare<Msg>* rare = v.rare();
    return rare != nullptr && rare->layout_builder ? walk::Next::Stop : walk::Next::Children;
  });
}

// The laid-out size of each builder node in pre-order ((0, 0) without a rectangle).
[[nodiscard]] std::vector<Constraints> collect_builder_constraints(NodeList nodes, const ComputedLayout& layout);

template <Message Msg>
void expand_in_place(View<Msg>& view, std::span<const Constraints> constraints, std::size_t& cursor) {
  walk::pre_order(view, [&](View<Msg>& v) {
    ViewRare<Msg>* rare = v.rare();
    if (rare != nullptr && rare->layout_builder) {
      const LayoutBuilder<Msg> builder = std::move(rare->layout_builder);
      rare->layout_builder = nullptr;
      const Constraints c = cursor < constraints.size() ? constraints[cursor] : Constraints {};
      ++cursor;
      std::vector<View<Msg>>& children = v.children();
      children.clear();
      children.push_back((*builder)(c));
      return walk::Next::SkipChildren;
    }
    // A memoised view is mounted as a leaf, so builders among its children were never laid
    // out and collected: visiting them would hand them the constraints of later builders.
    if (rare != nullptr && rare->memo) return walk::Next::SkipChildren;
    return walk::Next::Children;
  });
}

// Replaces each builder view's children, in pre-order, by what its builder makes of the next
// constraint ((0, 0) past the end); the results are not expanded further.
template <Message Msg>
[[nodiscard]] View<Msg> expand_rec(View<Msg> view, std::span<const Constraints> constraints, std::size_t& cursor) {
  expand_in_place(view, constraints, cursor);
  return view;
}

}  // namespace quorvel_compositor::layout_builder
