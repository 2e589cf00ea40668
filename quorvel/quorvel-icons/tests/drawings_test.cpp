/*
 * Checks the icon drawings as geometry, comparing the elements of path(icon) with points worked
 * out by hand on the 24-unit grid. One sweep applies general limits to every icon; the other tests
 * pin circles, rotations, reflections and drawings that begin with another drawing. Many checks
 * index straight into the element list, so adding or reordering a point in a drawing moves the
 * expected positions here. Sizes are asserted before such indexing, because an ASSERT leaves the
 * test at once while an EXPECT would carry on and read past the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvel_icons/drawings.hpp"
#include "quorvel_icons/icon.hpp"

namespace quorvel_icons {
namespace {

using vector::BezPath;
using vector::PathEl;
using vector::PathVerb;
using vector::Point;

// The default tolerance suits expected values written with four decimals; callers that derive the
// value exactly pass a much smaller one, leaving room for rounding alone.
void expect_near(Point got, Point want, double tol = 1e-4) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

// The end point of an element (close has none).
Point end_of(const PathEl& e) {
  // Curves keep their control points first, so the end is index 1 for a quadratic and index 2 for
  // a cubic. The default covers moves and lines, and a close would yield a point that means
  // nothing.
  switch (e.verb) {
    case PathVerb::QuadTo: return e.p[1];
    case PathVerb::CubicTo: return e.p[2];
    default: return e.p[0];
  }
}

TEST(IconDrawings, EveryIconIsALineDrawingInsideTheGrid) {
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const Icon icon = static_cast<Icon>(i);
    const BezPath p = path(icon);
    SCOPED_TRACE(name(icon));
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.elements().front().verb, PathVerb::MoveTo);
    EXPECT_LE(p.elements().size(), 75u);
    // The control box also takes in the curves' control points, which a curve never leaves, so the
    // bounds below hold for the drawn line too.
    const vector::Rect box = p.control_box();
    EXPECT_GE(box.x0, 1.5);
    EXPECT_GE(box.y0, 1.5);
    EXPECT_LE(box.x1, 23.0);
    EXPECT_LE(box.y1, 23.0);
    EXPECT_GT(box.width() + box.height(), 10.0) << "fills a good part of the grid";
  }
}

TEST(IconDrawings, PolygonCircle) {
  const BezPath p = path_circle(12, 12, 5, 20);
  EXPECT_EQ(path(Icon::record), p);
  const auto& els = p.elements();
  // Twenty sides take one move and 20 lines. The last line returns to the start, which is why the
  // final point is compared with (17, 12) further down.
  ASSERT_EQ(els.size(), 21u);
  EXPECT_EQ(els[0].verb, PathVerb::MoveTo);
  EXPECT_EQ(els[0].p[0], (Point { 17, 12 }));
  for (std::size_t i = 1; i < els.size(); ++i) {
    EXPECT_EQ(els[i].verb, PathVerb::LineTo);
    EXPECT_NEAR(std::hypot(els[i].p[0].x - 12, els[i].p[0].y - 12), 5, 1e-12);
  }
  expect_near(els.back().p[0], { 17, 12 }, 1e-12);
  // Clockwise on screen: the second point lies below the first.
  EXPECT_GT(els[1].p[0].y, 12);
}

// True when `whole` holds each path of `parts`, element for element, in that order.
bool holds_in_order(const BezPath& whole, const std::vector<BezPath>& parts) {
  const auto& w = whole.elements();
  // Kept across parts: each search resumes just after the previous match, so parts must follow one
  // another without sharing elements, though other elements may lie between them.
  std::size_t at = 0;
  for (const BezPath& part : parts) {
    const auto& e = part.elements();
    bool found = false;
    // Written as a sum because w.size() - e.size() is unsigned and would wrap to a huge value when
    // the part is longer than what it is sought in.
    for (; at + e.size() <= w.size(); ++at) {
      if (std::equal(e.begin(), e.end(), w.begin() + static_cast<std::ptrdiff_t>(at))) {
        at += e.size();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

TEST(IconDrawings, CirclesOfTheSet) {
  struct C {
    double cx, cy, r;
    // Number of sides; a circle of n sides contributes n + 1 elements to the icon's path.
    std::uint64_t n;
  };
  struct Case {
    Icon icon;
    std::vector<C> circles;
  };
  const Case cases[] = {
    { Icon::search, { { 10.5, 10.5, 5.5, 24 } } },
    { Icon::info, { { 12, 12, 9, 32 } } },
    { Icon::error, { { 12, 12, 9, 32 } } },
    { Icon::globe, { { 12, 12, 9, 32 } } },
    { Icon::settings, { { 12, 12, 3, 16 } } },
    { Icon::more, { { 6, 12, 1.5, 12 }, { 12, 12, 1.5, 12 }, { 18, 12, 1.5, 12 } } },
    { Icon::record, { { 12, 12, 5, 20 } } },
    { Icon::camera, { { 12, 13, 3.5, 16 } } },
    { Icon::gauge, { { 12, 13, 6, 20 } } },
    { Icon::image, { { 8.5, 9.5, 1.6, 12 } } },
    { Icon::music, { { 7, 18, 2, 14 }, { 17, 16, 2, 14 } } },
    { Icon::user, { { 12, 8, 4, 24 } } },
    { Icon::clock, { { 12, 12, 8.5, 28 } } },
    { Icon::palette,
        { { 12, 12, 8.5, 28 }, { 12, 16.5, 1.8, 12 }, { 8.3, 9, 1, 10 }, { 12, 7.4, 1, 10 }, { 15.7, 9.4, 1, 10 } } },
    { Icon::key, { { 8, 8, 3.5, 18 } } },
    { Icon::scissors, { { 7.5, 18, 2.6, 20 }, { 16.5, 18, 2.6, 20 } } },
    { Icon::mask, { { 15.5, 15.5, 5, 28 } } },
    { Icon::invert, { { 12, 12, 8.5, 32 } } },
    { Icon::color_wheel, { { 12, 12, 8.5, 32 } } },
    { Icon::brightness, { { 12, 12, 4.5, 24 } } },
    { Icon::eye, { { 12, 12, 3.2, 20 } } },
  };
  for (const Case& c : cases) {
    std::vector<BezPath> parts;
    // The expected circles come from the same path_circle, so they can be matched by exact
    // equality, without a tolerance.
    for (const C& k : c.circles) parts.push_back(path_circle(k.cx, k.cy, k.r, k.n));
    EXPECT_TRUE(holds_in_order(path(c.icon), parts)) << name(c.icon);
  }
}

TEST(IconDrawings, ChevronsTurnAboutTheCentre) {
  struct Case {
    Icon icon;
    Point a, b, c;
  };
  // Each row is the one before turned 90 degrees clockwise on screen about (12, 12), which sends
  // (x, y) to (24 - y, x): (6, 14) becomes (10, 6), and then (18, 10).
  const Case cases[] = {
    { Icon::chevron_up, { 6, 14 }, { 12, 8 }, { 18, 14 } },
    { Icon::chevron_right, { 10, 6 }, { 16, 12 }, { 10, 18 } },
    { Icon::chevron_down, { 18, 10 }, { 12, 16 }, { 6, 10 } },
    { Icon::chevron_left, { 14, 18 }, { 8, 12 }, { 14, 6 } },
  };
  for (const Case& c : cases) {
    const BezPath chevron = path(c.icon);
    const auto& els = chevron.elements();
    ASSERT_EQ(els.size(), 3u);
    EXPECT_EQ(els[0].verb, PathVerb::MoveTo);
    expect_near(els[0].p[0], c.a, 1e-9);
    expect_near(els[1].p[0], c.b, 1e-9);
    expect_near(els[2].p[0], c.c, 1e-9);
  }
  EXPECT_EQ(path(Icon::chevron_up), path_chevron(0));
  EXPECT_EQ(path(Icon::chevron_right), path_chevron(90));
}

TEST(IconDrawings, PairedDrawingsAreReflections) {
  // Plain auto copies the element list. A reference would dangle, because the path it belongs to
  // is a temporary that dies at the end of the statement.
  const auto mirror = path(Icon::mirror).elements();
  const auto mirror_v = path(Icon::mirror_v).elements();
  ASSERT_EQ(mirror.size(), mirror_v.size());
  for (std::size_t i = 0; i < mirror.size(); ++i) {
    ASSERT_EQ(mirror[i].verb, mirror_v[i].verb);
    // A close carries no point, so matching verbs is all there is to compare.
    if (mirror[i].verb == PathVerb::ClosePath) continue;
    // Swapping x and y reflects the drawing in the diagonal of the grid.
    EXPECT_EQ(mirror_v[i].p[0], (Point { mirror[i].p[0].y, mirror[i].p[0].x }));
  }
  const auto cw = path(Icon::rotate_cw).elements();
  const auto ccw = path(Icon::rotate_ccw).elements();
  ASSERT_EQ(cw.size(), ccw.size());
  for (std::size_t i = 0; i < cw.size(); ++i) {
    ASSERT_EQ(cw[i].verb, ccw[i].verb);
    const int points = cw[i].verb == PathVerb::CubicTo ? 3 : 1;
    // Reflection in the vertical line x = 12, so a point at x = 5 has its partner at x = 19 with
    // the same y. For cubics the control points must mirror as well as the end.
    for (int k = 0; k < points; ++k) EXPECT_EQ(ccw[i].p[k], (Point { 24 - cw[i].p[k].x, cw[i].p[k].y }));
  }
  // The pairs differ from each other.
  EXPECT_NE(path(Icon::skip_back), path(Icon::skip_forward));
  EXPECT_NE(path(Icon::rewind), path(Icon::fast_forward));
  EXPECT_NE(path(Icon::volume), path(Icon::volume_mute));
  EXPECT_NE(path(Icon::list_prev), path(Icon::list_next));
}

TEST(IconDrawings, DrawingsBuiltOnOthers) {
  struct Case {
    Icon whole;
    Icon base;
    // The full element count of the base drawing, which the larger drawing repeats as its prefix.
    std::size_t shared;
  };
  for (const Case c : { Case { Icon::file_text, Icon::file, 9 }, Case { Icon::select_all, Icon::marquee, 20 } }) {
    const BezPath base_path = path(c.base);
    const BezPath whole_path = path(c.whole);
    const auto& base = base_path.elements();
    const auto& whole = whole_path.elements();
    ASSERT_EQ(base.size(), c.shared);
    ASSERT_GT(whole.size(), base.size());
    EXPECT_TRUE(std::equal(base.begin(), base.end(), whole.begin())) << name(c.whole);
    // What is added has to open a new subpath, otherwise it would be joined by a line to the base
    // outline.
    EXPECT_EQ(whole[c.shared].verb, PathVerb::MoveTo);
  }
}

TEST(IconDrawings, EllipseOfCircleAndArcs) {
  const BezPath ellipse = path(Icon::circle);
  EXPECT_EQ(ellipse, path_circulo());
  const auto& els = ellipse.elements();
  ASSERT_EQ(els.size(), 6u);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(els[i].verb, PathVerb::CubicTo);
  EXPECT_EQ(els[5].verb, PathVerb::ClosePath);
  const vector::Rect box = ellipse.control_box();
  // Centre (12, 12) with radii 8.5 and 6.5: 12 - 8.5 = 3.5 and 12 - 6.5 = 5.5.
  EXPECT_EQ(box, (vector::Rect { 3.5, 5.5, 20.5, 18.5 }));

  // "power": 29 arc points on radius 7 about (12, 13) open at the top, then the stem.
  const BezPath power_path = path(Icon::power);
  const auto& power = power_path.elements();
  ASSERT_EQ(power.size(), 31u);
  for (std::size_t i = 0; i < 29; ++i) {
    EXPECT_NEAR(std::hypot(power[i].p[0].x - 12, power[i].p[0].y - 13), 7, 1e-12);
    // The full circle would reach y = 6 at x = 12; points this high must keep clear of the stem.
    if (power[i].p[0].y < 9) {
      EXPECT_GT(std::abs(power[i].p[0].x - 12), 3.0);  // the gap at the top
    }
  }
  EXPECT_EQ(power[29].p[0], (Point { 12, 4 }));
  EXPECT_EQ(power[30].p[0], (Point { 12, 12 }));

  // "refresh": the arrowhead sits on the arc's last point.
  const BezPath refresh_path = path(Icon::refresh);
  const auto& refresh = refresh_path.elements();
  ASSERT_EQ(refresh.size(), 28u);
  // Elements 0 to 24 form the arc and the last three the arrowhead, whose points are given as
  // offsets from this end so that they follow the arc.
  const Point e = end_of(refresh[24]);
  expect_near(e, { 7.8805, 17.6595 });
  EXPECT_EQ(refresh[25].verb, PathVerb::MoveTo);
  expect_near(refresh[25].p[0], { e.x - 1.6, e.y - 1.9 }, 1e-12);
  EXPECT_EQ(refresh[26].p[0], e);
  expect_near(refresh[27].p[0], { e.x + 2.2, e.y - 0.7 }, 1e-12);
}

}  // namespace
}  // namespace quorvel_icons
