// Dispatch by display, the per-node cache, and pieces every algorithm shares.
#include "algorithm.hpp"
#include "deep_stack.hpp"

namespace layout::detail {

namespace {

// One axis of a cached entry answers a query when the known sizes agree, or when the query
// fixes the very size the entry found (content that measured W lays out the same in W); a
// known size makes the available space along that axis irrelevant.
bool axis_matches(std::optional<float> known, AvailableSpace avail, std::optional<float> e_known,
                  AvailableSpace e_avail, float e_size) {
  // An entry measured without a known width that came out at 120 also answers a query that fixes
  // 120. The comparison is exact, so 120.5 misses. If the entry itself had a known size, that
  // number is compared and its result is not.
  if (known) return e_known ? *e_known == *known : e_size == *known;
  return !e_known && e_avail == avail;
}

// Sizing mode and clamping rule must be equal, since either can change the size found. The parent
// size is compared just for nodes flagged as depending on it, so others keep their entries when
// the parent size differs.
bool matches(const CacheEntry& e, const Input& in, bool uses_parent) {
  return e.valid && e.sizing == in.sizing && e.unclamped == in.unclamped && (!uses_parent || e.parent == in.parent) &&
         axis_matches(in.known.width, in.available.width, e.known.width, e.available.width,
                      e.size.width) &&
         axis_matches(in.known.height, in.available.height, e.known.height, e.available.height,
                      e.size.height);
}

const CacheEntry* lookup(const Cache& cache, const Node& n, const Input& in) {
  // A full layout's size answers a size query with the same input too.
  if (matches(cache.final_layout, in, n.uses_parent_size)) return &cache.final_layout;
  // Size entries come from runs that need not have placed the children, so a full layout cannot be
  // answered from them.
  if (in.mode == RunMode::PerformLayout) return nullptr;
  for (const CacheEntry& e : cache.sizes) {
    if (matches(e, in, n.uses_parent_size)) return &e;
  }
  return nullptr;
}

void store(Cache& cache, const Input& in, Size<float> size) {
  CacheEntry e{ true, in.sizing, in.known, in.parent, in.available, size, in.unclamped };
  if (in.mode == RunMode::PerformLayout) {
    cache.final_layout = e;
  } else {
    // Size entries form a ring: the write position wraps at SLOTS and old entries are overwritten.
    // Full layouts have a slot of their own, so probes cannot push the final result out.
    cache.sizes[cache.next] = e;
    cache.next = static_cast<std::uint8_t>((cache.next + 1) % Cache::SLOTS);
  }
}

}  // namespace

namespace {

Size<float> compute_here(Context& ctx, std::uint32_t slot, const Input& in) {
  Node& n = ctx.nodes[slot];
  // Nothing has to be measured when a size query fixes both axes, so neither the cache nor the
  // dirty flag is touched. A full layout with both sizes known still goes on, because the children
  // need positions.
  if (in.mode == RunMode::ComputeSize && in.known.width && in.known.height) {
    return { *in.known.width, *in.known.height };
  }
  if (const CacheEntry* hit = lookup(ctx.caches[slot], n, in)) return hit->size;

  Size<float> size;
  if (n.style.display == Display::None) {
    hide(ctx, slot);
    size = {};
  } else if (n.children.empty()) {
    size = leaf_layout(ctx, slot, in);
  } else {
    switch (n.style.display) {
      case Display::Flex: size = flex_layout(ctx, slot, in); break;
      case Display::Block: size = block_layout(ctx, slot, in); break;
      case Display::Grid: size = grid_layout(ctx, slot, in); break;
      case Display::None: break;
    }
  }
  Node& after = ctx.nodes[slot];
  store(ctx.caches[slot], in, size);
  after.dirty = false;
  if (in.mode == RunMode::PerformLayout) after.relaid = true;
  return size;
}

}  // namespace

Size<float> compute(Context& ctx, std::uint32_t slot, const Input& in) {
  // Every algorithm recurses into its children through here, so this is where a deep tree
  // moves on to a fresh stack.
  return keep_stack_room([&] { return compute_here(ctx, slot, in); });
}

// Clears the layout of the node and its whole subtree with an explicit worklist rather than
// recursion, so a deep hidden chain uses no call stack per level.
void hide(Context& ctx, std::uint32_t slot) {
  std::vector<std::uint32_t> pending{ slot };
  while (!pending.empty()) {
    Node& n = ctx.nodes[pending.back()];
    pending.pop_back();
    n.unrounded = Layout{};
    n.relaid = true;
    for (const NodeId child : n.children) pending.push_back(child.slot());
  }
}

Size<float> leaf_layout(Context& ctx, std::uint32_t slot, const Input& in) {
  Node& n = ctx.nodes[slot];
  const Box b = resolve_box(n.style, in);
  const float pbw = horizontal(b.pb);
  const float pbh = vertical(b.pb);
  if (b.known.width && b.known.height) return { *b.known.width, *b.known.height };

  Size<float> content{ 0.0f, 0.0f };
  if (ctx.measure) {
    const KnownSize known_content{ minus(b.known.width, pbw), minus(b.known.height, pbh) };
    const AvailableSize avail = content_available(b, in.available);
    content = (*ctx.measure)(known_content, avail, NodeId::make(slot, n.generation));
  }
  // A known width is taken as it stands. Otherwise pbw is a floor applied after the clamp: empty
  // content with pbw 20 and a maximum of 10 gives 20.
  const float w = b.known.width ? *b.known.width
                                : std::max(clamp(content.width + pbw, b.min.width, b.max.width), pbw);
  const float h = b.known.height
                      ? *b.known.height
                      : std::max(clamp(content.height + pbh, b.min.height, b.max.height), pbh);
  return { w, h };
}

// Turns free space into an offset before the first item and extra space between neighbours;
// flex_layout adds its gap on top of the latter. End and Center let a negative free through, so an
// overflow of 20 starts centred items at -10.
Distribution distribute(AlignContent mode, float free, std::size_t count) {
  if (count == 0) return {};
  const float n = static_cast<float>(count);
  switch (mode) {
    case AlignContent::Start:
    case AlignContent::FlexStart:
    case AlignContent::Stretch: return {};
    case AlignContent::End:
    case AlignContent::FlexEnd: return { free, 0.0f };
    case AlignContent::Center: return { free / 2.0f, 0.0f };
    case AlignContent::SpaceBetween:
      // A single item has no neighbour, and the test also keeps n - 1 from being a zero divisor.
      // With free 60 and 3 items, between is 30.
      if (free <= 0.0f || count == 1) return {};
      return { 0.0f, free / (n - 1.0f) };
    // Both fall back to safe centre: centred when there is room, packed at the start when
    // the items overflow.
    case AlignContent::SpaceAround:
      if (free <= 0.0f) return {};
      // Half a share goes at either end: free 60 over 3 items starts at 10 with 20 between.
      return { free / n / 2.0f, free / n };
    case AlignContent::SpaceEvenly:
      if (free <= 0.0f) return {};
      return { free / (n + 1.0f), free / (n + 1.0f) };
  }
  return {};
}

float align_offset(Align align, float space, float size) {
  switch (align) {
    case Align::End:
    case Align::FlexEnd: return space - size;
    case Align::Center: return (space - size) / 2.0f;
    case Align::Start:
    case Align::FlexStart:
    case Align::Baseline:
    case Align::Stretch: break;
  }
  return 0.0f;
}

namespace {

// The offset of a child's margin box of size `outer` from the start of `space` when it sits
// at its static position in a flex container: along the main axis when `main`.
float flex_static_offset(const FlexPlacement& flex, bool main, Align align_self, float space,
                         float outer) {
  const float free = space - outer;
  // The child counts as the only item, so distribute gets a count of 1: SpaceBetween gives 0, and
  // SpaceAround and SpaceEvenly centre it when free is positive.
  const float flow = main ? distribute(flex.justify, free, 1).start
                          : align_offset(align_self, space, outer);
  const bool mirrored = main ? flex.reverse : flex.wrap_reverse;
  // In a reversed flow the offset is counted from the far end: free 100 with flow 0 places the
  // child at 100.
  return mirrored ? free - flow : flow;
}

}  // namespace

// Needs the container's final size. A child is sized from its styles, then its insets, then a
// probe, and is laid out in full before it is placed. With a null flex the static position is the
// content start.
void layout_absolute_children(Context& ctx, std::uint32_t slot, Size<float> container,
                              const FlexPlacement* flex) {
  const Node& parent = ctx.nodes[slot];
  const std::optional<float> outer_width = container.width;
  // Border widths resolve like the parent's own did; percentages here are rare.
  const Edges<float> border = resolve_edges(parent.style.border, outer_width);
  const Edges<float> padding = resolve_edges(parent.style.padding, outer_width);
  // Percentages and insets resolve against the container less its borders. Both fields are set
  // here, which is why later code reads them unchecked.
  const OptSize area{ std::max(container.width - horizontal(border), 0.0f),
                      std::max(container.height - vertical(border), 0.0f) };

  for (std::size_t i = 0; i < ctx.nodes[slot].children.size(); ++i) {
    const std::uint32_t child = ctx.nodes[slot].children[i].slot();
    const Style& cs = ctx.nodes[child].style;
    if (cs.position != Position::Absolute || cs.display == Display::None) continue;

    const std::optional<float> left = resolve(cs.inset.left, area.width);
    const std::optional<float> right = resolve(cs.inset.right, area.width);
    const std::optional<float> top = resolve(cs.inset.top, area.height);
    const std::optional<float> bottom = resolve(cs.inset.bottom, area.height);
    const Edges<float> margin = resolve_edges(cs.margin, area.width);
    const OptSize min = apply_aspect_ratio(resolve_size(cs.min_size, area), cs.aspect_ratio);
    const OptSize max = apply_aspect_ratio(resolve_size(cs.max_size, area), cs.aspect_ratio);
    OptSize known = apply_aspect_ratio(resolve_size(cs.size, area), cs.aspect_ratio);
    // Opposite insets fix a missing width: an area of 300 with left 10, right 20 and no margins
    // gives 270.
    if (!known.width && left && right) {
      known.width = std::max(*area.width - *left - *right - horizontal(margin), 0.0f);
    }
    if (!known.height && top && bottom) {
      known.height = std::max(*area.height - *top - *bottom - vertical(margin), 0.0f);
    }
    // The ratio is applied again because a width found from the insets can now supply a missing
    // height; the limits come last.
    known = clamp(apply_aspect_ratio(known, cs.aspect_ratio), min, max);

    const AvailableSize avail{
      AvailableSpace::definite(std::max(*area.width - left.value_or(0) - right.value_or(0), 0.0f)),
      AvailableSpace::definite(std::max(*area.height - top.value_or(0) - bottom.value_or(0), 0.0f)),
    };
    Size<float> size{ known.width.value_or(0.0f), known.height.value_or(0.0f) };
    if (!known.width || !known.height) {
      size = compute(ctx, child, Input{ RunMode::ComputeSize, SizingMode::InherentSize, known, area, avail });
    }
    const OptSize final_known{ size.width, size.height };
    size = compute(ctx, child,
                   Input{ RunMode::PerformLayout, SizingMode::InherentSize, final_known, area, avail });

    // The static position: the content box's start, or where a flex container would put
    // the child as its only item.
    const Size<float> content{ std::max(*area.width - horizontal(padding), 0.0f),
                               std::max(*area.height - vertical(padding), 0.0f) };
    const Align align_self = cs.align_self.value_or(flex ? flex->align_items : Align::Stretch);
    auto static_offset = [&](bool horizontal_axis, float space, float outer) {
      if (!flex) return 0.0f;
      // Horizontal is the main axis in a row and vertical is in a column, so comparing the two
      // flags picks the right rule.
      return flex_static_offset(*flex, horizontal_axis == flex->row, align_self, space, outer);
    };
    float x;
    // When both insets are set, left decides. For right alone, a container of 400 with border 5,
    // right 10, no margin and width 100 gives 285.
    if (left) x = border.left + *left + margin.left;
    else if (right) x = container.width - border.right - *right - margin.right - size.width;
    else {
      x = border.left + padding.left + margin.left +
          static_offset(true, content.width, size.width + horizontal(margin));
    }
    float y;
    if (top) y = border.top + *top + margin.top;
    else if (bottom) y = container.height - border.bottom - *bottom - margin.bottom - size.height;
    else {
      y = border.top + padding.top + margin.top +
          static_offset(false, content.height, size.height + vertical(margin));
    }
    ctx.nodes[child].unrounded = Layout{ .location = { x, y }, .size = size };
  }
}

}  // namespace layout::detail
