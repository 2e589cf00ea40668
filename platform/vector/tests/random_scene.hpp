/*
 * Random draws feed random_op, which fills an Op; build replays a list of Ops into a Scene, and
 * edit changes that list by one small step, so successive frames stay mostly alike. Every choice
 * comes from the seeded generator, which lets a failing seed be run again. A test can draw the
 * built scene in two ways and pass both pixel buffers to first_difference to locate a mismatch.
 */
#pragma once
// Seeded random scenes for the tests that compare two ways of drawing the same pixels: shapes
// in every brush, strokes, nested layers of every kind, blurred rectangles and text, and, when
// asked, images and plain whole-pixel clips too.

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vector/rasterizer.hpp"
#include "vector/scene.hpp"

namespace vector::random_scene {

constexpr std::uint32_t kW = 72;
constexpr std::uint32_t kH = 56;

inline std::shared_ptr<const std::vector<std::uint8_t>> font_bytes() {
  // Read once per process and shared from then on. A font that can't be opened gives a null
  // pointer, which is kept too, so callers test for it and skip.
  static const auto bytes = [] {
    std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    if (!f) return std::shared_ptr<const std::vector<std::uint8_t>> {};
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f),
        std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// One drawing command of a random scene; an edit changes one field, adds or drops one.
struct Op {
  int kind { 0 };  // 0 fill, 1 stroke, 2 layer (with the next `span` ops inside), 3 blur, 4 text
  double x { 0 }, y { 0 }, w { 8 }, h { 8 };
  int shape { 0 };  // rect, rounded rect, circle, triangle
  int brush { 0 };  // solid, linear, radial, sweep
  int colour { 0 };
  float alpha { 1 };
  int blend { 0 };  // normal, multiply, screen, copy compose, luminance mask
  // Also sets stroke width, blur, text size and image extend for the kinds that have no ops
  // inside.
  int span { 0 };
  double turn { 0 };
};

struct Random {
  // Must start non-zero: zero passes through every shift and multiply unchanged, so each draw
  // would be 0. A non-zero state never becomes zero, as each step can be undone.
  std::uint64_t z;
  int below(int n) {
    z ^= z >> 33;
    z *= 0xff51afd7ed558ccdULL;
    z ^= z >> 29;
    z *= 0xc4ceb9fe1a85ec53ULL;
    z ^= z >> 31;
    // Gives 0 to n - 1; n must be positive, since zero would divide by zero.
    return int(z % std::uint64_t(n));
  }
  // Whole, half and odd fractional coordinates, as laid-out views and rotated boards give.
  double coord(int n) {
    // Zero is listed twice, so a third of the coordinates are whole.
    static constexpr double kFractions[] = { 0, 0, 0.5, 0.25, 0.37, 0.8125 };
    return below(n) + kFractions[below(6)];
  }
};

inline Color colour_of(int i, float alpha) {
  static constexpr Color kColours[] = { { 0.9f, 0.2f, 0.1f, 1 }, { 0.1f, 0.7f, 0.3f, 1 }, { 0.2f, 0.3f, 0.9f, 1 },
    { 0.95f, 0.85f, 0.2f, 1 }, { 1, 1, 1, 1 }, { 0.05f, 0.05f, 0.1f, 1 } };
  // Wraps, so callers may add offsets to a colour index: 5 + 2 picks entry 1. The index must not
  // be negative.
  Color c = kColours[i % 6];
  c.a = alpha;
  return c;
}

// `more`: images (kind 5) and whole-pixel rectangular clips (kind 6) as well.
inline Op random_op(Random& r, bool more = false) {
  Op o;
  const int k = r.below(more ? 24 : 20);
  // Out of 20: ten fills, three strokes, three layers, two blurs and two texts. With `more`, the
  // four extra values split evenly between images and clips.
  o.kind = k < 10 ? 0 : k < 13 ? 1 : k < 16 ? 2 : k < 18 ? 3 : k < 20 ? 4 : k < 22 ? 5 : 6;
  // The shift by 8 lets shapes hang over the left and top edges; sizes of up to nearly 42 carry
  // others past the right and bottom.
  o.x = r.coord(int(kW)) - 8;
  o.y = r.coord(int(kH)) - 8;
  o.w = 2 + r.coord(40);
  o.h = 2 + r.coord(30);
  o.shape = r.below(4);
  o.brush = r.below(10) < 6 ? 0 : 1 + r.below(3);
  o.colour = r.below(6);
  o.alpha = r.below(3) == 0 ? 0.5f : 1.0f;
  o.blend = r.below(6) < 3 ? 0 : r.below(5);
  o.span = 1 + r.below(4);
  o.turn = r.below(4) == 0 ? 0.3 * r.below(5) : 0;
  return o;
}

inline Brush brush_of(const Op& o) {
  // Only the first stop takes the op's alpha, so a half transparent gradient runs from 0.5 to
  // opaque.
  const std::vector<ColorStop> stops { { 0, colour_of(o.colour, o.alpha) }, { 1, colour_of(o.colour + 2, 1) } };
  switch (o.brush) {
  case 1: return Gradient::linear({ o.x, o.y }, { o.x + o.w, o.y + o.h * 0.3 }, stops);
  case 2: return Gradient::radial({ o.x + o.w / 2, o.y + o.h / 2 }, std::max(o.w, o.h) / 2, stops);
  case 3: return Gradient::sweep({ o.x + o.w / 2, o.y + o.h / 2 }, 0.3, 5.0, stops);
  default: return colour_of(o.colour, o.alpha);
  }
}

inline void draw_shape(Scene& s, const Op& o, bool stroke) {
  // Reads right to left: the centre goes to the origin, the shape turns there, then moves back, so
  // a turn doesn't shift the centre.
  const Affine xf = Affine::translate(o.x + o.w / 2, o.y + o.h / 2) * Affine::rotate(o.turn) *
                    Affine::translate(-(o.x + o.w / 2), -(o.y + o.h / 2));
  const Brush b = brush_of(o);
  const Rect rect { o.x, o.y, o.x + o.w, o.y + o.h };
  BezPath tri;
  tri.move_to({ o.x, o.y + o.h });
  tri.line_to({ o.x + o.w / 2, o.y });
  // Ending at 0.8 of the height slants the base, so no edge of the triangle is horizontal before
  // turning.
  tri.line_to({ o.x + o.w, o.y + o.h * 0.8 });
  tri.close_path();
  const auto paint = [&](ShapeRef shape) {
    if (stroke) {
      s.stroke(Stroke { .width = 1 + o.span * 0.75 }, xf, b, std::nullopt, shape);
    } else {
      s.fill(FillRule::NonZero, xf, b, std::nullopt, shape);
    }
  };
  switch (o.shape) {
  case 0: paint(rect); break;
  case 1: paint(RoundedRect::create(rect, 3)); break;
  case 2: paint(Circle { { o.x + o.w / 2, o.y + o.h / 2 }, std::min(o.w, o.h) / 2 }); break;
  default: paint(tri); break;
  }
}

// Clears the scene first, so one Scene can be rebuilt for every frame. A null font leaves the text
// ops out, though they still count towards the span of a layer around them.
inline void build(Scene& s, const std::vector<Op>& ops, const FontData* font) {
  s.reset();
  std::vector<std::size_t> ends;  // where open layers close
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // Only the innermost layer can be popped, so an inner one that reaches further keeps its outer
    // one open. If op 0 ends at 3 and op 1 at 6, nothing closes at 3 and both close at 6.
    while (!ends.empty() && ends.back() <= i) {
      s.pop_layer();
      ends.pop_back();
    }
    const Op& o = ops[i];
    switch (o.kind) {
    case 0: draw_shape(s, o, false); break;
    case 1: draw_shape(s, o, true); break;
    case 2: {
      const Rect clip { o.x, o.y, o.x + o.w, o.y + o.h };
      // The luminance mask has its own call and takes no blend mode; the other values change at
      // most one field of the default mode.
      if (o.blend == 4) {
        s.push_luminance_mask_layer(o.alpha, Affine::identity(), clip);
      } else {
        BlendMode mode;
        if (o.blend == 1) mode.mix = Mix::Multiply;
        if (o.blend == 2) mode.mix = Mix::Screen;
        if (o.blend == 3) mode.compose = Compose::SrcAtop;
        if (o.shape == 1) {
          s.push_layer(mode, o.alpha, Affine::identity(), RoundedRect::create(clip, 4));
        } else {
          s.push_layer(mode, o.alpha, Affine::identity(), clip);
        }
      }
      ends.push_back(i + 1 + std::size_t(o.span));
      break;
    }
    case 3:
      s.draw_blurred_rounded_rect(Affine::identity(), { o.x, o.y, o.x + o.w, o.y + o.h }, colour_of(o.colour, o.alpha),
          2, 1 + o.span);
      break;
    case 5: {
      // A small image, turned and scaled, in either quality and any extend.
      static const auto images = [] {
        // Built once, so later scenes refer to the same three image objects. Each makes a
        // different third of its 20 pixels translucent.
        std::vector<std::shared_ptr<const ImageData>> v;
        for (int k = 0; k < 3; ++k) {
          std::vector<std::uint8_t> px;
          for (int i = 0; i < 5 * 4; ++i) {
            const Color c = colour_of(i + k, 1);
            px.insert(px.end(), { std::uint8_t(c.r * 255), std::uint8_t(c.g * 255), std::uint8_t(c.b * 255),
                                    std::uint8_t(i % 3 == k ? 140 : 255) });
          }
          v.push_back(ImageData::create(px, 5, 4));
        }
        return v;
      }();
      const ImageBrush brush { images[std::size_t(o.colour % 3)], static_cast<Extend>(o.span % 3),
        o.blend % 2 == 0 ? ImageQuality::Bilinear : ImageQuality::Nearest };
      // Scaling by w/5 and h/4 stretches the 5 by 4 image over the op's rectangle. The turn is
      // about the top left corner here, not the centre as in draw_shape.
      const Affine place = Affine::translate(o.x, o.y) * Affine::rotate(o.turn) * Affine::scale(o.w / 5, o.h / 4);
      if (o.shape == 0) {
        s.draw_image(brush, place);
      } else {
        // The radius is half the longer side, so when the sides differ the circle reaches beyond
        // the image and the extend mode shows.
        s.fill(FillRule::NonZero, Affine::identity(), brush, place,
            Circle { { o.x + o.w / 2, o.y + o.h / 2 }, std::max(o.w, o.h) / 2 });
      }
      break;
    }
    // Widths and heights are at least 2, so flooring both corners still leaves a clip of two
    // pixels or more each way.
    case 6:
      // A plain clip to whole pixels, the kind drawn in place.
      s.push_clip_layer(Affine::identity(),
          Rect { std::floor(o.x), std::floor(o.y), std::floor(o.x + o.w), std::floor(o.y + o.h) });
      ends.push_back(i + 1 + std::size_t(o.span));
      break;
    default:
      if (font != nullptr) {
        GlyphRun run;
        run.font = *font;
        run.font_size = float(8 + o.span * 3);
        run.transform = Affine::translate(o.x, o.y + o.h) * Affine::rotate(o.turn);
        // Text is never given a gradient: ops with one use its first colour, opaque.
        run.brush = o.brush == 0 ? brush_of(o) : Brush { colour_of(o.colour, 1) };
        run.glyphs = { { 36, 0, 0 }, { 37, float(run.font_size * 0.7), 0 }, { 38, float(run.font_size * 1.4), 0 } };
        s.draw_glyphs(run);
      }
      break;
    }
  }
  // A span may run past the end of the list, so layers still open are closed here to balance each
  // push with a pop.
  while (!ends.empty()) {
    s.pop_layer();
    ends.pop_back();
  }
}

inline void edit(std::vector<Op>& ops, Random& r) {
  const int k = r.below(10);
  // An empty list must insert, as there is no op to pick below and below(0) is not allowed.
  // Removing the last op is therefore fine: the next edit adds one.
  if (ops.empty() || k == 0) {
    ops.insert(ops.begin() + r.below(int(ops.size()) + 1), random_op(r));
    return;
  }
  Op& o = ops[std::size_t(r.below(int(ops.size())))];
  // An edit may leave the picture unchanged, by drawing the old colour again or setting a field
  // that the op's kind ignores.
  switch (k) {
  case 1: ops.erase(ops.begin() + r.below(int(ops.size()))); break;
  case 2: case 3: o.x += r.coord(9) - 4; o.y += r.coord(7) - 3; break;
  case 4: o.colour = r.below(6); break;
  case 5: o.w = 2 + r.coord(40); break;
  case 6: o.alpha = o.alpha < 1 ? 1.0f : 0.5f; break;
  // On a layer or clip this changes which later ops fall inside it.
  case 7: o.span = 1 + r.below(4); break;
  case 8: o.turn += 0.2; break;
  default: o.brush = r.below(4); break;
  }
}

// Takes four bytes a pixel and returns an empty string for equal buffers. With a width of 72, a
// mismatch at byte 292 is pixel 73, reported as (1, 1).
inline std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
    std::uint32_t width = kW) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); i += 4) {
    if (std::memcmp(&a[i], &b[i], 4) != 0) {
      const std::size_t p = i / 4;
      return "first at (" + std::to_string(p % width) + ", " + std::to_string(p / width) + ")";
    }
  }
  return a.size() == b.size() ? "" : "sizes differ";
}

}  // namespace vector::random_scene
