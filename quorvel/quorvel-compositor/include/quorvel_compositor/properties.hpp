// Small value records that a view carries for later stages: the rectangle handed to painters,
// the size handed to layout builders, filter operations, mask placement, and the specs of
// implicit animation, size animation, shared-element tweens and press ripples.
//
// All plain values, copied or moved with the node that holds them.
#pragma once

#include "vector/brush.hpp"
#include "vector/geometry.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace quorvel_compositor {

// The node's absolute layout rectangle in window pixels, as painters receive it.
struct PaintRect {
  float x { 0 };
  float y { 0 };
  float w { 0 };
  float h { 0 };
  bool operator==(const PaintRect&) const = default;
};

// The laid-out size of a node with a layout builder, in window pixels.
struct Constraints {
  float w { 0 };
  float h { 0 };
  bool operator==(const Constraints&) const = default;
};

// Gaussian blur of the node's rectangle after rendering; `sigma` in pixels.
struct Blur {
  float sigma { 0 };
  bool operator==(const Blur&) const = default;
};

// Colour matrix applied to the node's rectangle after rendering: four rows (output red,
// green, blue, alpha) of five (factors of input red, green, blue, alpha, then the constant).
struct ColorMatrix {
  std::array<float, 20> m { 1, 0, 0, 0, 0,  0, 1, 0, 0, 0,  0, 0, 1, 0, 0,  0, 0, 0, 1, 0 };
  bool operator==(const ColorMatrix&) const = default;
};

// A shadow painted with the node as a blurred rounded rectangle; `blur` is a standard
// deviation in pixels.
struct DropShadow {
  vector::Color color {};
  double blur { 0 };
  double offset_x { 0 };
  double offset_y { 0 };
  double spread { 0 };
  bool operator==(const DropShadow&) const = default;
};

// One entry of a view's `filters`, applied in list order. The variant index is the filter's
// number: 0 blur, 1 colour matrix, 2 drop shadow.
using FilterOp = std::variant<Blur, ColorMatrix, DropShadow>;

// How a further mask image combines with the mask.
enum class MaskCompose : std::uint8_t { Add = 0, Subtract = 1, Intersect = 2, Exclude = 3 };

// Insets moving a rectangle in: top, right, bottom, left, in pixels.
struct Insets {
  float top { 0 };
  float right { 0 };
  float bottom { 0 };
  float left { 0 };
  bool operator==(const Insets&) const = default;
};

// A mask position on one axis: unset, pixels, or percent of (box size − tile size).
struct MaskPosition {
  enum class Kind : std::uint8_t { None, Pixels, Percent };
  Kind kind { Kind::None };
  float value { 0 };
  bool operator==(const MaskPosition&) const = default;
};

// One side of an explicit mask size: auto, pixels, or percent of the box's side.
struct MaskLength {
  enum class Kind : std::uint8_t { Auto, Pixels, Percent };
  Kind kind { Kind::Auto };
  float value { 0 };
  bool operator==(const MaskLength&) const = default;
};

struct MaskSize {
  // Explicit uses `width` and `height`; Auto is the image's own size.
  enum class Kind : std::uint8_t { Explicit, Auto, Cover, Contain };
  Kind kind { Kind::Explicit };
  MaskLength width { MaskLength::Kind::Percent, 100 };
  MaskLength height { MaskLength::Kind::Percent, 100 };
  bool operator==(const MaskSize&) const = default;
};

// Where a mask image goes. A default-constructed placement is what a view without one gets:
// clip and mask box are the node rectangle, the image is stretched over the box, luminance.
struct MaskPlacement {
  std::optional<Insets> clip_insets {};    // none: the clip is the node rectangle
  std::optional<Insets> origin_insets {};  // none: the mask box is the node rectangle
  MaskPosition position_x {};
  MaskPosition position_y {};
  MaskSize size {};
  bool repeat_x { false };
  bool repeat_y { false };
  bool alpha_mode { false };  // clear: the mask works by luminance
  bool operator==(const MaskPlacement&) const = default;
};

// A length of time: whole seconds and the nanoseconds beyond them (below one second).
struct Duration {
  std::uint64_t secs { 0 };
  std::uint32_t nanos { 0 };

  [[nodiscard]] static constexpr Duration from_millis(std::uint64_t ms) {
    return { ms / 1000, static_cast<std::uint32_t>((ms % 1000) * 1'000'000) };
  }
  auto operator<=>(const Duration&) const = default;
};

// An easing curve maps progress to eased progress.
using EasingCurve = float (*)(float);

// 1 − (1 − c)³ with c = t clamped to [0, 1]; a NaN counts as 0.
[[nodiscard]] float ease_out_cubic(float t);

// The `animate` property: implicit animation of a node, keyed across frames.
struct ImplicitAnim {
  std::uint64_t key { 0 };
  Duration duration {};
  EasingCurve curve { ease_out_cubic };
  std::optional<vector::Affine> enter_transform {};  // the transform a node enters from
  bool appear { false };        // a new key animates in instead of starting settled
  bool fade_in { false };       // new content fades in from 0 after a content change
  std::optional<vector::Affine> exit_transform {};   // the transform a ghost moves towards
  bool exit_on_removal { false };  // removal leaves a ghost
  bool exit_on_change { false };   // a new `content_token` leaves a ghost of the old content
  std::uint64_t content_token { 0 };
  bool ghost_underlay { false };   // the ghost goes beneath the node, not on top of the frame
  bool ghost_hold { false };       // the ghost stays opaque to the end, then vanishes
};

// The `size_anim` property.
struct SizeAnimSpec {
  std::uint64_t key { 0 };
  EasingCurve curve { ease_out_cubic };
  Duration duration {};
};

// The `hero` property: a shared-element tween between frames.
struct HeroSpec {
  std::uint64_t key { 0 };
  EasingCurve curve { ease_out_cubic };
  Duration duration {};
};

// The `ripple` property: a press ripple; its presence makes the node a ripple target.
struct RippleSpec {
  vector::Color color {};
  std::uint64_t key { 0 };
  Duration duration {};
};

}  // namespace quorvel_compositor
