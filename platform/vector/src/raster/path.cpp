/*
 * Replays decoded segments into a Cairo context and measures them without one. Both uses take a
 * segment's points from the front of its array, as many as its tag calls for, and map them before
 * use. The replay keeps its own copy of the current point, since raising a quadratic to a cubic
 * needs the point where it starts. The rectangle test works on mapped, rounded corners and gives
 * up at the first mismatch.
 */
#include "raster/path.hpp"

#include <algorithm>
#include <cmath>

namespace vector::raster {

// The six terms are already in Cairo's order: xx, yx, xy, yy, x0, y0.
cairo_matrix_t to_cairo(const Affine& a) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, a.m[0], a.m[1], a.m[2], a.m[3], a.m[4], a.m[5]);
  return m;
}

int point_count(PathTag t) {
  switch (t) {
  case PathTag::MoveTo:
  case PathTag::LineTo: return 1;
  case PathTag::QuadTo: return 2;
  case PathTag::CubicTo: return 3;
  default: return 0;
  }
}

bool emit_path(cairo_t* cr, const std::vector<Seg>& segs, const Affine& pre) {
  cairo_new_path(cr);
  return append_path(cr, segs, pre);
}

// On failure the context's whole path is dropped, including what it held before the call.
bool append_path(cairo_t* cr, const std::vector<Seg>& segs, const Affine& pre) {
  const bool identity = pre == Affine::identity();
  Point last { 0, 0 };
  bool has_current = false;
  for (const Seg& s : segs) {
    Point q[3];
    const int n = point_count(s.tag);
    for (int i = 0; i < n; ++i) {
      q[i] = { s.p[2 * i], s.p[2 * i + 1] };
      if (!identity) {
        q[i] = pre.apply(q[i]);
      }
      if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) {
        cairo_new_path(cr);
        return false;
      }
    }
    // A drawing segment with no MoveTo before it in this list starts at the origin.
    if (!has_current && s.tag != PathTag::MoveTo && s.tag != PathTag::Close) {
      cairo_move_to(cr, 0, 0);
      last = { 0, 0 };
      has_current = true;
    }
    switch (s.tag) {
    case PathTag::MoveTo:
      cairo_move_to(cr, q[0].x, q[0].y);
      has_current = true;
      last = q[0];
      break;
    case PathTag::LineTo:
      cairo_line_to(cr, q[0].x, q[0].y);
      last = q[0];
      break;
    case PathTag::QuadTo: {
      // Degree elevation: each cubic control lies two thirds of the way from an end to the
      // quadratic's control. From (0, 0) by (3, 3) to (6, 0), they are (2, 2) and (4, 2).
      const Point c1 = last + (q[0] - last) * (2.0 / 3.0);
      const Point c2 = q[1] + (q[0] - q[1]) * (2.0 / 3.0);
      cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, q[1].x, q[1].y);
      last = q[1];
      break;
    }
    case PathTag::CubicTo:
      cairo_curve_to(cr, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y);
      last = q[2];
      break;
    case PathTag::Close:
      if (has_current) {
        cairo_close_path(cr);
        double x = 0, y = 0;
        // Closing moves Cairo's point back to the subpath's start, where a QuadTo coming next must
        // begin.
        cairo_get_current_point(cr, &x, &y);
        last = { x, y };
      }
      break;
    default: break;
    }
  }
  return true;
}

Rect segs_bounds(const std::vector<Seg>& segs, const Affine& xf) {
  bool any = false;
  Rect box;
  for (const Seg& s : segs) {
    const int n = point_count(s.tag);
    for (int i = 0; i < n; ++i) {
      const Point p = xf.apply(Point { s.p[2 * i], s.p[2 * i + 1] });
      // Rect::union_with with the point, spelled out so that it inlines: every draw of every
      // frame comes through here, some more than once.
      box = any ? Rect { std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y) }
                : Rect { p.x, p.y, p.x, p.y };
      // Until a first point is seen the box is the default one, which must not be merged in;
      // without points it is returned as is.
      any = true;
    }
  }
  return box;
}

std::optional<Rect> pixel_rect(const std::vector<Seg>& segs, const Affine& xf) {
  // Any turn or skew is refused, even a quarter turn that would keep the sides on the axes.
  if (xf.m[1] != 0 || xf.m[2] != 0) return std::nullopt;
  // MoveTo and three LineTos, then optionally a LineTo back to the start and a Close.
  std::size_t n = segs.size();
  if (n > 0 && segs[n - 1].tag == PathTag::Close) --n;
  if (n != 4 && n != 5) return std::nullopt;
  if (segs[0].tag != PathTag::MoveTo) return std::nullopt;
  Point q[5];
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && segs[i].tag != PathTag::LineTo) return std::nullopt;
    q[i] = xf.apply(Point { segs[i].p[0], segs[i].p[1] });
    const double rx = std::round(q[i].x), ry = std::round(q[i].y);
    // Written as a negation so that NaN fails too. A corner at 10.0004 becomes 10, one at 10.002
    // is refused.
    if (!(std::abs(q[i].x - rx) < 1e-3 && std::abs(q[i].y - ry) < 1e-3)) return std::nullopt;
    q[i] = { rx, ry };
  }
  if (n == 5 && (q[4].x != q[0].x || q[4].y != q[0].y)) return std::nullopt;
  // Each side runs along one axis, alternating, which makes the four points a rectangle.
  const bool first_horizontal = q[0].y == q[1].y;
  // For (0, 0), (4, 0), (4, 3), (0, 3), sides 0 and 2 must keep y, sides 1 and 3 x; the modulo
  // checks the closing side as well.
  for (std::size_t i = 0; i < 4; ++i) {
    const Point a = q[i], b = q[(i + 1) % 4];
    const bool horizontal = (i % 2 == 0) == first_horizontal;
    if (horizontal ? a.y != b.y : a.x != b.x) return std::nullopt;
  }
  // Points 0 and 2 are opposite corners, so min and max serve either winding and any starting
  // corner.
  const Rect r { std::min(q[0].x, q[2].x), std::min(q[0].y, q[2].y), std::max(q[0].x, q[2].x), std::max(q[0].y, q[2].y) };
  if (r.is_empty()) return std::nullopt;
  return r;
}

}  // namespace vector::raster
