/*
 * Paints a range of a flat node list, in which a parent comes before its descendants and
 * subtree_end marks where they stop. For each node the painter may open layers, change the current
 * transform or add a clip container, and it records each of these on a stack with the index at
 * which it ends. Before a later node is painted, close_ended unwinds whatever has ended by then,
 * so nesting is followed without recursion. Drawing within a node runs in a fixed order, from
 * shadows through fill, border, image and text to the clip of its descendants.
 */
#include "quorvel_compositor/render/rango.hpp"

#include "quorvel_compositor/render/geometria.hpp"
#include "quorvel_compositor/render/medicion.hpp"
#include "quorvel_compositor/render/pintado.hpp"
#include "quorvel_compositor/render/text_layout.hpp"

#include "quorvel_text/draw.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel_compositor::render::rango {

namespace {

using geometria::ClipContainer;
using vector::Affine;

// Counts only the clips held open for descendants. At the limit, further nodes open none, and
// images skip their own clip as well.
constexpr std::size_t MAX_OPEN_CLIPS = 3;

// All that paint_mask_close will need when the subtree ends. The rect and transform are stored at
// opening, because current_ may differ by the time the mask is painted.
struct MaskClose {
  vector::ImageBrush mask;
  std::vector<MaskLayer> masks;
  vector::Rect rect;
  Affine transform;
  std::optional<MaskPlacement> placement;
};

// end is exclusive: the layer is popped before the first visited node whose index is at or past
// it. counts_as_clip tells close_ended to give a place back to open_clips_.
struct LayerEntry {
  std::size_t end;
  std::optional<MaskClose> mask;
  bool counts_as_clip;
};

struct TransformEntry {
  std::size_t end;
  Affine saved;
};

struct ContainerEntry {
  std::size_t end;
  ClipContainer box;
};

// The spec holds raw numbers, so values above Luminosity or PlusLighter are brought down to them
// before the cast.
vector::BlendMode blend_of(const BlendSpec& b) {
  const auto mix = static_cast<vector::Mix>(std::min<std::uint8_t>(b.mix, static_cast<std::uint8_t>(vector::Mix::Luminosity)));
  const auto compose =
      static_cast<vector::Compose>(std::min<std::uint8_t>(b.compose, static_cast<std::uint8_t>(vector::Compose::PlusLighter)));
  return { mix, compose };
}

quorvel_text::RunBrush run_brush(vector::Color c) { return { c.r, c.g, c.b, c.a }; }

// Holds the state of one pass over one range. The stacks and counters start empty, and run must
// leave the scene with as many layers popped as were pushed.
class Painter {
 public:
  Painter(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, quorvel_text::Typesetter& typesetter,
          std::optional<std::size_t> hovered, std::optional<std::size_t> drop_target, Affine transform)
      : scene_(scene),
        nodes_(nodes),
        layout_(layout),
        typesetter_(typesetter),
        hovered_(hovered),
        drop_target_(drop_target),
        current_(transform),
        painter_shift_ { transform.m[4], transform.m[5] },
        cap_(medicion::max_capas()),
        probe_(medicion::sonda_capas_activa()) {}

  // Walks the range in order. Subtrees of over nodes are passed by, except for the node at start
  // and those nested in it: if start is 5, is over and ends at 12, an over node at 8 is painted,
  // while one at 14 moves skip_until to its own end.
  void run(std::size_t start, std::size_t end) {
    std::size_t skip_until = 0;
    // Over roots nested in the over root a range starts at belong to its layer: painting them
    // here is the only time they are painted.
    const std::size_t own_over_end = start < end && nodes_[start].over ? nodes_[start].subtree_end : 0;
    for (std::size_t j = start; j < end; ++j) {
      if (j < skip_until) continue;
      // Must come before the node is painted, or it would inherit the layers and transform of a
      // finished sibling.
      close_ended(j);
      const NodeCore& node = nodes_[j];
      if (j != start && node.over && j >= own_over_end) {
        skip_until = node.subtree_end;
        continue;
      }
      const std::optional<Rect> rect = layout_.get(node.layout);
      // Only this node is left out; its descendants are still visited and painted if they have a
      // rect.
      if (!rect) continue;
      paint_node(j, node, *rect);
    }
    if (probe_) {
      medicion::reportar_capas(depth_max_, images_drawn_, image_nodes_, end >= start ? end - start : 0);
    }
    // The largest index closes everything left, including entries whose subtree runs past the end
    // of the range.
    close_ended(static_cast<std::size_t>(-1));
  }

 private:
  void close_ended(std::size_t j) {
    // Entries are pushed in list order and subtrees nest, so the innermost one, with the smallest
    // end, is at the back.
    while (!layers_.empty() && layers_.back().end <= j) {
      LayerEntry& top = layers_.back();
      // The mask has to be painted while the content layer is still open, since it acts on what
      // that layer holds. The pop below then merges the masked content into the scene.
      if (top.mask) {
        pintado::paint_mask_close(scene_, top.mask->mask, top.mask->masks, top.mask->rect, top.mask->transform,
                                  top.mask->placement);
      }
      scene_.pop_layer();
      if (top.counts_as_clip && open_clips_ > 0) --open_clips_;
      layers_.pop_back();
    }
    // A node may have pushed two entries, for sticky and for its own transform. Undoing them in
    // reverse ends at the transform from before the node.
    while (!transforms_.empty() && transforms_.back().end <= j) {
      current_ = transforms_.back().saved;
      transforms_.pop_back();
    }
    while (!containers_.empty() && containers_.back().end <= j) containers_.pop_back();
  }

  void paint_node(std::size_t j, const NodeCore& node, const Rect& r) {
    const RareProps& rare = node.rare_props();
    const vector::Rect box { r.x, r.y, double(r.x) + r.w, double(r.y) + r.h };
    // 5. An exit ghost's underlay, beneath everything of the node.
    if (node.scene) scene_.append(*node.scene, current_);
    // 6. Sticky offset inside the innermost clip container.
    if (rare.sticky) {
      // Read before the node adds its own container, so a clipping node sticks within its ancestor
      // and not within itself.
      const ClipContainer c = containers_.empty() ? geometria::unbounded_container() : containers_.back().box;
      const vector::Vec2 d = geometria::sticky_offset(*rare.sticky, r, c);
      if (d.x != 0 || d.y != 0) {
        transforms_.push_back({ node.subtree_end, current_ });
        current_ = current_ * Affine::translate(d);
      }
    }
    // 7.
    if (node.clip) containers_.push_back({ node.subtree_end, ClipContainer { r.x, r.y, r.w, r.h } });
    // 8. The node's own transform.
    if (auto own = geometria::resolve_node_transform(rare.transform, rare.translate_fraction, rare.transform_origin, r)) {
      // The saved value already includes the sticky shift, and the node's own transform is applied
      // inside it.
      transforms_.push_back({ node.subtree_end, current_ });
      current_ = current_ * *own;
    }
    // 9–10. Blend and opacity layers under the cap; a NaN alpha opens none.
    if (rare.blend && layers_.size() < cap_) {
      // Once layers_ reaches cap_, blend and opacity layers are left out and the subtree paints
      // straight into the enclosing layer. Masks are not held to the cap, though their layers
      // count towards it.
      scene_.push_layer(blend_of(*rare.blend), 1.0f, current_, box);
      layers_.push_back({ node.subtree_end, std::nullopt, false });
    }
    if (node.alpha && !std::isnan(*node.alpha) && layers_.size() < cap_) {
      scene_.push_layer({}, std::clamp(*node.alpha, 0.0f, 1.0f), current_, box);
      layers_.push_back({ node.subtree_end, std::nullopt, false });
    }
    // 11. A mask: a content layer closed by the mask when the subtree ends.
    if (rare.mask) {
      // Opened ahead of the shadows and fill, so the mask applies to the node's own drawing as
      // well as to its descendants.
      scene_.push_layer({}, 1.0f, current_, box);
      layers_.push_back({ node.subtree_end, MaskClose { *rare.mask, rare.masks, box, current_, rare.mask_placement }, false });
    }
    // 12–13. Box shadow, then drop-shadow filters from the last to the first.
    if (rare.shadow) shadow(rare.shadow->color, rare.shadow->blur, rare.shadow->offset_x, rare.shadow->offset_y, rare.shadow->spread, node, r);
    // Going backwards paints the first filter last, which puts it on top of the others.
    for (auto it = rare.filters.rbegin(); it != rare.filters.rend(); ++it) {
      if (const DropShadow* d = std::get_if<DropShadow>(&*it)) shadow(d->color, d->blur, d->offset_x, d->offset_y, d->spread, node, r);
    }
    // 14–15. Fill and border.
    background(j, node, rare, box, r);
    // A stroke is centred on its path, so half the width goes to node_rrect where the fill passes
    // 0: a border of 4 has 2 on each side of the path.
    if (rare.border && rare.border->width > 0 && r.w > 0 && r.h > 0 && rare.border->color.a > 0) {
      const vector::RoundedRect shape =
          geometria::node_rrect(box.x0, box.y0, box.x1, box.y1, node.radius, rare.radius_corners, rare.border->width / 2);
      vector::Stroke stroke;
      stroke.width = rare.border->width;
      scene_.stroke(stroke, current_, rare.border->color, std::nullopt, shape);
    }
    // 16. Image.
    if (rare.image) image(*rare.image, rare.image_fit.value_or(ImageFit::Contain), node, rare, box, r);
    // 17. The node's own painter, in the scene's coordinates.
    if (node.paint_with) {
      (*node.paint_with)(scene_, typesetter_,
                         PaintRect { float(r.x + painter_shift_.x), float(r.y + painter_shift_.y), r.w, r.h });
    }
    // 18. Text.
    if (node.text) text(*node.text, r);
    // 19. The clip of the descendants.
    if (node.clip && open_clips_ < MAX_OPEN_CLIPS) {
      if (auto shape = geometria::node_clip_shape(rare, r)) {
        scene_.push_clip_layer(current_, shape->path, shape->rule);
        layers_.push_back({ node.subtree_end, std::nullopt, true });
        ++open_clips_;
      }
    }
    // 20.
    if (probe_) depth_max_ = std::max<std::uint64_t>(depth_max_, layers_.size());
  }

  // Spread grows the rect on every side and the offset moves it: x 10, width 100, dx 4 and spread
  // 2 give 12..116. A negative spread shrinks the rect, and the radius stops at 0. A colour
  // without alpha or an empty node draws nothing.
  void shadow(vector::Color color, double blur, double dx, double dy, double spread, const NodeCore& node, const Rect& r) {
    if (!(color.a > 0) || !(r.w > 0) || !(r.h > 0)) return;
    const vector::Rect rect { r.x + dx - spread, r.y + dy - spread, r.x + r.w + dx + spread, r.y + r.h + dy + spread };
    scene_.draw_blurred_rounded_rect(current_, rect, color, std::max(spread + node.radius, 0.0), blur);
  }

  // A drop target comes before a hovered node, and each falls back through its colours to the
  // plain background. If that yields no colour, the gradient is tried, then the background. The
  // indices refer to the whole node list, not to the range.
  void background(std::size_t j, const NodeCore& node, const RareProps& rare, const vector::Rect& box, const Rect& r) {
    std::optional<vector::Color> chosen;
    if (drop_target_ == j) {
      chosen = rare.drop_hover_fill ? rare.drop_hover_fill : node.hover_background ? node.hover_background : node.background;
    } else if (hovered_ == j) {
      chosen = node.hover_background ? node.hover_background : node.background;
    }
    const vector::RoundedRect shape = geometria::node_rrect(box.x0, box.y0, box.x1, box.y1, node.radius, rare.radius_corners, 0);
    if (chosen) {
      scene_.fill(vector::FillRule::NonZero, current_, *chosen, std::nullopt, shape);
    } else if (rare.gradient) {
      // Without gradient_in_surface the brush is scaled from the unit square to the node's rect;
      // with it, the gradient's coordinates are used as they stand.
      const std::optional<Affine> brush =
          rare.gradient_in_surface ? std::nullopt
                                   : std::optional<Affine>(Affine::translate(r.x, r.y) * Affine::scale(r.w, r.h));
      scene_.fill(vector::FillRule::NonZero, current_, *rare.gradient, brush, shape);
    } else if (node.background) {
      scene_.fill(vector::FillRule::NonZero, current_, *node.background, std::nullopt, shape);
    }
  }

  // A 200×100 image in a 100×100 node has ratios 0.5 and 1. Contain scales by 0.5 and moves it
  // down 25; Cover scales by 1 and moves it left 50, leaving the clip to trim the sides. None
  // keeps the natural size, centred.
  void image(const vector::ImageBrush& brush, ImageFit fit, const NodeCore& node, const RareProps& rare,
             const vector::Rect& box, const Rect& r) {
    ++image_nodes_;
    if (!brush.image) return;
    const double iw = brush.image->width, ih = brush.image->height;
    if (!(iw > 0 && ih > 0 && r.w > 0 && r.h > 0)) return;
    const double sx = r.w / iw, sy = r.h / ih;
    double scale_x = 1, scale_y = 1;
    switch (fit) {
      case ImageFit::Contain: scale_x = scale_y = std::min(sx, sy); break;
      case ImageFit::Cover: scale_x = scale_y = std::max(sx, sy); break;
      case ImageFit::Fill: scale_x = sx; scale_y = sy; break;
      case ImageFit::None: break;
    }
    double ox = 0, oy = 0;
    if (fit != ImageFit::Fill) {
      ox = (r.w - scale_x * iw) / 2;
      oy = (r.h - scale_y * ih) / 2;
    }
    const bool clipped = open_clips_ < MAX_OPEN_CLIPS;
    // This clip opens and closes around the one image, so it enters neither layers_ nor
    // open_clips_; the probe adds it to the depth by hand.
    if (clipped) {
      scene_.push_clip_layer(current_, geometria::node_rrect(box.x0, box.y0, box.x1, box.y1, node.radius, rare.radius_corners, 0));
    }
    scene_.draw_image(brush, current_ * Affine::translate(r.x + ox, r.y + oy) * Affine::scale(scale_x, scale_y));
    if (clipped) scene_.pop_layer();
    if (probe_) {
      depth_max_ = std::max<std::uint64_t>(depth_max_, layers_.size() + (clipped ? 1 : 0));
      ++images_drawn_;
    }
  }

  // Spans that are not empty win over runs, and text with neither takes the plain path. A layout
  // that fails draws nothing. Runs start at the top of the rect and are given no maximum width,
  // unlike the other two.
  void text(const TextSpec& t, const Rect& r) {
    const std::optional<std::string_view> family =
        t.family ? std::optional<std::string_view>(*t.family) : std::nullopt;
    if (t.spans && !t.spans->empty()) {
      auto layout = typesetter_.layout_spans(t.text, t.size, run_brush(t.color), t.weight, t.line_height, t.italic, family,
                                             t.underline, t.strikethrough, *t.spans, text_layout::max_line_width(t, r),
                                             t.align);
      if (layout) {
        quorvel_text::draw_layout_runs_xf(scene_, *layout,
                                          current_ * Affine::translate(r.x, text_layout::text_top(t, r, layout->height)));
      }
    } else if (!t.runs) {
      const text_layout::PlacedText placed = text_layout::place_plain_text(typesetter_, t, r);
      if (placed.layout) {
        quorvel_text::draw_layout_xf(scene_, *placed.layout, t.color, current_ * Affine::translate(placed.x, placed.y));
      }
    } else {
      auto layout = typesetter_.layout_runs(t.text, t.size, run_brush(t.color), *t.runs, t.align, t.line_height, t.weight,
                                            t.underline, t.strikethrough, family);
      if (layout) quorvel_text::draw_layout_runs_xf(scene_, *layout, current_ * Affine::translate(r.x, r.y));
    }
  }

  vector::Scene& scene_;
  NodeList nodes_;
  const ComputedLayout& layout_;
  quorvel_text::Typesetter& typesetter_;
  std::optional<std::size_t> hovered_;
  std::optional<std::size_t> drop_target_;
  Affine current_;
  // The translation of the starting transform, taken once. Node painters get their rect moved by
  // it, not by current_.
  vector::Vec2 painter_shift_;
  std::size_t cap_;
  bool probe_;
  std::vector<LayerEntry> layers_ {};
  std::vector<TransformEntry> transforms_ {};
  std::vector<ContainerEntry> containers_ {};
  std::size_t open_clips_ { 0 };
  std::uint64_t depth_max_ { 0 };
  std::uint64_t images_drawn_ { 0 };
  std::uint64_t image_nodes_ { 0 };
};

}  // namespace

void paint_range(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, quorvel_text::Typesetter& typesetter,
                 std::optional<std::size_t> hovered, std::optional<std::size_t> drop_target, std::size_t start,
                 std::size_t end, vector::Affine transform) {
  // An end past the list is cut to its size, so run can index nodes without checking; a start at
  // or after end paints nothing.
  end = std::min(end, nodes.size());
  Painter(scene, nodes, layout, typesetter, hovered, drop_target, transform).run(start, end);
}

}  // namespace quorvel_compositor::render::rango
