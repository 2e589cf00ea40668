// Plain records of the rarely used view properties: shadows, borders, clip shapes, transform
// origins, sticky offsets and the like. Meaning and defaults are those of the view property
// that holds each one.
#pragma once

#include "quorvel_compositor/properties.hpp"

#include "vector/brush.hpp"
#include "vector/geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel_compositor {

// Box shadow; `blur` is a standard deviation in pixels.
struct Shadow {
  vector::Color color {};
  double blur { 0 };
  double offset_x { 0 };
  double offset_y { 0 };
  double spread { 0 };
  bool operator==(const Shadow&) const = default;
};

struct Border {
  vector::Color color {};
  double width { 0 };
  bool operator==(const Border&) const = default;
};

// Per-corner radii in pixels, used instead of the uniform radius.
struct CornerRadii {
  double top_left { 0 };
  double top_right { 0 };
  double bottom_right { 0 };
  double bottom_left { 0 };
  bool operator==(const CornerRadii&) const = default;
};

// A further mask image and how it combines with the mask.
struct MaskLayer {
  vector::ImageBrush image {};
  MaskCompose compose { MaskCompose::Add };
};

// A polygon vertex: pixels plus a percentage of the node's size, per axis.
struct ClipPoint {
  float x_px { 0 };
  float x_pct { 0 };
  float y_px { 0 };
  float y_pct { 0 };
  bool operator==(const ClipPoint&) const = default;
};

struct ClipPolygon {
  std::vector<ClipPoint> points {};
  vector::FillRule rule { vector::FillRule::NonZero };
  bool operator==(const ClipPolygon&) const = default;
};

// Path data in its textual form.
struct ClipPath {
  std::string data {};
  vector::FillRule rule { vector::FillRule::NonZero };
  bool operator==(const ClipPath&) const = default;
};

// A length of an elliptical clip: pixels plus a percentage of the reference box.
struct ClipLength {
  float px { 0 };
  float pct { 0 };
  bool operator==(const ClipLength&) const = default;
};

// A radius of an elliptical clip as a length: pixels plus percentages of the reference box's
// width, its height and its normalised diagonal (√(w² + h²) / √2).
struct ClipRadiusLength {
  float px { 0 };
  float pct_w { 0 };
  float pct_h { 0 };
  float pct_diagonal { 0 };
  bool operator==(const ClipRadiusLength&) const = default;
};

// A radius of an elliptical clip given by keyword: the distance from the centre to the closest
// or farthest side along the radius's own axis, or over both axes.
enum class ClipRadiusKeyword : std::uint8_t { ClosestSide, FarthestSide, ClosestSideBothAxes, FarthestSideBothAxes };

using ClipRadius = std::variant<ClipRadiusLength, ClipRadiusKeyword>;

struct ClipEllipse {
  ClipLength center_x { 0, 50 };
  ClipLength center_y { 0, 50 };
  ClipRadius radius_x { ClipRadiusKeyword::ClosestSide };
  ClipRadius radius_y { ClipRadiusKeyword::ClosestSide };
  bool operator==(const ClipEllipse&) const = default;
};

// Origin of the node transform: an offset in pixels plus a fraction of the node's size.
struct TransformOrigin {
  double offset_x { 0 };
  double offset_y { 0 };
  double fraction_x { 0.5 };
  double fraction_y { 0.5 };
  bool operator==(const TransformOrigin&) const = default;
};

// Translation as fractions of the node's width and height.
struct TranslateFraction {
  double x { 0 };
  double y { 0 };
  bool operator==(const TranslateFraction&) const = default;
};

// Sticky offsets inside a clipping ancestor; an unset side does not stick.
struct Sticky {
  std::optional<float> top {};
  std::optional<float> right {};
  std::optional<float> bottom {};
  std::optional<float> left {};
  bool operator==(const Sticky&) const = default;
};

// Natural size of an image leaf.
struct IntrinsicSize {
  float w { 0 };
  float h { 0 };
  bool operator==(const IntrinsicSize&) const = default;
};

// The node painted as a layer with this composition operator and mix mode.
struct BlendSpec {
  std::uint8_t compose { 0 };
  std::uint8_t mix { 0 };
  bool operator==(const BlendSpec&) const = default;
};

// How the node's image fits the node.
enum class ImageFit : std::uint8_t { Contain = 0, Cover = 1, Fill = 2, None = 3 };

// The contents of a drag that may leave the window: a label, file paths handed to the
// platform when the drag leaves, and the number of items it stands for.
struct CargaArrastre {
  std::string text {};
  std::vector<std::string> paths {};
  std::uint64_t count { 0 };
  bool operator==(const CargaArrastre&) const = default;
};

}  // namespace quorvel_compositor
