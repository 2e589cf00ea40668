// Internal: the layout algorithms and the helpers they share.
#pragma once

#include "layout/tree.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace layout::detail {

using OptSize = Size<std::optional<float>>;

struct Context {
  std::vector<Node>& nodes;
  std::vector<Cache>& caches;
  const MeasureRef* measure;  // null: leaves measure as zero
};

// Size of `slot` for the input, from its cache when it still holds the answer. In the
// PerformLayout mode it also places the node's children.
Size<float> compute(Context& ctx, std::uint32_t slot, const Input& in);

Size<float> leaf_layout(Context& ctx, std::uint32_t slot, const Input& in);
Size<float> flex_layout(Context& ctx, std::uint32_t slot, const Input& in);
Size<float> block_layout(Context& ctx, std::uint32_t slot, const Input& in);
Size<float> grid_layout(Context& ctx, std::uint32_t slot, const Input& in);

// Zero layouts for a hidden node and its subtree.
void hide(Context& ctx, std::uint32_t slot);

// How a flex container places an absolutely positioned child along an axis on which the
// child sets no inset: as if it were the container's only item (justify-content on the main
// axis, align-self or align-items on the cross axis, mirrored by reverse and wrap-reverse).
struct FlexPlacement {
  bool row { true };
  bool reverse { false };
  bool wrap_reverse { false };
  AlignContent justify { AlignContent::FlexStart };
  Align align_items { Align::Stretch };
};

// Sizes and places the absolutely positioned children of `slot` against its padding box. A
// child with no inset on an axis sits at the content box's start, or where `flex` places it.
void layout_absolute_children(Context& ctx, std::uint32_t slot, Size<float> container,
                              const FlexPlacement* flex = nullptr);

// ---- shared helpers ----

inline constexpr float INF = std::numeric_limits<float>::infinity();

inline std::optional<float> resolve(Dimension d, std::optional<float> base) {
  switch (d.unit) {
    case Dimension::Unit::Px: return d.value;
    case Dimension::Unit::Percent:
      if (base) return *base * d.value / 100.0f;
      return std::nullopt;
    case Dimension::Unit::Auto: break;
  }
  return std::nullopt;
}

inline float resolve_or_zero(Dimension d, std::optional<float> base) {
  return resolve(d, base).value_or(0.0f);
}

inline OptSize resolve_size(const Size<Dimension>& s, const OptSize& base) {
  return { resolve(s.width, base.width), resolve(s.height, base.height) };
}

inline Edges<float> resolve_edges(const Edges<Dimension>& e, std::optional<float> width) {
  return { resolve_or_zero(e.left, width), resolve_or_zero(e.right, width),
           resolve_or_zero(e.top, width), resolve_or_zero(e.bottom, width) };
}

inline float horizontal(const Edges<float>& e) { return e.left + e.right; }
inline float vertical(const Edges<float>& e) { return e.top + e.bottom; }

inline Edges<float> operator+(const Edges<float>& a, const Edges<float>& b) {
  return { a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom };
}

inline std::optional<float> or_else(std::optional<float> a, std::optional<float> b) {
  return a ? a : b;
}
inline OptSize or_else(const OptSize& a, const OptSize& b) {
  return { or_else(a.width, b.width), or_else(a.height, b.height) };
}

// Clamp with the minimum winning over the maximum, as min/max sizes do.
inline float clamp(float v, std::optional<float> lo, std::optional<float> hi) {
  if (hi && v > *hi) v = *hi;
  if (lo && v < *lo) v = *lo;
  return v;
}
inline std::optional<float> clamp(std::optional<float> v, std::optional<float> lo,
                                  std::optional<float> hi) {
  if (!v) return v;
  return clamp(*v, lo, hi);
}
inline OptSize clamp(const OptSize& v, const OptSize& lo, const OptSize& hi) {
  return { clamp(v.width, lo.width, hi.width), clamp(v.height, lo.height, hi.height) };
}

// The aspect ratio when it is a usable positive, finite number.
inline std::optional<float> usable_ratio(std::optional<float> ratio) {
  if (!ratio || !(*ratio > 0.0f) || !std::isfinite(*ratio)) return std::nullopt;
  return ratio;
}

inline OptSize apply_aspect_ratio(OptSize s, std::optional<float> ratio) {
  ratio = usable_ratio(ratio);
  if (!ratio) return s;
  if (s.width && !s.height) s.height = *s.width / *ratio;
  else if (s.height && !s.width) s.width = *s.height * *ratio;
  return s;
}

inline std::optional<float> minus(std::optional<float> v, float amount) {
  if (!v) return v;
  return std::max(*v - amount, 0.0f);
}

// Axis access: `row` picks the horizontal axis as main.
template <class T>
T& main_of(Size<T>& s, bool row) { return row ? s.width : s.height; }
template <class T>
T& cross_of(Size<T>& s, bool row) { return row ? s.height : s.width; }
template <class T>
const T& main_of(const Size<T>& s, bool row) { return row ? s.width : s.height; }
template <class T>
const T& cross_of(const Size<T>& s, bool row) { return row ? s.height : s.width; }
template <class T>
Size<T> from_axes(T main, T cross, bool row) {
  return row ? Size<T>{ main, cross } : Size<T>{ cross, main };
}
inline float main_start(const Edges<float>& e, bool row) { return row ? e.left : e.top; }
inline float main_end(const Edges<float>& e, bool row) { return row ? e.right : e.bottom; }
inline float cross_start(const Edges<float>& e, bool row) { return row ? e.top : e.left; }
inline float cross_end(const Edges<float>& e, bool row) { return row ? e.bottom : e.right; }

// The node's own box: padding, border and min/max/style sizes resolved against its
// containing block, and its sizes known before looking at content.
struct Box {
  Edges<float> padding;
  Edges<float> border;
  Edges<float> pb;  // padding + border
  Edges<float> margin;
  OptSize min;
  OptSize max;
  OptSize known;  // border box
};

inline Box resolve_box(const Style& s, const Input& in) {
  Box b;
  b.padding = resolve_edges(s.padding, in.parent.width);
  b.border = resolve_edges(s.border, in.parent.width);
  b.pb = b.padding + b.border;
  b.margin = resolve_edges(s.margin, in.parent.width);
  b.min = apply_aspect_ratio(resolve_size(s.min_size, in.parent), s.aspect_ratio);
  b.max = apply_aspect_ratio(resolve_size(s.max_size, in.parent), s.aspect_ratio);
  if (in.unclamped != Unclamped::None) {
    const bool width = in.unclamped == Unclamped::Width;
    (width ? b.min.width : b.min.height) = std::nullopt;
    (width ? b.max.width : b.max.height) = std::nullopt;
  }
  b.known = in.known;
  if (in.sizing == SizingMode::InherentSize) {
    const OptSize styled =
        clamp(apply_aspect_ratio(resolve_size(s.size, in.parent), s.aspect_ratio), b.min, b.max);
    b.known = or_else(b.known, styled);
  }
  // A size its own min and max pin down is known before any content is seen, so percentages
  // of the node's children resolve against it.
  if (b.max.width && !b.known.width && b.min.width >= b.max.width) b.known.width = b.min.width;
  if (b.max.height && !b.known.height && b.min.height >= b.max.height) {
    b.known.height = b.min.height;
  }
  b.known = apply_aspect_ratio(b.known, s.aspect_ratio);
  // A border box is never smaller than its padding and border.
  if (b.known.width) b.known.width = std::max(*b.known.width, horizontal(b.pb));
  if (b.known.height) b.known.height = std::max(*b.known.height, vertical(b.pb));
  return b;
}

// Available space for the node's content: its known content size, else what the parent
// offered less margins, padding and border (and no more than its maximum size).
inline AvailableSize content_available(const Box& b, const AvailableSize& available) {
  auto axis = [](std::optional<float> known, std::optional<float> max, AvailableSpace avail,
                 float margin, float pb) {
    if (known) return AvailableSpace::definite(std::max(*known - pb, 0.0f));
    AvailableSpace a = avail.minus(margin + pb);
    if (a.is_definite() && max) a.value = std::min(a.value, std::max(*max - pb, 0.0f));
    return a;
  };
  return { axis(b.known.width, b.max.width, available.width, horizontal(b.margin),
                horizontal(b.pb)),
           axis(b.known.height, b.max.height, available.height, vertical(b.margin),
                vertical(b.pb)) };
}

// The shift of a relatively positioned box by its insets (left over right, top over
// bottom), percentages of the container's content box.
inline Point<float> relative_offset(const Style& s, Size<float> inner) {
  if (s.position != Position::Relative) return {};
  Point<float> p;
  if (const auto left = resolve(s.inset.left, inner.width)) p.x = *left;
  else if (const auto right = resolve(s.inset.right, inner.width)) p.x = -*right;
  if (const auto top = resolve(s.inset.top, inner.height)) p.y = *top;
  else if (const auto bottom = resolve(s.inset.bottom, inner.height)) p.y = -*bottom;
  return p;
}

inline Point<float> operator+(Point<float> a, Point<float> b) { return { a.x + b.x, a.y + b.y }; }

// What every container algorithm starts from: its box, its known content size and the
// space its content may take. `sized` when a size query is answered by the box alone.
struct Container {
  Box box;
  OptSize inner_known;
  AvailableSize avail;
  bool sized;
};

inline Container open_container(const Style& s, const Input& in) {
  Container c;
  c.box = resolve_box(s, in);
  c.inner_known = { minus(c.box.known.width, horizontal(c.box.pb)),
                    minus(c.box.known.height, vertical(c.box.pb)) };
  c.avail = content_available(c.box, in.available);
  c.sized = in.mode == RunMode::ComputeSize && c.box.known.width && c.box.known.height;
  return c;
}

// Calls `f(child_slot)` for each in-flow child in order; hides children with display none
// (when laying out) and skips absolutely positioned ones. Returns whether any was absolute.
template <class F>
bool for_each_in_flow(Context& ctx, std::uint32_t slot, RunMode mode, F&& f) {
  bool has_absolute = false;
  for (const NodeId child : ctx.nodes[slot].children) {
    const Style& cs = ctx.nodes[child.slot()].style;
    if (cs.display == Display::None) {
      if (mode == RunMode::PerformLayout) hide(ctx, child.slot());
    } else if (cs.position == Position::Absolute) {
      has_absolute = true;
    } else {
      f(child.slot());
    }
  }
  return has_absolute;
}

inline bool is_row(FlexDirection d) {
  return d == FlexDirection::Row || d == FlexDirection::RowReverse;
}

// Offsets for distributing `free` space among `count` items with `mode`: the first item's
// offset and the extra space between items.
struct Distribution {
  float start { 0.0f };
  float between { 0.0f };
};
Distribution distribute(AlignContent mode, float free, std::size_t count);

// Offset of an item of outer size `size` within `space` aligned by `align`.
float align_offset(Align align, float space, float size);

}  // namespace layout::detail
