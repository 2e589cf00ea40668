// Drawings of things and places: documents, layout grids, nature, people, devices, weather.

#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

vector::BezPath path_archive() {
  return Pen {}.rect(3, 4, 21, 8).m(5, 8).l(5, 20).l(19, 20).l(19, 8).seg(10, 12, 14, 12).done();
}

vector::BezPath path_code() {
  return Pen {}.m(8, 7).l(3, 12).l(8, 17).m(16, 7).l(21, 12).l(16, 17).seg(14, 5, 10, 19).done();
}

// Starts from the finished page of path_file and adds text lines below its fold, which ends at y =
// 8. The last line is shorter, like the end of a paragraph.
vector::BezPath path_file_text() {
  return Pen { path_file() }.seg(8.5, 12, 16.5, 12).seg(8.5, 15, 16.5, 15).seg(8.5, 18, 13.5, 18).done();
}

vector::BezPath path_link() {
  // Two stadiums along the rising diagonal, overlapping at the centre like chain links.
  const double up_right = -std::numbers::pi / 4;
  // With y growing downward, a rising line needs a negative angle. Each link reaches 3 + 3 = 6
  // from its centre and the centres are about 9.9 apart, so they overlap by about 2.1.
  return Pen {}.capsule(8.5, 15.5, 3, 3, up_right).capsule(15.5, 8.5, 3, 3, up_right).done();
}

vector::BezPath path_font() {
  return Pen {}.m(5, 20).l(12, 4).l(19, 20).seg(8, 14, 16, 14).seg(3, 20, 7, 20).seg(17, 20, 21, 20).done();
}

// Four squares of side 7 with a gap of 2 between them.
vector::BezPath path_grid() {
  return Pen {}.rect(4, 4, 11, 11).rect(13, 4, 20, 11).rect(4, 13, 11, 20).rect(13, 13, 20, 20).done();
}

vector::BezPath path_rows() { return Pen {}.seg(4, 7, 20, 7).seg(4, 12, 20, 12).seg(4, 17, 20, 17).done(); }

vector::BezPath path_table() { return Pen {}.rect(3, 4, 21, 20).seg(3, 9, 21, 9).seg(10, 9, 10, 20).done(); }

vector::BezPath path_columns() { return Pen {}.rect(4, 4, 11, 20).rect(13, 4, 20, 20).done(); }

// The parallels lie 3 above and below the centre, where a circle of radius 9 is about 8.5 wide on
// each side; ending them at 3.6 and 20.4 keeps them just inside the rim.
vector::BezPath path_globe() {
  return Pen {}
      .circle(12, 12, 9, 32)
      .m(12, 3).q(17, 12, 12, 21).q(7, 12, 12, 3).z()
      .seg(3.6, 9, 20.4, 9)
      .seg(3.6, 15, 20.4, 15)
      .done();
}

// The snow line ends on the slopes of the left peak: at y = 11 they pass x = 6.8 and x = 11.6.
// Moving the peak means working out both ends again.
vector::BezPath path_mountain() {
  return Pen {}
      .m(2, 20).l(9, 7).l(13.5, 14).l(16, 10.5).l(22, 20).z()
      .m(6.9, 11).l(8.5, 12.5).l(10, 11.2).l(11.6, 11)
      .done();
}

// The vein lies on the line x + y = 24 through the leaf's base at (5, 19), and starts beyond it as
// a stem.
vector::BezPath path_leaf() {
  return Pen {}.m(5, 19).c(5, 9, 11, 4, 20, 4).c(20, 13, 15, 19, 5, 19).z().seg(4, 20, 13, 11).done();
}

vector::BezPath path_user() {
  return Pen {}.circle(12, 8, 4, 24).m(4, 21).c(4, 16, 8, 14, 12, 14).c(16, 14, 20, 16, 20, 21).done();
}

// The left half repeats the right half at 24 - x in reverse order, so an edit to one side needs
// its twin.
vector::BezPath path_droplet() {
  return Pen {}
      .m(12, 3)
      .c(12, 3, 18, 10, 18, 14.5)
      .c(18, 18, 15.3, 20.5, 12, 20.5)
      .c(8.7, 20.5, 6, 18, 6, 14.5)
      .c(6, 10, 12, 3, 12, 3)
      .z()
      .done();
}

// The dial has the same numbers as the one in path_clock_at; change both, or the two faces stop
// matching.
vector::BezPath path_clock() {
  return Pen {}.circle(12, 12, 8.5, 28).seg(12, 12, 12, 6.5).seg(12, 12, 16, 13.5).done();
}

vector::BezPath path_power() {
  Pen pen;
  for (int i = 0; i <= 28; ++i) {
    // The angle -π/2 points straight up. The arc starts 0.55 past it and sweeps a full turn less
    // 1.1, which leaves a gap centred at the top for the upright bar. The 28 steps need 29 points,
    // hence the <= in the loop.
    const double t = -(std::numbers::pi / 2 - 0.55) + i * (2 * std::numbers::pi - 1.1) / 28;
    const double x = 12 + 7 * std::cos(t);
    const double y = 13 + 7 * std::sin(t);
    pen.run(i, x, y);
  }
  return pen.seg(12, 4, 12, 12).done();
}

vector::BezPath path_mail() { return Pen {}.rect(3, 5, 21, 19).m(3, 5).l(12, 13).l(21, 5).done(); }

vector::BezPath path_keyboard() {
  Pen pen;
  pen.rect(2, 6, 22, 18);
  // Each key is a dash 1 wide, 4 from the next; the last ends at 19, inside the case's edge at 22.
  for (const double x : { 6.0, 10.0, 14.0, 18.0 }) pen.seg(x, 10, x + 1, 10);
  return pen.seg(7, 14.5, 17, 14.5).done();
}

vector::BezPath path_palette() {
  return Pen {}
      .circle(12, 12, 8.5, 28)
      .circle(12, 16.5, 1.8, 12)
      .circle(8.3, 9, 1, 10)
      .circle(12, 7.4, 1, 10)
      .circle(15.7, 9.4, 1, 10)
      .done();
}

// Both ends of the shackle come down to y = 11, the top edge of the body.
vector::BezPath path_lock() {
  return Pen {}
      .rect(5, 11, 19, 21)
      .m(8, 11).l(8, 7.5).c(8, 5.3, 9.8, 3.5, 12, 3.5).c(14.2, 3.5, 16, 5.3, 16, 7.5).l(16, 11)
      .done();
}

// The shaft starts at the ring's rim, and the tooth leaves it at (16, 16) at a right angle.
vector::BezPath path_key() {
  return Pen {}.circle(8, 8, 3.5, 18).seg(10.5, 10.5, 20, 20).seg(16, 16, 18.5, 13.5).done();
}

vector::BezPath path_monitor() {
  return Pen {}.rect(3, 4, 21, 16).seg(12, 16, 12, 20).seg(8, 20, 16, 20).done();
}

vector::BezPath path_sparkle() {
  return Pen {}.m(12, 3).l(14, 10).l(21, 12).l(14, 14).l(12, 21).l(10, 14).l(3, 12).l(10, 10).z().done();
}

vector::BezPath path_mic() {
  return Pen {}
      .m(9, 6).c(9, 4.3, 10.3, 3, 12, 3).c(13.7, 3, 15, 4.3, 15, 6)
      .l(15, 12).c(15, 13.7, 13.7, 15, 12, 15).c(10.3, 15, 9, 13.7, 9, 12).z()
      .m(6, 11).c(6, 14.9, 8.7, 18, 12, 18).c(15.3, 18, 18, 14.9, 18, 11)
      .seg(12, 18, 12, 21)
      .seg(9, 21, 15, 21)
      .done();
}

vector::BezPath path_mouse() {
  return Pen {}
      .m(6, 9).c(6, 5.7, 8.7, 3, 12, 3).c(15.3, 3, 18, 5.7, 18, 9)
      .l(18, 15).c(18, 18.3, 15.3, 21, 12, 21).c(8.7, 21, 6, 18.3, 6, 15).z()
      .seg(12, 7, 12, 10)
      .done();
}

vector::BezPath path_cloud() {
  return Pen {}
      .m(7, 18)
      .c(4.2, 18, 2.5, 16, 2.5, 13.8)
      .c(2.5, 11.5, 4.4, 9.7, 6.7, 9.8)
      .c(7.6, 6.9, 10, 5, 13, 5)
      .c(16.6, 5, 19.4, 7.8, 19.5, 11.3)
      .c(21.2, 11.8, 22, 13.2, 22, 14.7)
      .c(22, 16.6, 20.5, 18, 18.5, 18)
      .z()
      .done();
}

vector::BezPath path_moon() {
  return Pen {}
      .m(14, 3)
      .c(8.5, 3.5, 4.5, 7.5, 4.5, 12)
      .c(4.5, 16.5, 8.5, 20.5, 14, 21)
      .c(10.5, 19, 8.5, 15.8, 8.5, 12)
      .c(8.5, 8.2, 10.5, 5, 14, 3)
      .z()
      .done();
}

vector::BezPath path_refresh() {
  Pen pen;
  // Outlives the loop because the arrowhead is placed relative to the arc's last point.
  vector::Point end {};
  for (int i = 0; i <= 24; ++i) {
    // Runs from -2.2 to 2.2 radians, about 252 degrees, which leaves the opening on the left. The
    // last point is near (7.9, 17.7), and the arrowhead follows it if these angles change.
    const double t = -2.2 + i * 4.4 / 24;
    end = { 12 + 7 * std::cos(t), 12 + 7 * std::sin(t) };
    pen.run(i, end.x, end.y);
  }
  return pen.m(end.x - 1.6, end.y - 1.9).l(end.x, end.y).l(end.x + 2.2, end.y - 0.7).done();
}

// The knob rises from the top edge between x = 9.5 and 14.5, symmetric about x = 12.
vector::BezPath path_puzzle() {
  return Pen {}.m(4, 9).l(9.5, 9).c(8.5, 4.5, 15.5, 4.5, 14.5, 9).l(20, 9).l(20, 20).l(4, 20).z().done();
}

}  // namespace quorvel_icons
