/*
 * Looks up the text and background colours of a banner kind in a table built at compile time.
 */
#include "banner/banner.hpp"

#include <array>

namespace quorvel_widget_banner {

KindColors kind_colors(std::uint8_t kind) {
  using vector::Color;
  static constexpr std::array<KindColors, KIND_COUNT> KINDS {
    KindColors { Color::rgba8(0xC0, 0xD0, 0xE0), Color::rgba8(0x1D, 0x2A, 0x3A) },
    KindColors { Color::rgba8(0xC0, 0xE0, 0xA0), Color::rgba8(0x2D, 0x3A, 0x2A) },
    KindColors { Color::rgba8(0xF0, 0xE0, 0xA0), Color::rgba8(0x4A, 0x3A, 0x1A) },
    KindColors { Color::rgba8(0xFF, 0xD0, 0xD0), Color::rgba8(0x4A, 0x20, 0x20) },
  };
  // Kinds past the table take entry 0, which keeps the index in range.
  return KINDS[kind < KIND_COUNT ? kind : 0];
}

}  // namespace quorvel_widget_banner
