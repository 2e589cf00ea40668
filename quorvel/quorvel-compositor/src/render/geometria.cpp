/*
 * Turns a node's declared geometry into concrete shapes and numbers: rounded rects, transforms
 * about an origin, sticky offsets and clip outlines. A clip starts from the node's rect moved in
 * by clip_box; node_clip_shape makes a path of it, reading SVG data through parse_svg_path.
 * clip_contains tests a point against the same geometry, directly for a plain rect and through
 * path_contains for the other shapes. Nothing is kept between calls, and malformed path data gives
 * an empty optional, not a partial shape.
 */
#include "quorvel_compositor/render/geometria.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorvel_compositor::render::geometria {

vector::RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                               const std::optional<CornerRadii>& corners, double inset) {
  // An inset above half the size makes the edges cross (0 to 10 with inset 6 gives 6 and 4), hence
  // the abs.
  vector::Rect r = vector::Rect { x0 + inset, y0 + inset, x1 - inset, y1 - inset }.abs();
  // Radii shrink with the inset so that inner and outer curves keep the same centre: radius 8 with
  // inset 2 gives 6. A NaN passes through this max and is caught below.
  const auto less = [inset](double v) { return std::max(v - inset, 0.0); };
  vector::RoundedRectRadii radii = corners ? vector::RoundedRectRadii { less(corners->top_left), less(corners->top_right),
                                                                        less(corners->bottom_right), less(corners->bottom_left) }
                                           : vector::RoundedRectRadii::uniform(less(radius));
  // Capping at half the shorter side keeps neighbouring corners from overlapping: a 40 by 20 box
  // allows at most 10, which makes a pill.
  const double half = std::min(r.width(), r.height()) / 2;
  for (double* v : { &radii.top_left, &radii.top_right, &radii.bottom_right, &radii.bottom_left }) {
    if (!(*v >= 0)) *v = 0;  // NaN too
    *v = std::min(*v, half);
  }
  return vector::RoundedRect { r, radii };
}

std::optional<vector::Affine> resolve_node_transform(const std::optional<vector::Affine>& transform,
                                                     const std::optional<TranslateFraction>& translate,
                                                     const std::optional<TransformOrigin>& origin,
                                                     const Rect& rect) {
  // An origin alone moves nothing, so it does not count.
  if (!transform && !translate) return std::nullopt;
  vector::Affine base = transform.value_or(vector::Affine::identity());
  if (translate) {
    // The fraction is of the node's own size: 0.5 on a width of 200 adds 100. Added straight to
    // the translation, it is not scaled or rotated by the transform.
    base.m[4] += translate->x * rect.w;
    base.m[5] += translate->y * rect.h;
  }
  const TransformOrigin o = origin.value_or(TransformOrigin {});
  const double ox = rect.x + o.offset_x + o.fraction_x * rect.w;
  const double oy = rect.y + o.offset_y + o.fraction_y * rect.h;
  // Applied from right to left: the origin goes to zero, base acts, and the origin goes back. With
  // the origin at x 50 and a scale of 2, x 60 becomes 10, then 20, then 70.
  return vector::Affine::translate(ox, oy) * base * vector::Affine::translate(-ox, -oy);
}

ClipContainer unbounded_container() {
  // The far end is out of reach, so right and bottom offsets do not act at ordinary positions;
  // left and top still hold against 0.
  const float big = std::numeric_limits<float>::max();
  return ClipContainer { 0, 0, big, big };
}

namespace {

// One axis: the leading offset pushes the node in when it has scrolled past the start, the
// trailing one pulls it back when it reaches past the end.
double sticky_axis(const std::optional<float>& lead, const std::optional<float>& trail, double pos, double size,
                   double c_pos, double c_size) {
  double d = 0;
  if (lead) {
    // With the container at 0 and a lead of 10, a node at -30 wants 40 and ends up at 10. A node
    // already past that point is not pulled back.
    const double want = c_pos + *lead - pos;
    d = want > 0 ? want : 0;
  }
  // The trailing side acts only if the leading one moved nothing, so the leading one wins when
  // both cannot hold. In a container from 0 to 100 with a trail of 10, a node from 80 to 100 moves
  // by -10.
  if (d == 0 && trail) {
    const double c_end = c_pos + c_size - *trail;
    if (pos + size > c_end) d = c_end - (pos + size);
  }
  return d;
}

}  // namespace

vector::Vec2 sticky_offset(const Sticky& s, const Rect& node, const ClipContainer& c) {
  return { sticky_axis(s.left, s.right, node.x, node.w, c.x, c.w), sticky_axis(s.top, s.bottom, node.y, node.h, c.y, c.h) };
}

namespace {

constexpr std::size_t MAX_PATH_BYTES = 64 * 1024;
// Repeated argument groups count too: "L 1 1 2 2" is two commands.
constexpr std::size_t MAX_PATH_COMMANDS = 16 * 1024;

// A cursor over path data that treats any run of whitespace and commas as one separator. It only
// views the text, which must outlive it.
class PathReader {
 public:
  explicit PathReader(std::string_view s) : s_(s) {}

  void skip_separators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  [[nodiscard]] bool done() {
    // Skipped first, so that trailing blanks do not look like another command.
    skip_separators();
    return i_ >= s_.size();
  }
  [[nodiscard]] bool at_command() {
    skip_separators();
    // e and E are left out because they belong to a number's exponent.
    return i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])) && s_[i_] != 'e' && s_[i_] != 'E';
  }
  // Does no bounds check: call it only right after at_command returned true, which also leaves i_
  // on the letter.
  [[nodiscard]] char command() { return s_[i_++]; }
  [[nodiscard]] bool at_number() {
    skip_separators();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // A number in the path grammar; none when malformed or not finite.
  [[nodiscard]] std::optional<double> number() {
    skip_separators();
    const std::size_t start = i_;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    // Counts digits on both sides of the point, so ".5" and "5." pass but "-." does not. Numbers
    // need no separator where the grammar ends them: "1.5.5-3" reads as 1.5, .5 and -3.
    std::size_t digits = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      // Looks ahead with j, and moves i_ only when the exponent has a digit; otherwise the e stays
      // unread.
      std::size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      std::size_t exp_digits = 0;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, ++exp_digits;
      if (exp_digits > 0) i_ = j;
    }
    // strtod needs a terminated string, which a view does not promise.
    const std::string text(s_.substr(start, i_ - start));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Refuses text that strtod did not take whole and values that overflow, such as "1e999".
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  }
  // An arc flag: a single 0 or 1, which may run into the next number.
  [[nodiscard]] std::optional<bool> flag() {
    skip_separators();
    // Takes exactly one character: "0110 5" after the angle reads as flags 0 and 1, then the point
    // 10, 5.
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1';
    return std::nullopt;
  }

 private:
  std::string_view s_;
  std::size_t i_ { 0 };
};

// An elliptical arc from `p0` to `p1` as cubic segments of at most a quarter turn each.
void arc_to(vector::BezPath& path, vector::Point p0, double rx, double ry, double angle_deg, bool large, bool sweep,
            vector::Point p1) {
  // Equal end points fix no single ellipse, so nothing is drawn.
  if (p0 == p1) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.line_to(p1);
    return;
  }
  const double phi = angle_deg * std::numbers::pi / 180.0;
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
  // Half the chord, turned into the ellipse's own axes, where the equations below need no
  // rotation.
  const double x1p = cp * dx + sp * dy, y1p = -sp * dx + cp * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Above 1 the ellipse is too small to reach both points, so it grows just enough. Radius 5
  // across a chord of 20 gives lambda 4, so the radii double to 10.
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After such growth num should be 0 but may round slightly below it; the max keeps sqrt from
  // giving NaN.
  double coef = den > 0 ? std::sqrt(std::max(num / den, 0.0)) : 0;
  // Two ellipses pass through both points; the flags choose between their centres by this sign.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cp * cxp - sp * cyp + (p0.x + p1.x) / 2;
  const double cy = sp * cxp + cp * cyp + (p0.y + p1.y) / 2;
  const auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dtheta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the shorter way round, so a full turn is added or taken off when that runs against
  // the sweep flag: -90 degrees with sweep set becomes 270.
  if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // 270 degrees gives 3 segments. The small subtraction stops a quarter turn that rounds just
  // above 1 from being split in two.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  const double delta = dtheta / segments;
  // The handle length at which a cubic follows a circular arc; about 0.552 for a quarter turn.
  const double k = 4.0 / 3.0 * std::tan(delta / 4);
  // A point of the unit circle's frame (ex, ey) on the rotated, scaled ellipse.
  const auto at = [&](double ex, double ey) {
    return vector::Point { cx + rx * ex * cp - ry * ey * sp, cy + rx * ex * sp + ry * ey * cp };
  };
  double t = theta1;
  for (int s = 0; s < segments; ++s) {
    const double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t + delta), s1 = std::sin(t + delta);
    const vector::Point a = at(c0 - k * s0, s0 + k * c0);
    const vector::Point b = at(c1 + k * s1, s1 - k * c1);
    // The last segment ends exactly on p1, so rounding leaves no gap before the next command.
    const vector::Point e = s + 1 == segments ? p1 : at(c1, s1);
    path.curve_to(a, b, e);
    t += delta;
  }
}

}  // namespace

std::optional<vector::BezPath> parse_svg_path(std::string_view data, vector::Vec2 origin) {
  if (data.size() > MAX_PATH_BYTES) return std::nullopt;
  PathReader r(data);
  vector::BezPath path;
  vector::Point current { 0, 0 };
  vector::Point start { 0, 0 };
  vector::Point last_control { 0, 0 };
  char previous = 0;
  char cmd = 0;
  std::size_t commands = 0;
  bool open = false;
  // Applied only to points going into path. current, start and last_control stay in the data's own
  // coordinates; otherwise relative commands would add the origin again.
  const auto shift = [origin](vector::Point p) { return vector::Point { p.x + origin.x, p.y + origin.y }; };
  while (!r.done()) {
    // With no letter here, cmd keeps its value and the numbers are read as another group for it.
    if (r.at_command()) {
      cmd = r.command();
    } else if (cmd == 0 || cmd == 'z' || cmd == 'Z') {
      return std::nullopt;  // numbers with no command to repeat
    }
    if (++commands > MAX_PATH_COMMANDS) return std::nullopt;
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    // A relative pair counts from where the command began. Cases change current only after reading
    // their points, so all the pairs of one curve share the same base.
    const auto point = [&]() -> std::optional<vector::Point> {
      auto x = r.number();
      if (!x) return std::nullopt;
      auto y = r.number();
      if (!y) return std::nullopt;
      return rel ? vector::Point { current.x + *x, current.y + *y } : vector::Point { *x, *y };
    };
    vector::Point control = current;
    switch (up) {
      case 'M': {
        auto p = point();
        if (!p) return std::nullopt;
        path.move_to(shift(*p));
        // start is remembered for Z, which returns to it.
        current = start = *p;
        open = true;
        // Further pairs after a move are lines.
        cmd = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        // Drawing before any move is refused, here and in the other cases, through open.
        auto p = point();
        if (!p || !open) return std::nullopt;
        path.line_to(shift(*p));
        current = *p;
        break;
      }
      case 'H': case 'V': {
        auto v = r.number();
        if (!v || !open) return std::nullopt;
        // Starts from current so that the other coordinate is kept.
        vector::Point p = current;
        (up == 'H' ? p.x : p.y) = rel ? (up == 'H' ? current.x : current.y) + *v : *v;
        path.line_to(shift(p));
        current = p;
        break;
      }
      case 'C': case 'S': {
        std::optional<vector::Point> c1;
        if (up == 'C') {
          c1 = point();
        } else {
          const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
          // The last control point mirrored through current: current 10 and control 8 give 12.
          // With no cubic just before, last_control does not apply and current itself is used.
          c1 = (p == 'C' || p == 'S') ? vector::Point { 2 * current.x - last_control.x, 2 * current.y - last_control.y } : current;
        }
        auto c2 = point();
        auto p = point();
        if (!c1 || !c2 || !p || !open) return std::nullopt;
        path.curve_to(shift(*c1), shift(*c2), shift(*p));
        control = *c2;
        current = *p;
        break;
      }
      case 'Q': case 'T': {
        std::optional<vector::Point> c;
        if (up == 'Q') {
          c = point();
        } else {
          const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
          c = (p == 'Q' || p == 'T') ? vector::Point { 2 * current.x - last_control.x, 2 * current.y - last_control.y } : current;
        }
        auto p = point();
        if (!c || !p || !open) return std::nullopt;
        path.quad_to(shift(*c), shift(*p));
        // A mirrored control is stored as well, so a run of T commands goes on mirroring from one
        // to the next.
        control = *c;
        current = *p;
        break;
      }
      case 'A': {
        auto rx = r.number();
        auto ry = r.number();
        auto angle = r.number();
        auto large = r.flag();
        auto sweep = r.flag();
        auto p = point();
        if (!rx || !ry || !angle || !large || !sweep || !p || !open) return std::nullopt;
        // Built apart in unshifted coordinates, then shifted piece by piece. arc_to adds only
        // lines and cubics, so two branches are enough; equal end points add nothing.
        vector::BezPath arc;
        arc_to(arc, current, *rx, *ry, *angle, *large, *sweep, *p);
        for (const vector::PathEl& el : arc.elements()) {
          if (el.verb == vector::PathVerb::LineTo) path.line_to(shift(el.p[0]));
          else path.curve_to(shift(el.p[0]), shift(el.p[1]), shift(el.p[2]));
        }
        current = *p;
        break;
      }
      case 'Z': {
        if (!open) return std::nullopt;
        path.close_path();
        // Relative commands after a close count from the start of the subpath.
        current = start;
        break;
      }
      default:
        return std::nullopt;
    }
    last_control = control;
    previous = cmd;
  }
  // Empty data gives an empty path, which is not the same as the empty optional of a malformed
  // one.
  return path;
}

namespace {

// The reference box of a node's clip: the node moved in by `clip_box`.
vector::Rect reference_box(const RareProps& rare, const Rect& node) {
  double bx = node.x, by = node.y, bw = node.w, bh = node.h;
  if (rare.clip_box) {
    const Insets& i = *rare.clip_box;
    bx += i.left;
    by += i.top;
    // Insets wider than the node leave a zero width, not a negative one: width 100 with 20 and 90
    // gives 0.
    bw = std::max(0.0, bw - i.left - i.right);
    bh = std::max(0.0, bh - i.top - i.bottom);
  }
  return { bx, by, bx + bw, by + bh };
}

// Must name the same shapes that node_clip_shape branches on; one left out here would be tested as
// a rect by clip_contains.
bool plain_clip(const RareProps& rare) { return !rare.clip_path && !rare.clip_polygon && !rare.clip_ellipse; }

// The plain clip: the reference box moved in by `clip_inset`.
vector::Rect plain_clip_rect(const RareProps& rare, const vector::Rect& box) {
  double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  if (rare.clip_inset) {
    x0 += rare.clip_inset->left;
    y0 += rare.clip_inset->top;
    x1 -= rare.clip_inset->right;
    y1 -= rare.clip_inset->bottom;
  }
  // Insets that cross collapse the rect onto its left or top edge, so it is empty and not
  // inverted.
  return { x0, y0, std::max(x0, x1), std::max(y0, y1) };
}

}  // namespace

std::optional<bool> clip_contains(const RareProps& rare, const Rect& node, vector::Point p) {
  if (plain_clip(rare)) return plain_clip_rect(rare, reference_box(rare, node)).contains(p);
  const std::optional<ClipShape> shape = node_clip_shape(rare, node);
  // Passed on as no answer, so the caller can tell unreadable path data from a point outside.
  if (!shape) return std::nullopt;
  return path_contains(shape->path, shape->rule, p);
}

std::optional<ClipShape> node_clip_shape(const RareProps& rare, const Rect& node) {
  const vector::Rect box = reference_box(rare, node);
  const double bx = box.x0, by = box.y0, bw = box.width(), bh = box.height();
  ClipShape out;
  // The first one present wins: path, then polygon, then ellipse, then the plain rect. clip_inset
  // is used only by the last.
  if (rare.clip_path) {
    // Path coordinates count from the box's corner and are not scaled to its size.
    auto path = parse_svg_path(rare.clip_path->data, { bx, by });
    if (!path) return std::nullopt;
    out.path = std::move(*path);
    out.rule = rare.clip_path->rule;
    return out;
  }
  if (rare.clip_polygon) {
    bool first = true;
    for (const ClipPoint& p : rare.clip_polygon->points) {
      // Pixels and percentages add up: in a box at x 10 with width 200, 5 px and 50 percent give
      // 115.
      const vector::Point v { bx + p.x_px + p.x_pct / 100.0 * bw, by + p.y_px + p.y_pct / 100.0 * bh };
      if (first) out.path.move_to(v);
      else out.path.line_to(v);
      first = false;
    }
    // With no points there was no move, so there is nothing to close and the path stays empty.
    if (!first) out.path.close_path();
    out.rule = rare.clip_polygon->rule;
    return out;
  }
  if (rare.clip_ellipse) {
    const ClipEllipse& e = *rare.clip_ellipse;
    const double cx = bx + e.center_x.px + e.center_x.pct / 100.0 * bw;
    const double cy = by + e.center_y.px + e.center_y.pct / 100.0 * bh;
    // Signed distances: one turns negative when the centre lies outside the box, hence the abs
    // calls below.
    const double left = cx - bx, right = bx + bw - cx, top = cy - by, bottom = by + bh - cy;
    const auto radius = [&](const ClipRadius& r, bool horizontal) -> double {
      if (const ClipRadiusLength* len = std::get_if<ClipRadiusLength>(&r)) {
        // The diagonal is divided by the square root of 2, so that for a square it equals the
        // side; a 30 by 40 box gives about 35.4.
        return len->px + len->pct_w / 100.0 * bw + len->pct_h / 100.0 * bh +
               len->pct_diagonal / 100.0 * (std::sqrt(bw * bw + bh * bh) / std::numbers::sqrt2);
      }
      // The first two keywords look only at the sides of their own axis, the other two at all
      // four. In a 100 by 40 box with a centred ellipse, ClosestSide gives 50 and 20,
      // ClosestSideBothAxes 20 for both.
      const double a = horizontal ? left : top, b = horizontal ? right : bottom;
      const double sides[] = { std::abs(left), std::abs(right), std::abs(top), std::abs(bottom) };
      switch (std::get<ClipRadiusKeyword>(r)) {
        case ClipRadiusKeyword::ClosestSide: return std::min(std::abs(a), std::abs(b));
        case ClipRadiusKeyword::FarthestSide: return std::max(std::abs(a), std::abs(b));
        case ClipRadiusKeyword::ClosestSideBothAxes: return *std::min_element(std::begin(sides), std::end(sides));
        case ClipRadiusKeyword::FarthestSideBothAxes: return *std::max_element(std::begin(sides), std::end(sides));
      }
      return 0;
    };
    out.path = vector::BezPath::from_ellipse(vector::Ellipse { { cx, cy }, { radius(e.radius_x, true), radius(e.radius_y, false) }, 0 });
    return out;
  }
  out.path = vector::BezPath::from_rect(plain_clip_rect(rare, box));
  return out;
}

namespace {

// The signed crossings of a segment with the ray from `p` towards +x.
int crossing(vector::Point a, vector::Point b, vector::Point p) {
  // One end is inclusive and the other strict, so a vertex level with p is not counted twice and
  // horizontal segments count for nothing. The product's sign tells whether the crossing lies
  // right of p: from (10, 0) to (10, 10) with p at (5, 5) it is 50, so 1.
  if (a.y <= p.y) {
    if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) return 1;
  } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
    return -1;
  }
  return 0;
}

}  // namespace

bool path_contains(const vector::BezPath& path, vector::FillRule rule, vector::Point p) {
  // Curves are tested as 32 chords, so the answer very close to a curved edge is approximate.
  constexpr int STEPS = 32;
  int winding = 0;
  vector::Point start { 0, 0 };
  vector::Point current { 0, 0 };
  const auto line = [&](vector::Point to) {
    winding += crossing(current, to, p);
    current = to;
  };
  for (const vector::PathEl& el : path.elements()) {
    switch (el.verb) {
      case vector::PathVerb::MoveTo:
        line(start);  // every subpath is filled as closed
        start = current = el.p[0];
        break;
      case vector::PathVerb::LineTo: line(el.p[0]); break;
      case vector::PathVerb::QuadTo: {
        // Copied because line moves current at each step, while the formula needs the curve's
        // first point throughout.
        const vector::Point a = current;
        for (int k = 1; k <= STEPS; ++k) {
          const double t = double(k) / STEPS, u = 1 - t;
          line({ u * u * a.x + 2 * u * t * el.p[0].x + t * t * el.p[1].x, u * u * a.y + 2 * u * t * el.p[0].y + t * t * el.p[1].y });
        }
        break;
      }
      case vector::PathVerb::CubicTo: {
        const vector::Point a = current;
        for (int k = 1; k <= STEPS; ++k) {
          const double t = double(k) / STEPS, u = 1 - t;
          const double c0 = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, c3 = t * t * t;
          line({ c0 * a.x + c1 * el.p[0].x + c2 * el.p[1].x + c3 * el.p[2].x,
                 c0 * a.y + c1 * el.p[0].y + c2 * el.p[1].y + c3 * el.p[2].y });
        }
        break;
      }
      case vector::PathVerb::ClosePath: line(start); break;
    }
  }
  // Closes the last subpath; after a ClosePath this segment has no length and adds nothing.
  line(start);
  // The signed sum has the same parity as the number of crossings. Inside two nested squares drawn
  // the same way it is 2: outside by EvenOdd, inside by the other rule.
  return rule == vector::FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
}

}  // namespace quorvel_compositor::render::geometria
