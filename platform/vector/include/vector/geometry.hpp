#pragma once
// 2D geometry of the vector layer: points, affine transforms, rectangles, rounded rectangles,
// circles, ellipses and Bézier paths. Plain values, double precision; y points down.

#include <array>
#include <cstdint>
#include <vector>

namespace vector {

struct Vec2 {
  double x { 0 };
  double y { 0 };
  friend bool operator==(const Vec2&, const Vec2&) = default;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return { a.x + b.x, a.y + b.y }; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return { a.x - b.x, a.y - b.y }; }
  friend Vec2 operator*(Vec2 a, double s) { return { a.x * s, a.y * s }; }
};

struct Point {
  double x { 0 };
  double y { 0 };
  friend bool operator==(const Point&, const Point&) = default;
  friend Point operator+(Point p, Vec2 v) { return { p.x + v.x, p.y + v.y }; }
  friend Point operator-(Point p, Vec2 v) { return { p.x - v.x, p.y - v.y }; }
  friend Vec2 operator-(Point a, Point b) { return { a.x - b.x, a.y - b.y }; }
};

// x' = a·x + c·y + e, y' = b·x + d·y + f, stored as { a, b, c, d, e, f }.
struct Affine {
  std::array<double, 6> m { 1, 0, 0, 1, 0, 0 };

  static constexpr Affine identity() { return {}; }
  static Affine translate(Vec2 v) { return { { 1, 0, 0, 1, v.x, v.y } }; }
  static Affine translate(double x, double y) { return translate(Vec2 { x, y }); }
  static Affine scale(double s) { return { { s, 0, 0, s, 0, 0 } }; }
  static Affine scale(double sx, double sy) { return { { sx, 0, 0, sy, 0, 0 } }; }
  // Clockwise on screen for a positive angle (y down), in radians.
  static Affine rotate(double radians);

  [[nodiscard]] double determinant() const { return m[0] * m[3] - m[1] * m[2]; }
  // The inverse; a singular transform (determinant 0 or not finite) gives all zeros.
  [[nodiscard]] Affine inverse() const;
  [[nodiscard]] Point apply(Point p) const { return { m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5] }; }
  [[nodiscard]] Vec2 apply(Vec2 v) const { return { m[0] * v.x + m[2] * v.y, m[1] * v.x + m[3] * v.y }; }
  // this ∘ other: apply `other` first, then this.
  friend Affine operator*(const Affine& l, const Affine& r);
  friend bool operator==(const Affine&, const Affine&) = default;
  [[nodiscard]] Affine then_translate(Vec2 v) const { return translate(v) * *this; }
  [[nodiscard]] Affine pre_translate(Vec2 v) const { return *this * translate(v); }
};

struct Rect {
  double x0 { 0 };
  double y0 { 0 };
  double x1 { 0 };
  double y1 { 0 };

  static Rect from_origin_size(Point origin, Vec2 size) { return { origin.x, origin.y, origin.x + size.x, origin.y + size.y }; }
  [[nodiscard]] double width() const { return x1 - x0; }
  [[nodiscard]] double height() const { return y1 - y0; }
  // Min ≤ max on both axes.
  [[nodiscard]] Rect abs() const;
  [[nodiscard]] Rect inset(double d) const { return { x0 + d, y0 + d, x1 - d, y1 - d }; }
  [[nodiscard]] Rect union_with(const Rect& o) const;
  [[nodiscard]] Rect intersect(const Rect& o) const;
  [[nodiscard]] bool is_empty() const { return !(x1 > x0 && y1 > y0); }
  [[nodiscard]] bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
  [[nodiscard]] Point center() const { return { (x0 + x1) / 2, (y0 + y1) / 2 }; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Corner radii, clockwise from the top-left corner.
struct RoundedRectRadii {
  double top_left { 0 };
  double top_right { 0 };
  double bottom_right { 0 };
  double bottom_left { 0 };
  static RoundedRectRadii uniform(double r) { return { r, r, r, r }; }
  friend bool operator==(const RoundedRectRadii&, const RoundedRectRadii&) = default;
};

// A rectangle with four corner radii. `create` normalises the rectangle and clamps the radii:
// negative or non-finite ones become 0, and when two radii on one side add up to more than the
// side, all four are scaled down by the same factor so the corners just meet.
struct RoundedRect {
  Rect rect {};
  RoundedRectRadii radii {};
  static RoundedRect create(Rect r, RoundedRectRadii radii);
  static RoundedRect create(Rect r, double radius) { return create(r, RoundedRectRadii::uniform(radius)); }
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

struct Circle {
  Point center {};
  double radius { 0 };
};

struct Ellipse {
  Point center {};
  Vec2 radii {};
  double rotation { 0 };  // radians
};

struct Line {
  Point p0 {};
  Point p1 {};
};

enum class PathVerb : std::uint8_t { MoveTo, LineTo, QuadTo, CubicTo, ClosePath };

struct PathEl {
  PathVerb verb { PathVerb::MoveTo };
  std::array<Point, 3> p {};  // MoveTo/LineTo use p[0]; QuadTo p[0..1]; CubicTo p[0..2]
  friend bool operator==(const PathEl&, const PathEl&) = default;
};

// A Bézier path: subpaths begun by move_to; a drawing element before any move_to starts at the
// origin.
class BezPath {
public:
  void move_to(Point p) { els_.push_back({ PathVerb::MoveTo, { p } }); }
  void line_to(Point p) { els_.push_back({ PathVerb::LineTo, { p } }); }
  void quad_to(Point c, Point p) { els_.push_back({ PathVerb::QuadTo, { c, p } }); }
  void curve_to(Point c1, Point c2, Point p) { els_.push_back({ PathVerb::CubicTo, { c1, c2, p } }); }
  void close_path() { els_.push_back({ PathVerb::ClosePath, {} }); }
  void clear() { els_.clear(); }
  // Room for this many elements, so a path of known length is built with one allocation.
  void reserve(std::size_t elements) { els_.reserve(elements); }
  void append(const BezPath& other) { els_.insert(els_.end(), other.els_.begin(), other.els_.end()); }
  [[nodiscard]] const std::vector<PathEl>& elements() const { return els_; }
  [[nodiscard]] bool empty() const { return els_.empty(); }
  [[nodiscard]] BezPath transformed(const Affine& a) const;
  // The bounding box of all points, control points included; empty path gives a zero rect.
  [[nodiscard]] Rect control_box() const;
  friend bool operator==(const BezPath&, const BezPath&) = default;

  static BezPath from_rect(const Rect& r);
  static BezPath from_rounded_rect(const RoundedRect& r);
  static BezPath from_circle(const Circle& c);
  static BezPath from_ellipse(const Ellipse& e);
  static BezPath from_line(const Line& l);

private:
  std::vector<PathEl> els_;
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

enum class Join : std::uint8_t { Bevel, Miter, Round };
enum class Cap : std::uint8_t { Butt, Square, Round };

struct Stroke {
  double width { 1 };
  Join join { Join::Round };
  double miter_limit { 4 };
  Cap start_cap { Cap::Round };
  Cap end_cap { Cap::Round };
  std::vector<double> dash_pattern {};  // on/off lengths; empty means solid
  double dash_offset { 0 };
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

}  // namespace vector
