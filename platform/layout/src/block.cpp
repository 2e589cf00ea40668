// Block layout: in-flow children stacked top to bottom, each as wide as the container unless
// it says otherwise; auto horizontal margins centre a narrower child. Margins do not collapse.
#include "algorithm.hpp"

namespace layout::detail {

// Settles sizes in a fixed order: the inner width first, because children resolve percentages and
// default widths against it, then the children from top to bottom, then the height from where they
// end. A ComputeSize call goes through the same child loop but writes no position.
Size<float> block_layout(Context& ctx, std::uint32_t slot, const Input& in) {
  const Style& s = ctx.nodes[slot].style;
  const Container container = open_container(s, in);
  const Box& b = container.box;
  if (container.sized) return { *b.known.width, *b.known.height };
  const float pbw = horizontal(b.pb);
  const float pbh = vertical(b.pb);
  const OptSize& inner_known = container.inner_known;
  const AvailableSize& avail = container.avail;

  // 1. The content width: known, the available width, or the widest child under the probe.
  float inner_w;
  if (inner_known.width) {
    inner_w = *inner_known.width;
  } else if (avail.width.is_definite()) {
    // Limits apply with pbw included, and pbw comes off again afterwards: 300 available, pbw 20
    // and a maximum of 200 clamp 320 to 200 and leave 180 inside.
    inner_w = std::max(clamp(avail.width.value + pbw, b.min.width, b.max.width) - pbw, 0.0f);
  } else {
    float widest = 0.0f;
    for_each_in_flow(ctx, slot, RunMode::ComputeSize, [&](std::uint32_t child) {
      // Margins have no width to resolve against here, since that width is what this loop is
      // finding; the second loop resolves them again with inner_w.
      const Edges<float> m = resolve_edges(ctx.nodes[child].style.margin, std::nullopt);
      const Input probe{ RunMode::ComputeSize, SizingMode::InherentSize, {}, inner_known,
                         { avail.width, avail.height } };
      widest = std::max(widest, compute(ctx, child, probe).width + horizontal(m));
    });
    inner_w = std::max(clamp(widest + pbw, b.min.width, b.max.width) - pbw, 0.0f);
  }
  const OptSize child_parent{ inner_w, inner_known.height };

  // 2. Children top to bottom.
  float y = 0.0f;
  const bool has_absolute = for_each_in_flow(ctx, slot, in.mode, [&](std::uint32_t c) {
    const Style& cs = ctx.nodes[c].style;
    const Edges<float> m = resolve_edges(cs.margin, inner_w);
    const OptSize min = apply_aspect_ratio(resolve_size(cs.min_size, child_parent), cs.aspect_ratio);
    const OptSize max = apply_aspect_ratio(resolve_size(cs.max_size, child_parent), cs.aspect_ratio);
    const OptSize styled = apply_aspect_ratio(resolve_size(cs.size, child_parent), cs.aspect_ratio);
    const float w = clamp(styled.width.value_or(inner_w - horizontal(m)), min.width, max.width);
    const AvailableSize child_avail{ AvailableSpace::definite(w), avail.height };
    // Height is left open so that the child reports it for the width just chosen. The final pass
    // below then receives both numbers as known.
    const Input size_in{ RunMode::ComputeSize, SizingMode::InherentSize, { w, std::nullopt },
                         child_parent, child_avail };
    const float h = compute(ctx, c, size_in).height;
    y += m.top;
    if (in.mode == RunMode::PerformLayout) {
      const Input final_in{ RunMode::PerformLayout, SizingMode::InherentSize, { w, h }, child_parent,
                            { AvailableSpace::definite(w), AvailableSpace::definite(h) } };
      const Size<float> got = compute(ctx, c, final_in);
      const float free = inner_w - w - horizontal(m);
      float x = m.left;
      // With inner_w 400, a child 300 wide and no fixed margins, free is 100 and x becomes 50. A
      // child wider than the container gets 0, not a negative offset.
      if (cs.margin.left.is_auto() && cs.margin.right.is_auto()) x = std::max(free, 0.0f) / 2.0f;
      else if (cs.margin.left.is_auto()) x = std::max(free, 0.0f);
      // The shift is added to the stored location but not to y, so the siblings below stay where
      // they were.
      const Point<float> shift = relative_offset(cs, { inner_w, inner_known.height.value_or(0.0f) });
      ctx.nodes[c].unrounded =
          Layout{ .location = Point<float>{ b.pb.left + x, b.pb.top + y } + shift, .size = got };
    }
    y += h + m.bottom;
  });

  const float inner_h = inner_known.height
                            ? *inner_known.height
                            : std::max(clamp(y + pbh, b.min.height, b.max.height) - pbh, 0.0f);
  const Size<float> size{ inner_w + pbw, inner_h + pbh };
  if (has_absolute && in.mode == RunMode::PerformLayout) layout_absolute_children(ctx, slot, size);
  return size;
}

}  // namespace layout::detail
