#pragma once
// Colours, gradients, images and blend modes of the vector layer.
//
// Image and font data are shared immutably; each carries a stable identity so caches and
// fingerprints can tell "same data" from "new data with the same pixels".

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "vector/geometry.hpp"

namespace vector {

// A fresh process-unique identity for image or font data (never 0).
[[nodiscard]] std::uint64_t new_resource_id();

// sRGB components 0..1 with straight (not premultiplied) alpha.
struct Color {
  float r { 0 };
  float g { 0 };
  float b { 0 };
  float a { 1 };
  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
  }
  [[nodiscard]] Color multiply_alpha(float f) const { return { r, g, b, a * f }; }
  friend bool operator==(const Color&, const Color&) = default;
};

enum class Extend : std::uint8_t { Pad, Repeat, Reflect };

struct ColorStop {
  float offset { 0 };
  Color color {};
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

struct LinearGradient {
  Point start {};
  Point end {};
};
// Two-point conical gradient; a simple radial one has equal centres and start_radius 0.
struct RadialGradient {
  Point start_center {};
  double start_radius { 0 };
  Point end_center {};
  double end_radius { 0 };
};
// Angles in radians, clockwise from +x on screen; colour offset 0 at start, 1 at end.
struct SweepGradient {
  Point center {};
  double start_angle { 0 };
  double end_angle { 6.283185307179586 };
};

struct Gradient {
  std::variant<LinearGradient, RadialGradient, SweepGradient> kind;
  Extend extend { Extend::Pad };
  std::vector<ColorStop> stops {};  // sorted by offset

  static Gradient linear(Point a, Point b, std::vector<ColorStop> stops, Extend e = Extend::Pad) {
    return { LinearGradient { a, b }, e, std::move(stops) };
  }
  static Gradient radial(Point c, double r, std::vector<ColorStop> stops, Extend e = Extend::Pad) {
    return { RadialGradient { c, 0, c, r }, e, std::move(stops) };
  }
  static Gradient sweep(Point c, double a0, double a1, std::vector<ColorStop> stops, Extend e = Extend::Pad) {
    return { SweepGradient { c, a0, a1 }, e, std::move(stops) };
  }
};

enum class ImageFormat : std::uint8_t { Rgba8, Bgra8 };
enum class AlphaType : std::uint8_t { Straight, Premultiplied };
enum class ImageQuality : std::uint8_t { Nearest, Bilinear };

// Pixel data: rows of width × 4 bytes, top row first. Shared between scenes; never changed after
// creation (make a new one, with a new id, for new pixels).
struct ImageData {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels {};
  ImageFormat format { ImageFormat::Rgba8 };
  AlphaType alpha_type { AlphaType::Straight };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  std::uint64_t id { 0 };

  // Fails (nullptr) when the byte count does not match width × height × 4.
  [[nodiscard]] static std::shared_ptr<const ImageData> create(std::vector<std::uint8_t> pixels, std::uint32_t width,
      std::uint32_t height, ImageFormat format = ImageFormat::Rgba8, AlphaType alpha = AlphaType::Straight);
};

// An image used as paint: image space (0,0)-(width,height) mapped by the brush transform.
struct ImageBrush {
  std::shared_ptr<const ImageData> image {};
  Extend extend { Extend::Pad };
  ImageQuality quality { ImageQuality::Bilinear };
  float alpha { 1 };
};

using Brush = std::variant<Color, Gradient, ImageBrush>;

// How a layer's colours mix with what is below, separable and non-separable modes.
enum class Mix : std::uint8_t {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight,
  Difference, Exclusion, Hue, Saturation, Color, Luminosity,
};
// Porter–Duff composition of the mixed layer onto the backdrop.
enum class Compose : std::uint8_t {
  Clear, Copy, Dest, SrcOver, DestOver, SrcIn, DestIn, SrcOut, DestOut, SrcAtop, DestAtop, Xor, Plus, PlusLighter,
};

struct BlendMode {
  Mix mix { Mix::Normal };
  Compose compose { Compose::SrcOver };
  friend bool operator==(const BlendMode&, const BlendMode&) = default;
};

}  // namespace vector
