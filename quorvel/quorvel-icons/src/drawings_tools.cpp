// Drawings of the editing tools: clipboard, selection, painting and cutting.

#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

// The rear sheet is an open line that ends on the front sheet's edges, at (8, 16) and (16, 8), so
// the covered part stays undrawn.
vector::BezPath path_copy() {
  return Pen {}.rect(8, 8, 20, 20).m(8, 16).l(4, 16).l(4, 4).l(16, 4).l(16, 8).done();
}

vector::BezPath path_move() {
  return Pen {}
      .seg(12, 3, 12, 21)
      .seg(3, 12, 21, 12)
      .m(9.5, 5.5).l(12, 3).l(14.5, 5.5)
      .m(9.5, 18.5).l(12, 21).l(14.5, 18.5)
      .m(5.5, 9.5).l(3, 12).l(5.5, 14.5)
      .m(18.5, 9.5).l(21, 12).l(18.5, 14.5)
      .done();
}

vector::BezPath path_eyedropper() {
  return Pen {}
      .m(4, 20).l(4, 17.5).l(12.5, 9).l(15, 11.5).l(6.5, 20).z()
      .seg(11, 7.5, 16.5, 13)
      .m(14, 10).l(17.5, 6.5).c(18.5, 5.5, 19.5, 5.5, 20, 6).c(20.5, 6.5, 20.5, 7.5, 19.5, 8.5).l(16, 12)
      .done();
}

// Corners and dashes alternate with gaps of 3 units. path_select_all puts its tick inside this
// frame, so the middle has to stay free.
vector::BezPath path_marquee() {
  return Pen {}
      .m(4, 7.5).l(4, 4).l(7.5, 4)
      .seg(10.5, 4, 13.5, 4)
      .m(16.5, 4).l(20, 4).l(20, 7.5)
      .seg(20, 10.5, 20, 13.5)
      .m(20, 16.5).l(20, 20).l(16.5, 20)
      .seg(13.5, 20, 10.5, 20)
      .m(7.5, 20).l(4, 20).l(4, 16.5)
      .seg(4, 13.5, 4, 10.5)
      .done();
}

vector::BezPath path_bucket() {
  return Pen {}
      .m(5, 9).l(17, 9).l(15.5, 20).l(6.5, 20).z()
      .m(6.5, 9).c(6.5, 4, 15.5, 4, 15.5, 9)
      .m(20, 13).c(21.5, 15, 21.5, 17, 20, 17).c(18.5, 17, 18.5, 15, 20, 13).z()
      .done();
}

// The head's outline starts and ends at the two ends of the short crossing stroke, (10.5, 10.5)
// and (13.5, 13.5), which therefore closes it without z.
vector::BezPath path_brush() {
  return Pen {}
      .seg(20.5, 3.5, 12, 12)
      .seg(10.5, 10.5, 13.5, 13.5)
      .m(10.5, 10.5).c(8, 10.5, 6.5, 12, 6.5, 14).c(6.5, 16.5, 5, 18.5, 3.5, 20.5).c(7, 20.5, 13.5, 19.5, 13.5, 13.5)
      .done();
}

vector::BezPath path_eraser() {
  return Pen {}
      .m(4, 15).l(11, 8).l(17, 14).l(12, 19).l(8, 19).z()
      .seg(7.5, 11.5, 13.5, 17.5)
      .seg(3, 21.5, 21, 21.5)
      .done();
}

vector::BezPath path_gradient() {
  return Pen {}.rect(4, 4, 20, 20).seg(4, 20, 20, 4).seg(9.5, 20, 20, 9.5).seg(15, 20, 20, 15).done();
}

vector::BezPath path_wand() {
  return Pen {}
      .seg(3.5, 20.5, 15, 9)
      .seg(18, 3, 18, 7).seg(16, 5, 20, 5)
      .seg(19.5, 11, 19.5, 14).seg(18, 12.5, 21, 12.5)
      .done();
}

vector::BezPath path_lasso() {
  return Pen {}
      .m(12, 16).c(6.5, 16, 3, 13.2, 3, 10).c(3, 6.7, 7, 4, 12, 4).c(17, 4, 21, 6.7, 21, 10)
      .c(21, 13.2, 17.5, 15.8, 12.5, 16)
      .m(8, 15.2).c(7, 17, 8.5, 18.5, 8, 20.5)
      .done();
}

vector::BezPath path_polygon() { return Pen {}.m(12, 3).l(21, 9.5).l(17.5, 20).l(6, 19).l(3, 8.5).z().done(); }

vector::BezPath path_type() {
  return Pen {}.m(5, 6).l(5, 4).l(19, 4).l(19, 6).seg(12, 4, 12, 20).seg(9, 20, 15, 20).done();
}

vector::BezPath path_stamp() {
  return Pen {}
      .m(10, 11).l(10, 8).c(8.5, 7.3, 8.5, 3, 12, 3).c(15.5, 3, 15.5, 7.3, 14, 8).l(14, 11)
      .rect(4, 11, 20, 16)
      .seg(4, 20, 20, 20)
      .done();
}

vector::BezPath path_bandage() {
  // A stadium along the rising diagonal; the pad is marked by two strokes across it.
  const double up_right = -std::numbers::pi / 4;
  // Sine and cosine of 45 degrees are both this value, so it turns a length along or across the
  // diagonal into its x and y parts.
  const double h = std::sqrt(0.5);
  Pen pen;
  pen.capsule(12, 12, 6, 4, up_right);
  // Offsets along the long axis; both stay within the straight sides, which reach 6 either way
  // from the centre.
  for (const double along : { -2.5, 2.5 }) {
    const double cx = 12 + along * h;
    const double cy = 12 - along * h;
    // The stroke runs at right angles to the axis, and its half length equals the capsule's radius
    // of 4, so it ends on the sides. For along = 2.5 the middle is about (13.77, 10.23) and the
    // ends are (10.94, 7.40) and (16.60, 13.06).
    pen.seg(cx - 4 * h, cy - 4 * h, cx + 4 * h, cy + 4 * h);
  }
  return pen.done();
}

vector::BezPath path_pen() {
  return Pen {}
      .m(3, 21).l(5, 13).l(13, 7).l(17, 11).l(11, 19).z()
      .seg(3, 21, 9.5, 14.5)
      .m(13, 7).l(16, 4).l(20, 8).l(17, 11)
      .done();
}

// The lower sheets show just their front edges: the top sheet's lower edge, moved down by 4 and by
// 8 units.
vector::BezPath path_layers() {
  return Pen {}
      .m(12, 3).l(21, 8).l(12, 13).l(3, 8).z()
      .m(3, 12).l(12, 17).l(21, 12)
      .m(3, 16).l(12, 21).l(21, 16)
      .done();
}

// The pen continues from the finished marquee, so changes there show up here as well. The move
// starts a new subpath; without it the tick would be joined to the last dash.
vector::BezPath path_select_all() { return Pen { path_marquee() }.m(8, 12).l(11, 15).l(16.5, 8.5).done(); }

vector::BezPath path_expand() {
  return Pen {}
      .rect(9, 9, 15, 15)
      .seg(7.5, 7.5, 3, 3).m(3, 7).l(3, 3).l(7, 3)
      .seg(16.5, 7.5, 21, 3).m(17, 3).l(21, 3).l(21, 7)
      .seg(16.5, 16.5, 21, 21).m(21, 17).l(21, 21).l(17, 21)
      .seg(7.5, 16.5, 3, 21).m(7, 21).l(3, 21).l(3, 17)
      .done();
}

vector::BezPath path_contract() {
  return Pen {}
      .rect(3, 3, 21, 21)
      .seg(6, 6, 10, 10).m(10, 6.5).l(10, 10).l(6.5, 10)
      .seg(18, 6, 14, 10).m(17.5, 10).l(14, 10).l(14, 6.5)
      .seg(18, 18, 14, 14).m(14, 17.5).l(14, 14).l(17.5, 14)
      .seg(6, 18, 10, 14).m(6.5, 14).l(10, 14).l(10, 17.5)
      .done();
}

// The blades start on the rims of the rings, about 2.6 from their centres, and cross near (12,
// 12).
vector::BezPath path_scissors() {
  return Pen {}
      .circle(7.5, 18, 2.6, 20)
      .circle(16.5, 18, 2.6, 20)
      .seg(9.3, 16.1, 18, 3)
      .seg(14.7, 16.1, 6, 3)
      .done();
}

// The board's outline is left open at the top; its ends, (8, 5) and (16, 5), meet the sides of the
// clip halfway up.
vector::BezPath path_paste() {
  return Pen {}.m(8, 5).l(5, 5).l(5, 21).l(19, 21).l(19, 5).l(16, 5).rect(8, 3, 16, 7).done();
}

vector::BezPath path_duplicate() {
  return Pen {}
      .m(9, 15).l(4, 15).l(4, 4).l(15, 4).l(15, 9)
      .rect(9, 9, 20, 20)
      .seg(14.5, 12, 14.5, 17)
      .seg(12, 14.5, 17, 14.5)
      .done();
}

vector::BezPath path_crop() { return Pen {}.m(6, 2.5).l(6, 18).l(21.5, 18).m(2.5, 6).l(18, 6).l(18, 21.5).done(); }

vector::BezPath path_trim() {
  return Pen {}
      .rect(8.5, 8.5, 15.5, 15.5)
      .m(3, 7).l(3, 3).l(7, 3)
      .m(17, 3).l(21, 3).l(21, 7)
      .m(21, 17).l(21, 21).l(17, 21)
      .m(7, 21).l(3, 21).l(3, 17)
      .done();
}

vector::BezPath path_mask() { return Pen {}.rect(3.5, 3.5, 15.5, 15.5).circle(15.5, 15.5, 5, 28).done(); }

// The bars stop half a unit inside the ring: at y = 8 the ring is at x = 19.5 and the bar ends at
// 19, and at y = 12 the values are 20.5 and 20.
vector::BezPath path_invert() {
  return Pen {}
      .circle(12, 12, 8.5, 32)
      .seg(12, 3.5, 12, 20.5)
      .seg(12, 8, 19, 8)
      .seg(12, 12, 20, 12)
      .seg(12, 16, 19, 16)
      .done();
}

// The base drawing has a dashed upright axis with a triangle to its left and right. Any value
// other than Axis::horizontal gets the exchanged form, where the left tip (4, 12) becomes the
// upper tip (12, 4).
vector::BezPath path_mirror(Axis a) {
  vector::BezPath across = Pen {}
      .seg(12, 3, 12, 7)
      .seg(12, 10, 12, 14)
      .seg(12, 17, 12, 21)
      .m(9.5, 7).l(4, 12).l(9.5, 17).z()
      .m(14.5, 7).l(20, 12).l(14.5, 17).z()
      .done();
  if (a == Axis::horizontal) return across;
  // Exchanging x and y turns the vertical axis into a horizontal one.
  return across.transformed(vector::Affine { { 0, 1, 1, 0, 0, 0 } });
}

}  // namespace quorvel_icons
