// Drawings of the shapes and of the image adjustments, transforms and list steps.

#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

vector::BezPath path_square() { return Pen {}.rect(3, 6, 21, 18).done(); }

vector::BezPath path_circulo() {
  return Pen {}
      .m(3.5, 12)
      .c(3.5, 8.41, 7.31, 5.5, 12, 5.5)
      .c(16.69, 5.5, 20.5, 8.41, 20.5, 12)
      .c(20.5, 15.59, 16.69, 18.5, 12, 18.5)
      .c(7.31, 18.5, 3.5, 15.59, 3.5, 12)
      .z()
      .done();
}

vector::BezPath path_rounded_square() {
  return Pen {}
      .m(8, 4).l(16, 4).c(18.2, 4, 20, 5.8, 20, 8)
      .l(20, 16).c(20, 18.2, 18.2, 20, 16, 20)
      .l(8, 20).c(5.8, 20, 4, 18.2, 4, 16)
      .l(4, 8).c(4, 5.8, 5.8, 4, 8, 4)
      .z()
      .done();
}

// Ten corners alternate between radius 9 and about 3.9 around (12, 12), starting at the top tip; z
// draws the tenth side.
vector::BezPath path_star() {
  return Pen {}
      .m(12, 3).l(14.29, 8.85).l(20.56, 9.22).l(15.71, 13.21).l(17.29, 19.28)
      .l(12, 15.9).l(6.71, 19.28).l(8.29, 13.21).l(3.44, 9.22).l(9.71, 8.85)
      .z()
      .done();
}

vector::BezPath path_hexagon() {
  Pen pen;
  for (int i = 0; i < 6; ++i) {
    // y grows downwards, so -90 degrees puts the first corner at the top, (12, 3); the next one,
    // at -30 degrees, is about (19.79, 7.5).
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 3;
    const double x = 12 + 9 * std::cos(a);
    const double y = 12 + 9 * std::sin(a);
    pen.run(i, x, y);
  }
  return pen.z().done();
}

vector::BezPath path_line() { return Pen {}.rect(3, 18, 6, 21).rect(18, 3, 21, 6).seg(6, 18, 18, 6).done(); }

vector::BezPath path_flatten() {
  return Pen {}
      .seg(3, 12, 21, 12)
      .seg(12, 3, 12, 9)
      .m(9.5, 6.5).l(12, 9).l(14.5, 6.5)
      .seg(12, 21, 12, 15)
      .m(9.5, 17.5).l(12, 15).l(14.5, 17.5)
      .done();
}

// Three quarter arcs run from the right through the bottom and the left to the top, where the
// arrowhead sits. The mirrored form maps x to 24 - x, so the start (19, 12) moves to (5, 12).
vector::BezPath path_rotate(Turn t) {
  vector::BezPath clockwise = Pen {}
      .m(19, 12)
      .c(19, 15.87, 15.87, 19, 12, 19)
      .c(8.13, 19, 5, 15.87, 5, 12)
      .c(5, 8.13, 8.13, 5, 12, 5)
      .m(9.2, 2.3).l(12.4, 5).l(9.2, 7.7)
      .done();
  if (t == Turn::clockwise) return clockwise;
  // The mirror image about x = 12 turns the other way.
  return clockwise.transformed(vector::Affine { { -1, 0, 0, 1, 24, 0 } });
}

// The second outline starts and ends on the front square's edges, at (15, 9) and (9, 15), so its
// covered corner is not drawn.
vector::BezPath path_shadow() {
  return Pen {}.rect(4, 4, 15, 15).m(15, 9).l(20, 9).l(20, 20).l(9, 20).l(9, 15).done();
}

vector::BezPath path_brightness() {
  Pen pen;
  pen.circle(12, 12, 4.5, 24);
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    pen.seg(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
  }
  return pen.done();
}

vector::BezPath path_contrast() {
  return Pen {}.rect(4, 4, 20, 20).seg(4, 4, 20, 20).seg(9.5, 4, 20, 14.5).seg(15, 4, 20, 9).done();
}

vector::BezPath path_color_wheel() {
  Pen pen;
  pen.circle(12, 12, 8.5, 32);
  for (const double degrees : { -90.0, 30.0, 150.0 }) {
    const double a = degrees * std::numbers::pi / 180;
    pen.seg(12, 12, 12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a));
  }
  return pen.done();
}

vector::BezPath path_blur() {
  return Pen {}.m(7, 4).l(4, 4).l(4, 20).l(7, 20).seg(10, 5, 10, 19).seg(14, 7, 14, 17).seg(18, 9, 18, 15).done();
}

vector::BezPath path_levels() {
  return Pen {}
      .seg(3, 21, 21, 21)
      .seg(5, 21, 5, 14)
      .seg(8.5, 21, 8.5, 8)
      .seg(12, 21, 12, 4)
      .seg(15.5, 21, 15.5, 10)
      .seg(19, 21, 19, 16)
      .done();
}

vector::BezPath path_curve() { return Pen {}.rect(3, 3, 21, 21).m(3, 21).c(13, 21, 11, 3, 21, 3).done(); }

vector::BezPath path_segment() {
  Pen pen;
  pen.m(7, 18).c(7, 9.5, 17, 9.5, 17, 18).z();
  // icon_stroke sets no dash pattern, so the gaps have to be in the path itself, as separate
  // subpaths.
  for (const double x : { 4.0, 20.0 }) pen.seg(x, 4, x, 7).seg(x, 10.5, x, 13.5).seg(x, 17, x, 20);
  return pen.done();
}

// The halves mirror each other about x = 12 (3 and 21, 5.2 and 18.8), so points must be changed in
// pairs.
vector::BezPath path_heart() {
  return Pen {}
      .m(12, 20)
      .c(6, 16, 3, 12.5, 3, 9)
      .c(3, 6.2, 5.2, 4, 8, 4)
      .c(9.7, 4, 11.2, 5, 12, 6.5)
      .c(12.8, 5, 14.3, 4, 16, 4)
      .c(18.8, 4, 21, 6.2, 21, 9)
      .c(21, 12.5, 18, 16, 12, 20)
      .z()
      .done();
}

vector::BezPath path_upscale() {
  return Pen {}.rect(3, 13, 11, 21).seg(11, 13, 20, 4).m(14, 4).l(20, 4).l(20, 10).done();
}

vector::BezPath path_list_skip(Direction d) {
  // Both branches are written out and mirror each other about x = 12, so a change to one needs the
  // matching change in the other.
  if (d == Direction::backward) {
    return Pen {}
        .seg(4, 6, 4, 18)
        .m(11, 7).l(11, 17).l(5, 12).z()
        .seg(14, 7.5, 20, 7.5).seg(14, 12, 20, 12).seg(14, 16.5, 20, 16.5)
        .done();
  }
  return Pen {}
      .seg(4, 7.5, 10, 7.5).seg(4, 12, 10, 12).seg(4, 16.5, 10, 16.5)
      .m(13, 7).l(13, 17).l(19, 12).z()
      .seg(20, 6, 20, 18)
      .done();
}

// A quadratic with level ends rises half of the way to its control point: the lids peak at y =
// 7.25 and 16.75, which leaves room for the ring of radius 3.2.
vector::BezPath path_eye() { return Pen {}.m(2, 12).q(12, 2.5, 22, 12).q(12, 21.5, 2, 12).z().circle(12, 12, 3.2, 20).done(); }

}  // namespace quorvel_icons
