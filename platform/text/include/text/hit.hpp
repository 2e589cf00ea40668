// Hit testing and selections over a finished layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/layout.hpp"

namespace text {

// Which side a position leans to where one byte index has two places on screen (the end of a
// wrapped line and the start of the next).
enum class Affinity : std::uint8_t { Downstream, Upstream };

struct Position {
  std::size_t index { 0 };
  Affinity affinity { Affinity::Downstream };
  bool operator==(const Position&) const = default;
};

struct Rect {
  float x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };
  bool operator==(const Rect&) const = default;
};

// The text position nearest to a point: points above the first line hit it, points below the
// last line hit that one, points left or right of a line its start or end.
[[nodiscard]] Position hit_test(const Layout& layout, float x, float y);

struct ByteRange {
  std::size_t start { 0 };
  std::size_t end { 0 };
  bool operator==(const ByteRange&) const = default;
};

struct Selection {
  Position anchor {};
  Position focus {};

  [[nodiscard]] static Selection collapsed(Position at) { return Selection { at, at }; }
  [[nodiscard]] bool is_collapsed() const { return anchor.index == focus.index; }
  [[nodiscard]] ByteRange byte_range() const {
    return anchor.index <= focus.index ? ByteRange { anchor.index, focus.index }
                                       : ByteRange { focus.index, anchor.index };
  }
};

[[nodiscard]] Selection select_at_point(const Layout& layout, float x, float y);
[[nodiscard]] Selection extend_to_point(const Layout& layout, Selection selection, float x, float y);

// Rectangles covering the clusters of [start, end), one per contiguous stretch of a line,
// each as tall as its line; lines in order, left to right within a line.
[[nodiscard]] std::vector<Rect> selection_rects(const Layout& layout, ByteRange range);

}  // namespace text
