// Where a node's text is laid out in its rectangle: the one rule that the painter draws glyphs
// by and that text selection maps the pointer and paints its highlight by, so both see the
// same lines at the same place. UI thread only (the typesetter's cache).
#pragma once

#include "quorvel_compositor/text_spec.hpp"

#include <quorvel_layout/computed_layout.hpp>
#include <quorvel_text/typesetter.hpp>

namespace quorvel_compositor::render::text_layout {

// The widest a painted line may be: none with `no_wrap`, else the node's width + 1, as the
// text was measured (a width that measured W lays out in W again).
[[nodiscard]] std::optional<float> max_line_width(const TextSpec& spec, const quorvel_layout::Rect& rect);

// The top of the text's first line: centred text (alignment 1) is centred vertically in the
// rectangle when it is shorter, other text starts at its top.
[[nodiscard]] double text_top(const TextSpec& spec, const quorvel_layout::Rect& rect, double layout_height);

// A plain text (no colour runs, no non-empty spans) laid out as painted, with the origin of
// its layout in window pixels.
struct PlacedText {
  quorvel_text::PlainLayout layout {};  // null when the text could not be laid out
  double x { 0 };
  double y { 0 };
};
[[nodiscard]] PlacedText place_plain_text(quorvel_text::Typesetter& typesetter, const TextSpec& spec,
                                          const quorvel_layout::Rect& rect);

}  // namespace quorvel_compositor::render::text_layout
