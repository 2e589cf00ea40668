/*
 * Holds affine transforms, rounded rectangles and Bézier paths to numbers worked out by hand.
 * Table tests run their rows through one loop, with a scoped trace naming the row, so a failure
 * points to its case. Inverses are checked by multiplying back to the identity and by sending a
 * point there and back, through a helper that compares all six coefficients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vector/geometry.hpp"

namespace vector {
namespace {

void expect_affine_near(const Affine& a, const Affine& b, double tol = 1e-9) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(a.m[i], b.m[i], tol) << "coefficient " << i;
  }
}

TEST(Affine, InverseAndDeterminantTable) {
  struct Case {
    const char* name;
    Affine a;
    double det;
  };
  // Determinants come from the first four coefficients, so translation leaves them alone:
  // "general" is 2*3 - 1*(-1) = 7, and "composed" is 1 * 1 * (4*2) = 8.
  const Case cases[] = {
    { "identity", Affine::identity(), 1 },
    { "translate", Affine::translate(3, -7), 1 },
    { "scale", Affine::scale(2, 0.5), 1 },
    { "uniform scale", Affine::scale(3), 9 },
    { "rotate", Affine::rotate(0.7), 1 },
    { "mirror", Affine::scale(-1, 1), -1 },
    { "general", Affine { { 2, 1, -1, 3, 5, 6 } }, 7 },
    { "composed", Affine::translate(10, 20) * Affine::rotate(1.2) * Affine::scale(4, 2), 8 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.a.determinant(), c.det, 1e-9);
    // Matrix products depend on order, so the inverse has to hold on both sides.
    expect_affine_near(c.a * c.a.inverse(), Affine::identity());
    expect_affine_near(c.a.inverse() * c.a, Affine::identity());
    const Point p { 1.5, -2.25 };
    const Point back = c.a.inverse().apply(c.a.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
}

TEST(Affine, SingularInverseIsZero) {
  // The determinants are 0, 1*4 - 2*2 = 0, and NaN. The NaN row matters because a plain comparison
  // with zero does not catch it.
  for (const Affine& a : { Affine::scale(0, 1), Affine { { 1, 2, 2, 4, 1, 1 } }, Affine { { NAN, 0, 0, 1, 0, 0 } } }) {
    expect_affine_near(a.inverse(), Affine { { 0, 0, 0, 0, 0, 0 } });
  }
}

TEST(Affine, MultiplyAppliesRightOperandFirstAndRotatesClockwise) {
  // (1, 1) is scaled to (2, 2), then moved to (12, 2); the other order would give (22, 2).
  const Affine t = Affine::translate(10, 0) * Affine::scale(2);
  const Point p = t.apply(Point { 1, 1 });
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 2);
  // y points down: a quarter turn takes +x to +y.
  const Point q = Affine::rotate(std::numbers::pi / 2).apply(Point { 1, 0 });
  EXPECT_NEAR(q.x, 0, 1e-12);
  EXPECT_NEAR(q.y, 1, 1e-12);
}

TEST(RoundedRect, RadiiClampingTable) {
  struct Case {
    const char* name;
    Rect rect;
    RoundedRectRadii in;
    RoundedRectRadii out;
  };
  // Radii shrink by one common factor when a side is too short for its two: 30 + 30 on a height of
  // 40 scales by 40/60 to 20, and 80 + 80 on a width of 100 scales by 100/160 to 50.
  const Case cases[] = {
    { "fits", { 0, 0, 100, 50 }, { 10, 10, 10, 10 }, { 10, 10, 10, 10 } },
    { "uniform too large for height", { 0, 0, 100, 40 }, { 30, 30, 30, 30 }, { 20, 20, 20, 20 } },
    { "one side overfull scales all", { 0, 0, 100, 100 }, { 80, 80, 0, 0 }, { 50, 50, 0, 0 } },
    { "negative and nan become zero", { 0, 0, 10, 10 }, { -3, NAN, 2, 2 }, { 0, 0, 2, 2 } },
    { "flipped rect is normalised", { 50, 40, 0, 0 }, { 30, 30, 30, 30 }, { 20, 20, 20, 20 } },
    { "empty rect", { 5, 5, 5, 5 }, { 4, 4, 4, 4 }, { 0, 0, 0, 0 } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RoundedRect rr = RoundedRect::create(c.rect, c.in);
    EXPECT_NEAR(rr.radii.top_left, c.out.top_left, 1e-9);
    EXPECT_NEAR(rr.radii.top_right, c.out.top_right, 1e-9);
    EXPECT_NEAR(rr.radii.bottom_right, c.out.bottom_right, 1e-9);
    EXPECT_NEAR(rr.radii.bottom_left, c.out.bottom_left, 1e-9);
    EXPECT_LE(rr.rect.x0, rr.rect.x1);
    EXPECT_LE(rr.rect.y0, rr.rect.y1);
  }
}

TEST(BezPath, ShapesStayWithinTheirBounds) {
  const Rect box = BezPath::from_circle({ { 10, 20 }, 5 }).control_box();
  EXPECT_NEAR(box.x0, 5, 1e-9);
  EXPECT_NEAR(box.x1, 15, 1e-9);
  EXPECT_NEAR(box.y0, 15, 1e-9);
  EXPECT_NEAR(box.y1, 25, 1e-9);
  // Two radii of 8 fit the height of 20, so nothing is clamped and the box must match exactly,
  // without a tolerance.
  const BezPath rr = BezPath::from_rounded_rect(RoundedRect::create({ 0, 0, 40, 20 }, 8));
  EXPECT_EQ(rr.control_box(), (Rect { 0, 0, 40, 20 }));
  EXPECT_EQ(rr.elements().front().verb, PathVerb::MoveTo);
  EXPECT_EQ(rr.elements().back().verb, PathVerb::ClosePath);
}

}  // namespace
}  // namespace vector
