// Pure maths for scrollable areas (inertial fling, offset clamping, pull-to-refresh progress,
// scrollbar thumb geometry and fading, collapsing headers, smooth approach), and shared cells
// through which a layout or paint callback publishes a measured size for the next frame.
//
// Values are pixels or seconds. The cells are reference-counted and read and written
// atomically, so copies may cross threads.
#pragma once

#include "vector/brush.hpp"

#include <atomic>
#include <memory>
#include <utility>

namespace quorvel_widget_scroll {

struct Fling {
  float velocity { 0 };
  float distance { 0 };
};
// One step of a fling whose velocity decays to `decay` of itself per second (clamped to
// 0.000001 … 1): the velocity after `dt` seconds and the exact distance covered meanwhile.
[[nodiscard]] Fling fling_step(float velocity, float dt, float decay);

// The offset kept within 0 … max(content − viewport, 0).
[[nodiscard]] float clamp_offset(float offset, float content, float viewport);

// pull / threshold in 0 … 1; 0 for a threshold that is not positive.
[[nodiscard]] float pull_progress(float pull, float threshold);

struct Thumb {
  float length { 0 };
  float position { 0 };
  float ratio { 0 };  // content pixels per pixel of thumb movement; 0 when the thumb cannot move
};
// The scrollbar thumb on a track of `track` pixels: at least 28 long (or the whole track when
// shorter), never past the track's end.
[[nodiscard]] Thumb thumb_geometry(float offset, float content, float track);

// A header `full` high that collapses to `min` as the content scrolls (callers pass
// full ≥ min), and how far it has collapsed (1 when it cannot collapse).
[[nodiscard]] float collapsed_height(float scroll, float full, float min);
[[nodiscard]] float collapse_fraction(float scroll, float full, float min);

// 1 while idle up to 1.2 s, fading to 0 by 1.6 s.
[[nodiscard]] float thumb_autohide_alpha(float idle_seconds);

// One smoothing step towards `target` by `factor` (clamped to 0 … 1); snaps within half a
// pixel.
[[nodiscard]] float approach(float current, float target, float factor);

// A shared height; copies share the cell. Writes store max(value, 0), a NaN as 0.
class AltoVisible {
 public:
  AltoVisible() : cell_(std::make_shared<std::atomic<float>>(0.0f)) {}
  [[nodiscard]] float px() const { return cell_->load(std::memory_order_relaxed); }
  void escribir(float value) const;

 private:
  std::shared_ptr<std::atomic<float>> cell_;
};

// A shared width and height, each its own cell.
class TamanoVisible {
 public:
  [[nodiscard]] std::pair<float, float> px() const { return { width_.px(), height_.px() }; }
  void escribir(float width, float height) const {
    width_.escribir(width);
    height_.escribir(height);
  }

 private:
  AltoVisible width_ {};
  AltoVisible height_ {};
};

// Default scrollbar colours (track, thumb, active thumb) and three sizes nothing here reads.
struct ScrollPalette {
  vector::Color track { vector::Color::rgba8(0x12, 0x16, 0x1E) };
  vector::Color thumb { vector::Color::rgba8(0x2E, 0x36, 0x46) };
  vector::Color thumb_active { vector::Color::rgba8(0x6E, 0x8C, 0xDC) };
  float width { 10.0f };
  float min_thumb { 48.0f };
  float idle_alpha { 0.55f };
  bool operator==(const ScrollPalette&) const = default;
};

}  // namespace quorvel_widget_scroll
