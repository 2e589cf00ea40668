#pragma once
// A terse builder for the drawings: M/L/Q/C/Z as in path notation, plus the few shapes the set
// repeats (axis rectangles, polygon circles, capsules).

#include <cstdint>

#include "vector/geometry.hpp"

namespace quorvel_icons {

class Pen {
public:
  Pen() = default;
  explicit Pen(vector::BezPath start) : path_(std::move(start)) {}

  Pen& m(double x, double y) { path_.move_to({ x, y }); return *this; }
  Pen& l(double x, double y) { path_.line_to({ x, y }); return *this; }
  Pen& q(double cx, double cy, double x, double y) { path_.quad_to({ cx, cy }, { x, y }); return *this; }
  Pen& c(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    path_.curve_to({ c1x, c1y }, { c2x, c2y }, { x, y });
    return *this;
  }
  Pen& z() { path_.close_path(); return *this; }
  // Point i of a run of points: a move for the first (i == 0), a line to each later one.
  Pen& run(std::uint64_t i, double x, double y) { return i == 0 ? m(x, y) : l(x, y); }
  // A stroke from one point to another as its own subpath.
  Pen& seg(double x0, double y0, double x1, double y1) { return m(x0, y0).l(x1, y1); }
  // A closed axis-aligned rectangle, clockwise from the top-left corner.
  Pen& rect(double x0, double y0, double x1, double y1) { return m(x0, y0).l(x1, y0).l(x1, y1).l(x0, y1).z(); }
  Pen& circle(double cx, double cy, double r, std::uint64_t segments);
  // A closed stadium along the direction `angle` (radians, clockwise on screen): the straight
  // sides run `half_length` either way from the centre, the round ends have radius r.
  Pen& capsule(double cx, double cy, double half_length, double r, double angle);

  [[nodiscard]] vector::BezPath done() { return std::move(path_); }

private:
  vector::BezPath path_;
};

}  // namespace quorvel_icons
