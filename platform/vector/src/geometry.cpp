/*
 * Affine and rectangle arithmetic, and the conversion of shapes to Bézier paths. Affine
 * coefficients run column by column: x' = m0·x + m2·y + m4 and y' = m1·x + m3·y + m5. Rounded
 * rectangles are normalised before their outline is built, while circles go through the ellipse
 * code, which maps a unit circle by an affine.
 */
#include "vector/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace vector {

Affine Affine::rotate(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return { { c, s, -s, c, 0, 0 } };
}

// A singular or non-finite matrix gives all zeros, which sends every point to the origin, so
// callers get no separate failure signal. Otherwise, scaling by 2 and then moving by (10, 0)
// inverts to a scale of 0.5 and a move of (-5, 0).
Affine Affine::inverse() const {
  const double det = determinant();
  if (det == 0 || !std::isfinite(det)) {
    return { { 0, 0, 0, 0, 0, 0 } };
  }
  const double inv = 1.0 / det;
  const auto [a, b, c, d, e, f] = m;
  return { { d * inv, -b * inv, -c * inv, a * inv, (c * f - d * e) * inv, (b * e - a * f) * inv } };
}

// The right operand applies first: translate(10, 0) * scale(2, 2) takes (1, 0) to (12, 0).
Affine operator*(const Affine& l, const Affine& r) {
  const auto& a = l.m;
  const auto& b = r.m;
  return { {
      a[0] * b[0] + a[2] * b[1],
      a[1] * b[0] + a[3] * b[1],
      a[0] * b[2] + a[2] * b[3],
      a[1] * b[2] + a[3] * b[3],
      a[0] * b[4] + a[2] * b[5] + a[4],
      a[1] * b[4] + a[3] * b[5] + a[5],
  } };
}

Rect Rect::abs() const {
  return { std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1) };
}

Rect Rect::union_with(const Rect& o) const {
  return { std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1) };
}

Rect Rect::intersect(const Rect& o) const {
  const Rect r { std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1) };
  // Disjoint inputs collapse to zero size instead of a negative one: spans 0 to 10 and 20 to 30
  // give 20 to 20.
  return { r.x0, r.y0, std::max(r.x0, r.x1), std::max(r.y0, r.y1) };
}

RoundedRect RoundedRect::create(Rect r, RoundedRectRadii radii) {
  r = r.abs();
  // Negative, NaN and infinite radii become square corners.
  auto clean = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
  radii = { clean(radii.top_left), clean(radii.top_right), clean(radii.bottom_right), clean(radii.bottom_left) };
  const double w = r.width();
  const double h = r.height();
  // One factor shrinks all four radii, keeping their proportions, until no side is shorter than
  // the two radii on it. Top radii 80 and 120 on a width of 100 give 0.5, hence 40 and 60 if no
  // other side is tighter.
  double f = 1.0;
  auto limit = [&f](double side, double sum) {
    if (sum > side) {
      f = std::min(f, side / sum);
    }
  };
  limit(w, radii.top_left + radii.top_right);
  limit(w, radii.bottom_left + radii.bottom_right);
  limit(h, radii.top_left + radii.bottom_left);
  limit(h, radii.top_right + radii.bottom_right);
  if (f < 1.0) {
    radii = { radii.top_left * f, radii.top_right * f, radii.bottom_right * f, radii.bottom_left * f };
  }
  return { r, radii };
}

BezPath BezPath::transformed(const Affine& a) const {
  BezPath out;
  out.els_ = els_;
  for (auto& el : out.els_) {
    for (auto& p : el.p) {
      p = a.apply(p);
    }
  }
  return out;
}

// Bounds the control points, so the box contains the curves but can be larger than they are. A
// path without points returns the default Rect.
Rect BezPath::control_box() const {
  bool any = false;
  Rect box;
  auto add = [&](Point p) {
    // The first point seeds the box; a union with the default one could pull in a corner that is
    // not on the path.
    if (!any) {
      box = { p.x, p.y, p.x, p.y };
      any = true;
    } else {
      box = box.union_with({ p.x, p.y, p.x, p.y });
    }
  };
  for (const auto& el : els_) {
    // Only the points the verb uses count; the remaining entries of p are not part of the path.
    const int n = el.verb == PathVerb::ClosePath ? 0 : el.verb == PathVerb::QuadTo ? 2 : el.verb == PathVerb::CubicTo ? 3 : 1;
    for (int i = 0; i < n; ++i) {
      add(el.p[i]);
    }
  }
  return box;
}

BezPath BezPath::from_rect(const Rect& r) {
  BezPath p;
  p.move_to({ r.x0, r.y0 });
  p.line_to({ r.x1, r.y0 });
  p.line_to({ r.x1, r.y1 });
  p.line_to({ r.x0, r.y1 });
  p.close_path();
  return p;
}

namespace {

// Distance of the cubic control points from the corner for a quarter circle.
constexpr double KAPPA = 0.5522847498307936;

// Each control point lies KAPPA of the way from an end towards the corner: from (1, 0) to (0, 1)
// around (1, 1) they are about (1, 0.552) and (0.552, 1).
void quarter(BezPath& p, Point from, Point corner, Point to) {
  p.curve_to(from + (corner - from) * KAPPA, to + (corner - to) * KAPPA, to);
}

}  // namespace

BezPath BezPath::from_rounded_rect(const RoundedRect& rr) {
  // The radii must fit their sides here, or the straight edges below would run backwards.
  const RoundedRect c = RoundedRect::create(rr.rect, rr.radii);
  const Rect& r = c.rect;
  const auto& k = c.radii;
  BezPath p;
  p.move_to({ r.x0 + k.top_left, r.y0 });
  p.line_to({ r.x1 - k.top_right, r.y0 });
  if (k.top_right > 0) {
    quarter(p, { r.x1 - k.top_right, r.y0 }, { r.x1, r.y0 }, { r.x1, r.y0 + k.top_right });
  }
  p.line_to({ r.x1, r.y1 - k.bottom_right });
  if (k.bottom_right > 0) {
    quarter(p, { r.x1, r.y1 - k.bottom_right }, { r.x1, r.y1 }, { r.x1 - k.bottom_right, r.y1 });
  }
  p.line_to({ r.x0 + k.bottom_left, r.y1 });
  if (k.bottom_left > 0) {
    quarter(p, { r.x0 + k.bottom_left, r.y1 }, { r.x0, r.y1 }, { r.x0, r.y1 - k.bottom_left });
  }
  p.line_to({ r.x0, r.y0 + k.top_left });
  if (k.top_left > 0) {
    quarter(p, { r.x0, r.y0 + k.top_left }, { r.x0, r.y0 }, { r.x0 + k.top_left, r.y0 });
  }
  p.close_path();
  return p;
}

BezPath BezPath::from_ellipse(const Ellipse& e) {
  // Read right to left: scale the unit circle to the radii, rotate it about the origin, then move
  // it to the centre.
  const Affine xf = Affine::translate(e.center.x, e.center.y) * Affine::rotate(e.rotation) * Affine::scale(e.radii.x, e.radii.y);
  BezPath p;
  p.move_to({ 1, 0 });
  quarter(p, { 1, 0 }, { 1, 1 }, { 0, 1 });
  quarter(p, { 0, 1 }, { -1, 1 }, { -1, 0 });
  quarter(p, { -1, 0 }, { -1, -1 }, { 0, -1 });
  quarter(p, { 0, -1 }, { 1, -1 }, { 1, 0 });
  p.close_path();
  return p.transformed(xf);
}

BezPath BezPath::from_circle(const Circle& c) {
  return from_ellipse({ c.center, { c.radius, c.radius }, 0 });
}

BezPath BezPath::from_line(const Line& l) {
  BezPath p;
  p.move_to(l.p0);
  p.line_to(l.p1);
  return p;
}

}  // namespace vector
