// Reads back what a painted scene holds, as a list of operations, for tests of the painters.
// Glyph runs end the reading (their data is not decoded).
#pragma once

#include "vector/encoding.hpp"
#include "vector/scene.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace scene_ops {

struct Op {
  char kind;            // F fill, S stroke, L layer, M luminance mask layer, E end, B blurred rect, T text
  char brush { 0 };     // fills and strokes: c colour, l/r/w linear/radial/sweep gradient, i image
  vector::Color color {};  // solid fills, strokes and blurred rects
  float alpha { 1 };       // layers
  std::uint32_t compose { 3 };  // layers (3: source-over)
  std::vector<float> blur {};   // blurred rects: x0, y0, x1, y1, radius, deviation
};

inline float f(std::uint32_t w) { return std::bit_cast<float>(w); }

inline std::vector<Op> read(const vector::Scene& scene) {
  using vector::BrushKind;
  using vector::DrawKind;
  const vector::Encoding& e = scene.encoding();
  std::vector<Op> out;
  std::size_t d = 0;
  const auto brush = [&](Op& op, std::uint8_t kind) {
    switch (static_cast<BrushKind>(kind)) {
      case BrushKind::Solid:
        op.brush = 'c';
        op.color = { f(e.draw_data[d]), f(e.draw_data[d + 1]), f(e.draw_data[d + 2]), f(e.draw_data[d + 3]) };
        d += 4;
        break;
      case BrushKind::Linear: op.brush = 'l'; d += 11; break;
      case BrushKind::Radial: op.brush = 'r'; d += 13; break;
      case BrushKind::Sweep: op.brush = 'w'; d += 11; break;
      case BrushKind::Image: op.brush = 'i'; d += 9; break;
    }
  };
  for (const std::uint32_t tag : e.draw_tags) {
    Op op { '?' };
    switch (vector::draw_kind(tag)) {
      case DrawKind::Fill:
        op.kind = 'F';
        brush(op, vector::draw_sub(tag));
        break;
      case DrawKind::Stroke: {
        op.kind = 'S';
        const std::uint32_t dashes = e.draw_data[d];
        d += 2 + dashes;
        brush(op, vector::draw_sub(tag));
        break;
      }
      case DrawKind::BeginLayer:
        op.kind = vector::draw_sub(tag) == static_cast<std::uint8_t>(vector::LayerKind::LuminanceMask) ? 'M' : 'L';
        op.compose = e.draw_data[d + 1];
        op.alpha = f(e.draw_data[d + 2]);
        d += 3;
        break;
      case DrawKind::EndLayer: op.kind = 'E'; break;
      case DrawKind::BlurRect:
        op.kind = 'B';
        for (int k = 0; k < 6; ++k) op.blur.push_back(f(e.draw_data[d + k]));
        op.color = { f(e.draw_data[d + 6]), f(e.draw_data[d + 7]), f(e.draw_data[d + 8]), f(e.draw_data[d + 9]) };
        d += 10;
        break;
      case DrawKind::GlyphRun:
        out.push_back(Op { 'T' });
        return out;
    }
    out.push_back(op);
  }
  return out;
}

// The kinds alone, as a string ("LFE").
inline std::string kinds(const vector::Scene& scene) {
  std::string s;
  for (const Op& op : read(scene)) s += op.kind;
  return s;
}

}  // namespace scene_ops
