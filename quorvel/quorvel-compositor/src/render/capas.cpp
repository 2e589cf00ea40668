/*
 * Paints what goes above the base pass (over subtrees, paint_over callbacks and GPU painters) and
 * tells beforehand whether there is any and how far the first two reach. Nodes are walked in
 * pre-order; an over subtree is painted as one range and then stepped over, so an over node nested
 * in it is not started a second time. The two scene painters subtract an offset from layout
 * coordinates, while the GPU painters get their rects unshifted.
 */
#include "quorvel_compositor/render/capas.hpp"

#include "quorvel_compositor/render/rango.hpp"

#include "quorvel_hal/aviso.hpp"
#include "quorvel_hal/environment.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quorvel_compositor::render::capas {

namespace {

// The shadow can only widen the box, because the node's own edges stay in each min and max. With
// blur 4, spread 2 and offset_x 5, e is 14, so a node from x 100 to 200 gives 91 to 219.
Box extent(const NodeCore& node, const Rect& r) {
  Box b { r.x, r.y, r.x + r.w, r.y + r.h };
  if (const auto& s = node.rare_props().shadow) {
    const float e = static_cast<float>(s->blur * 3 + s->spread);
    const float ox = static_cast<float>(s->offset_x), oy = static_cast<float>(s->offset_y);
    b.x0 = std::min(b.x0, r.x + ox - e);
    b.x1 = std::max(b.x1, r.x + r.w + ox + e);
    b.y0 = std::min(b.y0, r.y + oy - e);
    b.y1 = std::max(b.y1, r.y + r.h + oy + e);
  }
  return b;
}

// A float as a debug form shows it: always with a fraction ("40.0", "2.5").
std::string debug_float(float v) {
  std::string s = fmt::format("{}", v);
  // The letters catch exponents, "inf" and "nan", which must not get a fraction: "40" becomes
  // "40.0", but "1e+20" stays.
  if (s.find_first_of(".einf") == std::string::npos) s += ".0";
  return s;
}

std::string debug_rect(const std::optional<Rect>& r) {
  if (!r) return "None";
  return fmt::format("Some(Rect {{ x: {}, y: {}, w: {}, h: {} }})", debug_float(r->x), debug_float(r->y),
                     debug_float(r->w), debug_float(r->h));
}

}  // namespace

std::optional<Box> over_bbox(NodeList nodes, const ComputedLayout& layout) {
  std::optional<Box> acc;
  const auto add = [&](const NodeCore& n) {
    const std::optional<Rect> r = layout.get(n.layout);
    if (!r) return;
    const Box e = extent(n, *r);
    // The first box is taken as it is; starting from a zero box would pull the union to the
    // origin.
    acc = acc ? Box { std::min(acc->x0, e.x0), std::min(acc->y0, e.y0), std::max(acc->x1, e.x1), std::max(acc->y1, e.y1) } : e;
  };
  std::size_t i = 0;
  while (i < nodes.size()) {
    const NodeCore& node = nodes[i];
    if (node.over) {
      const std::size_t end = std::min(node.subtree_end, nodes.size());
      // Descendants are added one by one, as they may reach outside the root's rect.
      for (std::size_t k = i; k < end; ++k) add(nodes[k]);
      // The max forces progress even if subtree_end is not past i; otherwise the loop would never
      // end.
      i = std::max(node.subtree_end, i + 1);
      continue;
    }
    if (node.rare_props().paint_over) add(node);
    ++i;
  }
  if (!acc) return std::nullopt;
  // Margin of 8 on each side: 10 to 50 becomes 2 to 58.
  return Box { acc->x0 - 8, acc->y0 - 8, acc->x1 + 8, acc->y1 + 8 };
}

bool paint_over_layers_at(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout,
                          quorvel_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                          std::optional<std::size_t> drop_target, float offset_x, float offset_y) {
  const bool debug = debug_over_enabled();
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < nodes.size()) {
    const NodeCore& node = nodes[i];
    if (!node.over) {
      ++i;
      continue;
    }
    if (debug) {
      quorvel_hal::aviso::write_line(fmt::format("[over] capa #{} idx={} subtree_end={} rect={}", count, i,
                                                 node.subtree_end, debug_rect(layout.get(node.layout))));
    }
    // With offset_x 100, a node laid out at x 130 is drawn at 30.
    rango::paint_range(scene, nodes, layout, typesetter, hovered, drop_target, i, node.subtree_end,
                       vector::Affine::translate(-offset_x, -offset_y));
    ++count;
    i = std::max(node.subtree_end, i + 1);
  }
  if (debug) {
    quorvel_hal::aviso::write_line(fmt::format("[over] total capas over pintadas: {} (nodos={})", count, nodes.size()));
  }
  // Counts ranges handed to the painter, whether or not their nodes have a rect.
  return count > 0;
}

bool paint_over_at(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout,
                   quorvel_text::Typesetter& typesetter, float offset_x, float offset_y) {
  bool any = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Painter& painter = nodes[i].rare_props().paint_over;
    if (!painter) continue;
    const std::optional<Rect> r = layout.get(nodes[i].layout);
    // A node with no rect is skipped and does not count as painted, so this can return false where
    // has_over_painter returned true.
    if (!r) continue;
    (*painter)(scene, typesetter, PaintRect { r->x - offset_x, r->y - offset_y, r->w, r->h });
    any = true;
  }
  return any;
}

bool has_over_painter(NodeList nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Covers both kinds of upper content, so a true result may come from either
    // paint_over_layers_at or paint_over_at having work.
    if (nodes[i].over || nodes[i].rare_props().paint_over) return true;
  }
  return false;
}

bool has_gpu_painter(NodeList nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].rare_props().gpu_painter) return true;
  }
  return false;
}

bool paint_gpu(NodeList nodes, const ComputedLayout& layout, const gpu::Device& device, const gpu::Queue& queue,
               gpu::CommandEncoder& encoder, const gpu::TextureView& target, std::uint32_t width,
               std::uint32_t height) {
  bool any = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const GpuPainter& painter = nodes[i].rare_props().gpu_painter;
    if (!painter) continue;
    const std::optional<Rect> r = layout.get(nodes[i].layout);
    if (!r) continue;
    (*painter)(device, queue, encoder, target, PaintRect { r->x, r->y, r->w, r->h }, width, height);
    // Set only after a painter has run; having one without a rect is not enough.
    any = true;
  }
  return any;
}

bool debug_over_enabled() {
  // Read once, on the first call; setting the variable later changes nothing. Its presence counts,
  // not its value.
  static const bool on = quorvel_hal::read_variable("QUORVEL_DEBUG_OVER").has_value();
  return on;
}

}  // namespace quorvel_compositor::render::capas
