// Drawings of the everyday interface icons: pages and folders, signs, chevrons, status marks.

#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

// The cut corner runs from (14, 3) to (19, 8), and the fold joins the same two points through (14,
// 8), so these numbers move together. path_file_text builds on this path and follows any change.
vector::BezPath path_file() {
  return Pen {}.m(6, 3).l(14, 3).l(19, 8).l(19, 21).l(6, 21).z().m(14, 3).l(14, 8).l(19, 8).done();
}

vector::BezPath path_folder() {
  return Pen {}.m(3, 6).l(9, 6).l(11, 8).l(21, 8).l(21, 19).l(3, 19).z().done();
}

// The back sheet and the front flap both start at (3, 19), which keeps them joined at the lower
// left.
vector::BezPath path_folder_open() {
  return Pen {}
      .m(3, 19).l(3, 5).l(9, 5).l(11, 7).l(19, 7).l(19, 11)
      .m(3, 19).l(7, 11).l(22, 11).l(18, 19).z()
      .done();
}

vector::BezPath path_save() {
  return Pen {}
      .m(4, 4).l(17, 4).l(20, 7).l(20, 20).l(4, 20).z()
      .m(8, 4).l(8, 9).l(15, 9).l(15, 4)
      .m(7, 20).l(7, 14).l(17, 14).l(17, 20)
      .done();
}

vector::BezPath path_open() {
  return Pen {}
      .m(3, 14).l(3, 20).l(21, 20).l(21, 14)
      .seg(12, 3, 12, 14)
      .m(8, 10).l(12, 14).l(16, 10)
      .done();
}

vector::BezPath path_plus() { return Pen {}.seg(12, 5, 12, 19).seg(5, 12, 19, 12).done(); }

vector::BezPath path_minus() { return Pen {}.seg(5, 12, 19, 12).done(); }

vector::BezPath path_x() { return Pen {}.seg(6, 6, 18, 18).seg(18, 6, 6, 18).done(); }

vector::BezPath path_check() { return Pen {}.m(5, 13).l(10, 18).l(20, 6).done(); }

vector::BezPath path_edit() {
  return Pen {}.m(4, 20).l(5, 16).l(16, 5).l(19, 8).l(8, 19).z().seg(14, 7, 17, 10).done();
}

vector::BezPath path_trash() {
  return Pen {}
      .seg(4, 6, 20, 6)
      .m(9, 6).l(9, 4).l(15, 4).l(15, 6)
      .m(6, 6).l(7, 20).l(17, 20).l(18, 6)
      .seg(10, 10, 10, 16)
      .seg(14, 10, 14, 16)
      .done();
}

// Rotates three fixed points about (12, 12). Since y grows downward, a positive angle turns
// clockwise on screen: at 90 degrees the tip (12, 8) moves to (16, 12).
vector::BezPath path_chevron(double degrees) {
  // The factor is π / 180, because std::cos and std::sin take radians.
  const double a = degrees * 0.017453292519943295;
  const double cos_a = std::cos(a);
  const double sin_a = std::sin(a);
  auto turned = [&](double px, double py) {
    return vector::Point { 12 + (cos_a * (px - 12) - sin_a * (py - 12)), 12 + (sin_a * (px - 12) + cos_a * (py - 12)) };
  };
  vector::BezPath p;
  p.move_to(turned(6, 14));
  p.line_to(turned(12, 8));
  p.line_to(turned(18, 14));
  return p;
}

// At x = 5 the roof line is at y = 9.2 or so, so walls that start at 9.5 tuck in just beneath it.
vector::BezPath path_home() {
  return Pen {}
      .m(3, 11).l(12, 3).l(21, 11)
      .m(5, 9.5).l(5, 20).l(19, 20).l(19, 9.5)
      .m(10, 20).l(10, 14).l(14, 14).l(14, 20)
      .done();
}

// The lens reaches about (14.4, 14.4) on the diagonal, so the handle starts right at its rim.
vector::BezPath path_search() { return Pen {}.circle(10.5, 10.5, 5.5, 24).seg(14.5, 14.5, 20, 20).done(); }

vector::BezPath path_info() { return Pen {}.circle(12, 12, 9, 32).seg(12, 7, 12, 8.5).seg(12, 11, 12, 17).done(); }

vector::BezPath path_warning() {
  return Pen {}.m(12, 3).l(22, 21).l(2, 21).z().seg(12, 10, 12, 15).seg(12, 17.5, 12, 18.5).done();
}

vector::BezPath path_error() {
  return Pen {}.circle(12, 12, 9, 32).seg(8.5, 8.5, 15.5, 15.5).seg(15.5, 8.5, 8.5, 15.5).done();
}

vector::BezPath path_bell() {
  return Pen {}
      .m(5, 17).c(5, 8, 8, 5, 12, 5).c(16, 5, 19, 8, 19, 17).z()
      .seg(3.5, 17, 20.5, 17)
      .seg(10.5, 20, 13.5, 20)
      .done();
}

vector::BezPath path_settings() {
  Pen pen;
  // Stops at 15, since point 16 would fall on point 0 again.
  for (int i = 0; i < 16; ++i) {
    const double a = i * 2 * std::numbers::pi / 16;
    // Even points are tooth tips and odd ones notches, which makes eight teeth: point 0 is at
    // (21.5, 12), and point 1 sits 22.5 degrees further at radius 6.5.
    const double r = i % 2 == 0 ? 9.5 : 6.5;
    const double x = 12 + r * std::cos(a);
    const double y = 12 + r * std::sin(a);
    pen.run(i, x, y);
  }
  return pen.z().circle(12, 12, 3, 16).done();
}

// Centres 6 apart with radius 1.5 leave gaps of 3 between the dots.
vector::BezPath path_more() {
  return Pen {}.circle(6, 12, 1.5, 12).circle(12, 12, 1.5, 12).circle(18, 12, 1.5, 12).done();
}

}  // namespace quorvel_icons
