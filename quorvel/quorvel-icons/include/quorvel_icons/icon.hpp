#pragma once
// The toolkit's 120 line icons: their identities, fixed names and paths on the 24 × 24 grid.
//
// An icon is a Bézier path in grid units (x right, y down, (12, 12) the centre) that is stroked
// with round caps and joins, never filled. Everything here is a pure function of its arguments;
// each call builds a new path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vector/geometry.hpp"

namespace quorvel_icons {

enum class Icon : std::uint8_t {
  file, folder, folder_open, save, open, plus, minus, x, check, edit,
  trash, chevron_up, chevron_down, chevron_left, chevron_right, home, search, info, warning, error,
  bell, settings, more, play, pause, stop, skip_back, skip_forward, rewind, fast_forward,
  volume, volume_mute, repeat, shuffle, record, equalizer, camera, gauge, image, music,
  film, archive, code, file_text, link, font, grid, rows, table, columns,
  globe, mountain, leaf, user, droplet, clock, power, mail, keyboard, palette,
  lock, key, monitor, sparkle, mic, mouse, cloud, moon, refresh, puzzle,
  copy, move, eyedropper, marquee, bucket, brush, eraser, gradient, wand, lasso,
  polygon, type, stamp, bandage, pen, layers, select_all, expand, contract, scissors,
  paste, duplicate, crop, trim, mask, invert, mirror, mirror_v, square, circle,
  rounded_square, star, hexagon, line, flatten, rotate_cw, rotate_ccw, shadow, brightness, contrast,
  color_wheel, blur, levels, curve, segment, heart, upscale, list_prev, list_next, eye,
};

inline constexpr std::size_t kIconCount = 120;

// The variant's fixed name: a lower-case ASCII word with underscores ("folder_open").
[[nodiscard]] std::string_view name(Icon icon);

// A new path of the icon in grid units.
[[nodiscard]] vector::BezPath path(Icon icon);

// The icon drawn in place of a one-character glyph (a symbol or emoji), if there is one. White
// space around the glyph and trailing emoji presentation selectors (U+FE0F) are ignored; any
// other text, invalid UTF-8 included, gives none.
[[nodiscard]] std::optional<Icon> from_glyph(std::string_view glyph);

}  // namespace quorvel_icons
