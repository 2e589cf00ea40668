// Seeded random view trees for the tests that hold two ways of computing one answer against
// each other (cache against direct painting, hit testing against painted pixels, incremental
// against fresh mounting).
//
// A tree is generated as a description (`NodeDesc`), which `build` turns into a view as often
// as needed and `edit` changes between frames; `describe` prints it for failure messages, so
// a failing tree can be rebuilt as a fixture. Every rectangle is in whole pixels, so painting
// a recorded scene at a moved place gives exactly the pixels of painting it there.
#pragma once

#include "quorvel_compositor/view.hpp"

#include "test_msg.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace random_trees {

namespace qc = quorvel_compositor;
using View = qc::View<test_msg::Msg>;

enum class Clip : int { None, Rect, Inset, Box, Ellipse, EllipseLengths, EllipseKeywords, Polygon, Path, BadPath };
enum class Transform : int { None, Translate, Scale, Rotate, Fraction, Degenerate };
enum class Fill : int { None, Solid, UnitGradient, SurfaceGradient };

struct NodeDesc {
  bool flow { false };  // placed by its parent's column or row instead of at (x, y)
  int x { 0 }, y { 0 }, w { 10 }, h { 10 };
  bool row { false };  // how its flowing children are laid out
  int gap { 0 };
  int grow { 0 };
  Fill fill { Fill::None };
  int color { 0 };
  int radius { 0 };
  bool shadow { false };
  bool border { false };
  Clip clip { Clip::None };
  int clip_a { 0 }, clip_b { 0 };  // the clip shape's free numbers
  Transform transform { Transform::None };
  int angle { 0 };  // degrees, for rotations
  std::optional<float> alpha {};
  bool blend { false };
  bool mask { false };
  bool over { false };
  int sticky { 0 };  // 0 none, 1 top 0, 2 bottom 0
  std::uint64_t boundary { 0 };
  std::uint64_t memo { 0 };  // its children are the memo's built subtree
  int click { 0 };           // the message id of a clickable node
  std::string text {};
  std::vector<NodeDesc> children {};
};

inline vector::Color palette(int i) {
  static const vector::Color colors[] = { { 1, 0, 0, 1 },       { 0, 0.5f, 0, 1 }, { 0, 0, 1, 1 },     { 1, 0.75f, 0, 1 },
                                          { 0.5f, 0, 0.5f, 1 }, { 0, 0.5f, 0.5f, 1 }, { 0.25f, 0.25f, 0.25f, 1 } };
  return colors[static_cast<std::size_t>(i) % std::size(colors)];
}

// A mask image of 8 × 8 pixels: white on the left half, black on the right.
inline const vector::ImageBrush& half_mask() {
  static const vector::ImageBrush brush = [] {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t v = x < 4 ? 255 : 0;
        px.insert(px.end(), { v, v, v, 255 });
      }
    }
    vector::ImageBrush b;
    b.image = std::make_shared<const vector::ImageData>(vector::ImageData {
      std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), vector::ImageFormat::Rgba8,
      vector::AlphaType::Straight, 8, 8, 4242 });
    return b;
  }();
  return brush;
}

inline std::string describe(const NodeDesc& d, int depth = 0) {
  std::string s = fmt::format("{:{}}{}{} {},{} {}x{}", "", depth * 2, d.flow ? "flow" : "at", d.row ? " row" : "", d.x, d.y,
                              d.w, d.h);
  if (d.gap) s += fmt::format(" gap {}", d.gap);
  if (d.grow) s += fmt::format(" grow {}", d.grow);
  if (d.fill != Fill::None) s += fmt::format(" fill {} colour {}", int(d.fill), d.color);
  if (d.radius) s += fmt::format(" radius {}", d.radius);
  if (d.shadow) s += " shadow";
  if (d.border) s += " border";
  if (d.clip != Clip::None) s += fmt::format(" clip {} ({}, {})", int(d.clip), d.clip_a, d.clip_b);
  if (d.transform != Transform::None) s += fmt::format(" transform {} angle {}", int(d.transform), d.angle);
  if (d.alpha) s += fmt::format(" alpha {}", *d.alpha);
  if (d.blend) s += " blend";
  if (d.mask) s += " mask";
  if (d.over) s += " over";
  if (d.sticky) s += fmt::format(" sticky {}", d.sticky);
  if (d.boundary) s += fmt::format(" boundary {}", d.boundary);
  if (d.memo) s += fmt::format(" memo {}", d.memo);
  if (d.click) s += fmt::format(" click {}", d.click);
  if (!d.text.empty()) s += fmt::format(" text \"{}\"", d.text);
  s += "\n";
  for (const NodeDesc& c : d.children) s += describe(c, depth + 1);
  return s;
}

inline View build(const NodeDesc& d);

inline std::vector<View> build_children(const std::vector<NodeDesc>& children) {
  std::vector<View> out;
  out.reserve(children.size());
  for (const NodeDesc& c : children) out.push_back(build(c));
  return out;
}

inline View build(const NodeDesc& d) {
  View v = d.flow ? View {}.width(qc::px(float(d.w))).height(qc::px(float(d.h)))
                  : View {}.absolute(float(d.x), float(d.y)).width(qc::px(float(d.w))).height(qc::px(float(d.h)));
  v = d.row ? std::move(v).row() : std::move(v).column();
  if (d.gap) v = std::move(v).gap(float(d.gap));
  if (d.grow) v = std::move(v).grow(float(d.grow));
  switch (d.fill) {
    case Fill::None: break;
    case Fill::Solid: v = std::move(v).background(palette(d.color)); break;
    case Fill::UnitGradient:
      v = std::move(v).fill_gradient(vector::Gradient::linear({ 0, 0 }, { 1, 1 }, { { 0, palette(d.color) }, { 1, palette(d.color + 1) } }));
      break;
    case Fill::SurfaceGradient:
      v = std::move(v).fill_gradient_superficie(
          vector::Gradient::linear({ 0, 0 }, { 96, 0 }, { { 0, palette(d.color) }, { 1, palette(d.color + 2) } }));
      break;
  }
  if (d.radius) v = std::move(v).radius(d.radius);
  if (d.shadow) v = std::move(v).shadow({ { 0, 0, 0, 0.5f }, 2, 2, 3, 1 });
  if (d.border) v = std::move(v).border(2, palette(d.color + 3));
  if (d.clip != Clip::None) {
    v = std::move(v).clip(true);
    const float a = float(d.clip_a), b = float(d.clip_b);
    switch (d.clip) {
      case Clip::None:
      case Clip::Rect: break;
      case Clip::Inset: v = std::move(v).clip_inset({ a, b, a / 2, b / 2 }); break;
      case Clip::Box: v = std::move(v).clip_box({ b, a, 0, a }); break;
      case Clip::Ellipse: v = std::move(v).clip_ellipse({}); break;
      case Clip::EllipseLengths:
        v = std::move(v).clip_ellipse({ { a, 30 }, { 0, 60 }, qc::ClipRadiusLength { b, 20, 10, 0 }, qc::ClipRadiusLength { 2, 0, 0, 40 } });
        break;
      case Clip::EllipseKeywords: {
        const auto k = static_cast<qc::ClipRadiusKeyword>(d.clip_a % 4);
        const auto l = static_cast<qc::ClipRadiusKeyword>(d.clip_b % 4);
        v = std::move(v).clip_ellipse({ { 0, 35 }, { 0, 55 }, k, l });
        break;
      }
      case Clip::Polygon:
        v = std::move(v).clip_polygon({ { { 0, 0, 0, 0 }, { a, 100, 0, 0 }, { 0, 100, b, 100 }, { 0, 0, 0, 120 } },
                                        (d.clip_a & 1) ? vector::FillRule::EvenOdd : vector::FillRule::NonZero });
        break;
      case Clip::Path:
        v = std::move(v).clip_path({ fmt::format("M{} 0 L{} {} Q 0 {} {} {} Z", d.clip_a, d.w + d.clip_b, d.h / 2, d.h * 2,
                                                 d.clip_b, d.h) });
        break;
      case Clip::BadPath: v = std::move(v).clip_path({ "M0 0 L 5" }); break;
    }
  }
  switch (d.transform) {
    case Transform::None: break;
    case Transform::Translate: v = std::move(v).transform(vector::Affine::translate(d.angle % 17 - 8, d.angle % 11 - 5)); break;
    case Transform::Scale: v = std::move(v).transform(vector::Affine::scale(d.angle % 2 ? 2.0 : 0.5)); break;
    case Transform::Rotate: v = std::move(v).transform(vector::Affine::rotate(d.angle * std::numbers::pi / 180)); break;
    case Transform::Fraction: v = std::move(v).translate_fraction(0.25, -0.5); break;
    case Transform::Degenerate: v = std::move(v).transform(vector::Affine::scale(0, 1)); break;
  }
  if (d.alpha) v = std::move(v).alpha(*d.alpha);
  if (d.blend) v = std::move(v).blend({ 3, 2 });  // source-over, multiply
  if (d.mask) v = std::move(v).mask(half_mask());
  if (d.over) v = std::move(v).over(true);
  if (d.sticky == 1) v = std::move(v).sticky({ .top = 0 });
  if (d.sticky == 2) v = std::move(v).sticky({ .bottom = 0 });
  if (d.boundary) v = std::move(v).repaint_boundary(d.boundary);
  if (d.click) v = std::move(v).on_click(test_msg::Tap { d.click });
  if (!d.text.empty()) v = std::move(v).text(d.text, 11, palette(d.color + 1));
  if (d.memo) {
    // The memo root takes the node's style; the built view fills it.
    auto children = std::make_shared<const std::vector<NodeDesc>>(d.children);
    // Everything the built subtree depends on: its views, and the node's own style, which the
    // memo root takes.
    const std::uint64_t deps = std::hash<std::string> {}(describe(d));
    auto builder = std::make_shared<const std::function<View()>>([children, row = d.row] {
      View inner = View {}.width(qc::pct(100)).height(qc::pct(100));
      inner = row ? std::move(inner).row() : std::move(inner).column();
      return std::move(inner).children(build_children(*children));
    });
    return std::move(v).memo({ std::move(builder), d.memo, deps });
  }
  return std::move(v).children(build_children(d.children));
}

// Draws the random choices of one tree.
class Generator {
 public:
  struct Options {
    int max_nodes { 24 };
    int max_depth { 4 };
    int side { 96 };     // the window's width and height
    bool text { false };  // text leaves (slower to paint)
    bool flow { false };  // flowing children as well as placed ones
    bool styles { false };  // edits of layout settings alone as well (direction, gap, grow, flow)
  };

  Generator(std::uint64_t seed, Options options) : rng_(seed), o_(options) {}

  NodeDesc tree() {
    NodeDesc root;
    root.flow = true;
    root.w = root.h = o_.side;
    root.fill = Fill::Solid;
    root.color = 6;
    nodes_ = 1;
    fill_children(root, 1);
    return root;
  }

  // One change of the kind frames bring: a boundary (or any node) moves, resizes or changes
  // content; structural changes too when `structure` is set.
  void edit(NodeDesc& root, bool structure) {
    std::vector<NodeDesc*> all;
    collect(root, all);
    std::vector<NodeDesc*> boundaries;
    for (NodeDesc* n : all) {
      if (n->boundary) boundaries.push_back(n);
    }
    NodeDesc& n = !boundaries.empty() && chance(0.6) ? *pick(boundaries) : *all[std::size_t(below(int(all.size())))];
    const int kinds = structure ? 8 : 5;
    const int kind = below(o_.styles ? kinds + 4 : kinds);
    if (kind >= kinds) {
      // A change of layout alone: the same shape, another style.
      switch (kind - kinds) {
        case 0: n.row = !n.row; break;
        case 1: n.gap = below(6); break;
        case 2: n.grow = below(3); break;
        case 3: n.flow = !n.flow; break;
      }
    }
    switch (kind) {
      case 0: n.x += below(21) - 10; n.y += below(21) - 10; break;
      case 1: n.w = std::max(1, n.w + below(13) - 6); n.h = std::max(1, n.h + below(13) - 6); break;
      case 2: n.color = below(7); if (n.fill == Fill::None) n.fill = Fill::Solid; break;
      case 3: {
        // Something inside changes.
        std::vector<NodeDesc*> inside;
        collect(n, inside);
        NodeDesc& m = *pick(inside);
        m.color = below(7);
        m.fill = static_cast<Fill>(below(4));
        break;
      }
      case 4: n.clip = static_cast<Clip>(below(10)); n.clip_a = below(12); n.clip_b = below(12); break;
      case 5:
        if (nodes_ < o_.max_nodes + 8) n.children.push_back(leaf());
        break;
      case 6:
        if (!n.children.empty()) n.children.erase(n.children.begin() + below(int(n.children.size())));
        break;
      case 7: n.text = n.text.empty() ? words() : std::string {}; break;
    }
    if (&n == &root) {
      root.flow = true;
      root.w = root.h = o_.side;
      root.over = false;
    }
  }

  [[nodiscard]] int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  [[nodiscard]] bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

 private:
  template <class T>
  T* pick(std::vector<T*>& v) { return v[std::size_t(below(int(v.size())))]; }

  static void collect(NodeDesc& n, std::vector<NodeDesc*>& out) {
    out.push_back(&n);
    for (NodeDesc& c : n.children) collect(c, out);
  }

  std::string words() {
    static const char* choices[] = { "Aceptar", "uno dos tres", "mm", "Wide text that wraps" };
    return choices[below(4)];
  }

  NodeDesc leaf() {
    NodeDesc d;
    d.flow = o_.flow && chance(0.5);
    d.x = below(o_.side) - 16;
    d.y = below(o_.side) - 16;
    d.w = 4 + below(o_.side / 2);
    d.h = 4 + below(o_.side / 2);
    d.grow = d.flow && chance(0.3) ? 1 + below(2) : 0;
    d.fill = chance(0.8) ? (chance(0.8) ? Fill::Solid : static_cast<Fill>(2 + below(2))) : Fill::None;
    d.color = below(7);
    if (chance(0.15)) d.radius = 1 + below(8);
    d.shadow = chance(0.08);
    d.border = chance(0.1);
    if (chance(0.3)) {
      d.clip = static_cast<Clip>(1 + below(9));
      d.clip_a = below(12);
      d.clip_b = below(12);
    }
    if (chance(0.2)) {
      d.transform = static_cast<Transform>(1 + below(5));
      d.angle = below(360);
    }
    if (chance(0.01)) d.transform = Transform::Degenerate;
    if (chance(0.12)) d.alpha = std::vector<float> { 0.0f, 0.5f, 1.0f }[std::size_t(below(3))];
    d.blend = chance(0.06);
    d.mask = chance(0.05);
    d.over = chance(0.08);
    if (chance(0.08)) d.sticky = 1 + below(2);
    if (chance(0.15)) d.boundary = next_key_++;
    d.click = chance(0.6) ? next_click_++ : 0;
    if (o_.text && chance(0.2)) d.text = words();
    ++nodes_;
    return d;
  }

  void fill_children(NodeDesc& parent, int depth) {
    if (depth > o_.max_depth) return;
    parent.row = chance(0.5);
    parent.gap = o_.flow ? below(4) : 0;
    const int count = below(4) + (depth == 1 ? 1 : 0);
    for (int i = 0; i < count && nodes_ < o_.max_nodes; ++i) {
      NodeDesc child = leaf();
      if (chance(0.6)) fill_children(child, depth + 1);
      // A scroll container: a clipped box whose sticky child has scrolled past its edge.
      if (child.clip != Clip::None && chance(0.3) && nodes_ < o_.max_nodes) {
        NodeDesc header = leaf();
        header.flow = false;
        header.x = 0;
        header.y = -below(12);
        header.sticky = 1 + below(2);
        child.children.push_back(std::move(header));
      }
      if (!child.children.empty() && chance(0.08)) child.memo = 1000 + next_key_++;
      parent.children.push_back(std::move(child));
    }
  }

  std::mt19937_64 rng_;
  Options o_;
  int nodes_ { 0 };
  std::uint64_t next_key_ { 1 };
  int next_click_ { 1 };
};

}  // namespace random_trees
