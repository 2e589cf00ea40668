// The geometry that painting and hit testing share: a node's rounded rectangle, its own
// transform, sticky offsets, clip shapes and the path data of `clip_path`.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "vector/geometry.hpp"

#include <optional>
#include <string_view>

namespace quorvel_compositor::render::geometria {

// The node's rounded rectangle, moved in by `inset` on every side (normalised), its radii
// (`corners` when set, else `radius`) reduced by the inset, kept at least 0 and limited to half
// the smaller side.
[[nodiscard]] vector::RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                                             const std::optional<CornerRadii>& corners, double inset);

// The node's own transform about its origin, or none with neither `transform` nor
// `translate_fraction` set.
[[nodiscard]] std::optional<vector::Affine> resolve_node_transform(const std::optional<vector::Affine>& transform,
                                                                   const std::optional<TranslateFraction>& translate,
                                                                   const std::optional<TransformOrigin>& origin,
                                                                   const Rect& rect);

// An enclosing clip container, for sticky offsets.
struct ClipContainer {
  float x { 0 };
  float y { 0 };
  float w { 0 };
  float h { 0 };
};
// The container used when no clipping ancestor is open: everything from (0, 0).
[[nodiscard]] ClipContainer unbounded_container();

// The translation that keeps a sticky node inside its container, (0, 0) when none is needed.
[[nodiscard]] vector::Vec2 sticky_offset(const Sticky& sticky, const Rect& node, const ClipContainer& container);

// Path data (move, line, horizontal, vertical, cubic, smooth cubic, quadratic, smooth
// quadratic, arc, close; upper case absolute, lower case relative), translated by `origin`.
// None when the text does not parse, holds a non-finite number, or is too long (more than
// 64 KiB or 16,384 commands).
[[nodiscard]] std::optional<vector::BezPath> parse_svg_path(std::string_view data, vector::Vec2 origin = {});

// The clip for a node's descendants (path, polygon, ellipse, else the inset rectangle) in the
// reference box (the node moved in by `clip_box`), with its fill rule. None when the clip path
// does not parse.
struct ClipShape {
  vector::BezPath path {};
  vector::FillRule rule { vector::FillRule::NonZero };
};
[[nodiscard]] std::optional<ClipShape> node_clip_shape(const RareProps& rare, const Rect& node);

// Whether the point lies inside the filled path under the fill rule (curves flattened finely
// enough that only points within a fraction of a pixel of the outline can be judged wrong).
[[nodiscard]] bool path_contains(const vector::BezPath& path, vector::FillRule rule, vector::Point p);

// Whether the point lies inside the clip of the node's descendants (`node_clip_shape`, half-open
// for the plain rectangle, which is tested without building a path); none when the clip path
// does not parse, so no clip is pushed.
[[nodiscard]] std::optional<bool> clip_contains(const RareProps& rare, const Rect& node, vector::Point p);

}  // namespace quorvel_compositor::render::geometria
