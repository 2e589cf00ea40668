// The flexbox algorithm: items, flex base sizes with automatic minimum sizes, lines, flexible
// lengths, cross sizes, alignment, then placement.
#include "algorithm.hpp"

#include <cmath>
#include <span>

namespace layout::detail {

namespace {

// Holds one in-flow child as flex_layout works through its steps. Main and cross sizes include pb
// but not margins; inner_base is the exception, with pb taken out. The fields fill in order, so a
// later step may rely on those set by earlier ones.
struct Item {
  std::uint32_t slot { 0 };
  OptSize size, min, max;
  Edges<float> margin;
  Edges<bool> margin_auto;
  Edges<float> pb;
  Align align { Align::Stretch };
  float grow { 0 }, shrink { 0 };
  std::optional<float> cross_known;  // cross size treated as definite while sizing the base
  float base { 0 }, inner_base { 0 }, hypo { 0 };
  float min_main { 0 };
  std::optional<float> max_main;
  // Set to hypo, then rewritten in each round until frozen; from then on it is the item's used
  // main size. violation is how far the last clamp moved it, positive when raised.
  float target { 0 };
  bool frozen { false };
  float violation { 0 };
  float hypo_cross { 0 }, cross { 0 };
  // Offsets of the item's box in flow order, its start margin included; they turn physical when
  // the final step mirrors reversed axes. cross_offset counts from its line, not from the
  // container.
  float main_offset { 0 }, cross_offset { 0 };
};

// A half-open range of indices into items, so items must keep their order once lines exist. A
// container without items still gets one line, with begin and end both 0.
struct Line {
  std::size_t begin { 0 }, end { 0 };
  float cross { 0 };
  float offset { 0 };
};

// Translates between flow directions and physical edges, so the steps can work along one main and
// one cross axis. reverse affects the main axis and wrap_reverse the cross axis; sums of both
// margins do not depend on either.
struct Axes {
  bool row;
  bool reverse;
  bool wrap_reverse;
  float margin_main(const Item& it) const {
    return row ? horizontal(it.margin) : vertical(it.margin);
  }
  float margin_cross(const Item& it) const {
    return row ? vertical(it.margin) : horizontal(it.margin);
  }
  // Margins in flow order (reversed directions start at the physical end).
  float flow_main_start(const Edges<float>& m) const {
    return reverse ? main_end(m, row) : main_start(m, row);
  }
  float flow_cross_start(const Edges<float>& m) const {
    return wrap_reverse ? cross_end(m, row) : cross_start(m, row);
  }
  // For a row-reverse container main start is the right edge, so this reads margin_auto.right.
  // auto_main_end picks the opposite edge, and the cross pair does the same under wrap_reverse.
  bool auto_main_start(const Item& it) const {
    return reverse ? (row ? it.margin_auto.right : it.margin_auto.bottom)
                   : (row ? it.margin_auto.left : it.margin_auto.top);
  }
  bool auto_main_end(const Item& it) const {
    return reverse ? (row ? it.margin_auto.left : it.margin_auto.top)
                   : (row ? it.margin_auto.right : it.margin_auto.bottom);
  }
  bool auto_cross_start(const Item& it) const {
    return wrap_reverse ? (row ? it.margin_auto.bottom : it.margin_auto.right)
                        : (row ? it.margin_auto.top : it.margin_auto.left);
  }
  bool auto_cross_end(const Item& it) const {
    return wrap_reverse ? (row ? it.margin_auto.top : it.margin_auto.left)
                        : (row ? it.margin_auto.bottom : it.margin_auto.right);
  }
  float pb_main(const Item& it) const { return row ? horizontal(it.pb) : vertical(it.pb); }
  float pb_cross(const Item& it) const { return row ? vertical(it.pb) : horizontal(it.pb); }
};

// Resolves the flexible lengths of one line: grow or shrink toward `inner_main`, freezing
// items that hit their min or max size until the free space is used.
void resolve_flexible(std::span<Item> line, float inner_main, float gap, const Axes& ax) {
  // Three items with a gap of 10 use 20. The empty case is split off because size() - 1 would wrap
  // around for an unsigned zero.
  const float gaps = line.empty() ? 0.0f : gap * static_cast<float>(line.size() - 1);
  float hypo_sum = gaps;
  for (const Item& it : line) hypo_sum += it.hypo + ax.margin_main(it);
  const bool growing = hypo_sum < inner_main;

  for (Item& it : line) {
    it.target = it.hypo;
    const float factor = growing ? it.grow : it.shrink;
    // Items with no factor stay at hypo from the start, as do those whose own limits already moved
    // them against the chosen direction, such as a maximum that pulled hypo below base while the
    // line grows.
    it.frozen = factor == 0.0f || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
  }
  auto free_space = [&] {
    float used = gaps;
    for (const Item& it : line) used += (it.frozen ? it.target : it.base) + ax.margin_main(it);
    return inner_main - used;
  };
  const float initial_free = free_space();

  // A round freezes at least one item that is still free, so size() rounds settle the line and one
  // more sees that all are frozen.
  for (std::size_t round = 0; round <= line.size(); ++round) {
    bool all_frozen = true;
    float factors = 0.0f;
    float scaled_shrink = 0.0f;
    for (const Item& it : line) {
      if (it.frozen) continue;
      all_frozen = false;
      factors += growing ? it.grow : it.shrink;
      scaled_shrink += it.shrink * it.inner_base;
    }
    if (all_frozen) break;
    float free = free_space();
    // Factors below 1 in total leave space unused: a lone item with grow 0.5 and 100 free takes
    // 50. The smaller magnitude wins, so this cap cannot enlarge what is handed out.
    if (factors < 1.0f) {
      const float scaled = initial_free * factors;
      if (std::fabs(scaled) < std::fabs(free)) free = scaled;
    }
    float total_violation = 0.0f;
    for (Item& it : line) {
      if (it.frozen) continue;
      it.target = it.base;
      if (free != 0.0f) {
        if (growing && factors > 0.0f) it.target = it.base + free * it.grow / factors;
        if (!growing && scaled_shrink > 0.0f) {
          // Shrinking is weighted by inner size: -60 over inner bases 200 and 100 with equal
          // factors takes 40 and 20. pb carries no weight, as it cannot shrink.
          it.target = it.base + free * (it.shrink * it.inner_base) / scaled_shrink;
        }
      }
      const float clamped = std::max(clamp(it.target, it.min_main, it.max_main), 0.0f);
      it.violation = clamped - it.target;
      it.target = clamped;
      total_violation += it.violation;
    }
    for (Item& it : line) {
      if (it.frozen) continue;
      // Only items clamped in the prevailing direction freeze, and the rest share again. Two items
      // of base 0 and grow 1 in 90 both aim for 45; a maximum of 30 on the first gives a violation
      // of -15, so it freezes at 30 and the second gets 60 next round.
      if (total_violation > 0.0f) it.frozen = it.violation > 0.0f;
      else if (total_violation < 0.0f) it.frozen = it.violation < 0.0f;
      else it.frozen = true;
    }
  }
}

}  // namespace

// Item main sizes are settled first, since cross sizes are measured at the flexed main size, and
// line and container cross sizes follow from those. A ComputeSize call leaves once the container's
// size is known; a full layout goes on to place lines, items and absolute children.
Size<float> flex_layout(Context& ctx, std::uint32_t slot, const Input& in) {
  const Style& s = ctx.nodes[slot].style;
  const Axes ax{
    .row = is_row(s.flex_direction),
    .reverse = s.flex_direction == FlexDirection::RowReverse ||
               s.flex_direction == FlexDirection::ColumnReverse,
    .wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse,
  };
  const bool row = ax.row;
  const bool wrap = s.flex_wrap != FlexWrap::NoWrap;

  const Container container = open_container(s, in);
  const Box& b = container.box;
  if (container.sized) return { *b.known.width, *b.known.height };
  const float pb_main = row ? horizontal(b.pb) : vertical(b.pb);
  const float pb_cross = row ? vertical(b.pb) : horizontal(b.pb);
  const OptSize& inner_known = container.inner_known;
  const AvailableSize& avail = container.avail;
  const AvailableSpace avail_main = main_of(avail, row);
  const AvailableSpace avail_cross = cross_of(avail, row);
  const float gap_main = resolve_or_zero(main_of(s.gap, row), main_of(inner_known, row));
  const float gap_cross = resolve_or_zero(cross_of(s.gap, row), cross_of(inner_known, row));

  // 1. Flex items: in-flow children in order.
  std::vector<Item> items;
  items.reserve(ctx.nodes[slot].children.size());
  const bool has_absolute = for_each_in_flow(ctx, slot, in.mode, [&](std::uint32_t child) {
    const Style& cs = ctx.nodes[child].style;
    Item it;
    it.slot = child;
    it.size = apply_aspect_ratio(resolve_size(cs.size, inner_known), cs.aspect_ratio);
    it.min = apply_aspect_ratio(resolve_size(cs.min_size, inner_known), cs.aspect_ratio);
    it.max = apply_aspect_ratio(resolve_size(cs.max_size, inner_known), cs.aspect_ratio);
    // Edges on all four sides resolve against the inner width, the top and bottom ones too.
    it.margin = resolve_edges(cs.margin, inner_known.width);
    it.margin_auto = { cs.margin.left.is_auto(), cs.margin.right.is_auto(),
                       cs.margin.top.is_auto(), cs.margin.bottom.is_auto() };
    it.pb = resolve_edges(cs.padding, inner_known.width) + resolve_edges(cs.border, inner_known.width);
    it.align = cs.align_self.value_or(s.align_items.value_or(Align::Stretch));
    // Negative or non-numeric factors count as zero.
    it.grow = cs.flex_grow > 0.0f && std::isfinite(cs.flex_grow) ? cs.flex_grow : 0.0f;
    it.shrink = cs.flex_shrink > 0.0f && std::isfinite(cs.flex_shrink) ? cs.flex_shrink : 0.0f;
    items.push_back(it);
  });

  // 2. Flex base sizes, automatic minimum sizes and hypothetical main sizes.
  const std::optional<float> inner_cross_known = cross_of(inner_known, row);
  for (Item& it : items) {
    const Style& cs = ctx.nodes[it.slot].style;
    const float item_pb_main = ax.pb_main(it);
    std::optional<float> cross_known = cross_of(it.size, row);
    // A stretched item in a single line of known cross size can count on that size before its base
    // is measured: 200 inside with margins of 10 and 10 gives 180. An auto cross margin rules this
    // out, because it takes the free space instead.
    if (!cross_known && !wrap && inner_cross_known && it.align == Align::Stretch &&
        !ax.auto_cross_start(it) && !ax.auto_cross_end(it)) {
      cross_known = std::max(clamp(*inner_cross_known - ax.margin_cross(it), cross_of(it.min, row),
                                   cross_of(it.max, row)),
                             ax.pb_cross(it));
    }
    it.cross_known = cross_known;
    // In a row the available height hardly ever changes an item's width, and leaving it out
    // lets the probes of a sizing pass and of the final pass share cached answers.
    const AvailableSpace child_cross_avail = cross_known ? AvailableSpace::definite(*cross_known)
                                             : row       ? AvailableSpace::max_content()
                                                         : avail_cross;

    // The base comes from flex_basis, then the main size, then the ratio and known cross size, and
    // last from the content. With ratio 2 and a cross size of 50, a row gets 100 and a column 25.
    std::optional<float> basis = resolve(cs.flex_basis, main_of(inner_known, row));
    if (!basis) basis = main_of(it.size, row);
    const std::optional<float> ratio = usable_ratio(cs.aspect_ratio);
    if (!basis && cross_known && ratio) {
      basis = row ? *cross_known * *ratio : *cross_known / *ratio;
    }
    const bool content_basis = !basis;
    if (basis) {
      it.base = *basis;
    } else {
      const AvailableSpace main_probe = avail_main.kind == AvailableSpace::Kind::MinContent
                                            ? AvailableSpace::min_content()
                                            : AvailableSpace::max_content();
      // The base size is the content's, before the item's own main-axis min and max clamp it
      // (they clamp the hypothetical size below and the flexed size). Items without either
      // keep the plain query, which other probes share in the cache.
      const bool clamped_main = main_of(it.min, row) || main_of(it.max, row);
      const Unclamped unclamped = !clamped_main ? Unclamped::None
                                  : row         ? Unclamped::Width
                                                : Unclamped::Height;
      const Input probe{ RunMode::ComputeSize, SizingMode::InherentSize,
                         from_axes<std::optional<float>>(std::nullopt, cross_known, row),
                         inner_known, from_axes(main_probe, child_cross_avail, row), unclamped };
      it.base = main_of(compute(ctx, it.slot, probe), row);
    }
    // A basis smaller than pb is raised to it, which keeps inner_base, the shrink weight, from
    // going negative.
    it.base = std::max(it.base, item_pb_main);
    it.inner_base = it.base - item_pb_main;

    std::optional<float> min_main = main_of(it.min, row);
    // The automatic minimum size: an item never shrinks below its min-content size (or its
    // specified size when smaller). A content-sized item that can neither grow nor shrink
    // already sits at or above that size, so it needs no probe.
    if (!min_main && (!content_basis || it.grow > 0.0f || it.shrink > 0.0f)) {
      const Input probe{ RunMode::ComputeSize, SizingMode::ContentSize,
                         from_axes<std::optional<float>>(std::nullopt, cross_known, row),
                         inner_known,
                         from_axes(AvailableSpace::min_content(), child_cross_avail, row) };
      float content = main_of(compute(ctx, it.slot, probe), row);
      // The content minimum is capped by the item's maximum and by its specified or transferred
      // size: min-content 120 with a specified 80 gives 80.
      if (const auto max_main = main_of(it.max, row)) content = std::min(content, *max_main);
      if (const auto specified = main_of(it.size, row)) {
        content = std::min(content, *specified);
      } else if (cross_known && ratio) {
        const float transferred = row ? *cross_known * *ratio : *cross_known / *ratio;
        content = std::min(content, transferred);
      }
      min_main = content;
    }
    it.min_main = std::max(min_main.value_or(0.0f), item_pb_main);
    it.max_main = main_of(it.max, row);
    // Clamping goes into hypo and leaves base alone, because resolve_flexible needs both to tell
    // which way an item's limits pushed it.
    it.hypo = clamp(it.base, it.min_main, it.max_main);
  }

  // 3. Lines.
  std::vector<Line> lines;
  if (!wrap) {
    lines.push_back({ 0, items.size() });
  } else {
    // Under max-content with no known main size there is no limit and one line takes everything;
    // under min-content the limit is 0, so items of any real size get a line each.
    float limit = INF;
    if (const auto known_main = main_of(inner_known, row)) limit = *known_main;
    else if (avail_main.is_definite()) limit = avail_main.value;
    else if (avail_main.kind == AvailableSpace::Kind::MinContent) limit = 0.0f;
    Line line{ 0, 0 };
    float used = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].hypo + ax.margin_main(items[i]);
      // The first item of a line is accepted whatever its size, so no line is empty while items
      // remain. The small tolerance absorbs float rounding: with limit 100 and gap 10, two items
      // of 45 fill a line exactly, and a third breaks.
      if (i > line.begin && used + gap_main + outer > limit + 1e-3f) {
        line.end = i;
        lines.push_back(line);
        line = Line{ i, i };
        used = 0.0f;
      }
      used += (i > line.begin ? gap_main : 0.0f) + outer;
    }
    line.end = items.size();
    lines.push_back(line);
  }

  // 4. The container's inner main size.
  float inner_main;
  if (const auto known_main = main_of(inner_known, row)) {
    inner_main = *known_main;
  } else {
    float longest = 0.0f;
    for (const Line& line : lines) {
      float sum = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        sum += items[i].hypo + ax.margin_main(items[i]) + (i > line.begin ? gap_main : 0.0f);
      }
      longest = std::max(longest, sum);
    }
    // Wrapped content claims the whole available main size: if 300 is available and the longest of
    // two lines is 250, the result is 300 before limits.
    if (avail_main.is_definite() && lines.size() > 1) longest = std::max(longest, avail_main.value);
    inner_main = std::max(
        clamp(longest + pb_main, main_of(b.min, row), main_of(b.max, row)) - pb_main, 0.0f);
  }

  // 5. Flexible lengths.
  for (const Line& line : lines) {
    resolve_flexible(std::span<Item>(items).subspan(line.begin, line.end - line.begin), inner_main,
                     gap_main, ax);
  }

  // 6. Hypothetical cross sizes.
  for (Item& it : items) {
    const auto min_cross = cross_of(it.min, row);
    const auto max_cross = cross_of(it.max, row);
    // This repeats the test that set cross_known in step 2. Once an item with its own cross size
    // is ruled out, passing it means that cross_known holds a value.
    const bool stretched = !wrap && inner_cross_known && it.align == Align::Stretch &&
                           !ax.auto_cross_start(it) && !ax.auto_cross_end(it);
    if (const auto cross = cross_of(it.size, row)) {
      it.hypo_cross = clamp(*cross, min_cross, max_cross);
    } else if (stretched) {
      it.hypo_cross = *it.cross_known;  // the line's size decides; no probe needed
    } else {
      const AvailableSpace cross_avail = row ? AvailableSpace::max_content() : avail_cross;
      // The main size is fixed at the flexed target, so wrapped content in a row reports the
      // height it needs at its real width.
      const Input probe{ RunMode::ComputeSize, SizingMode::InherentSize,
                         from_axes<std::optional<float>>(it.target, std::nullopt, row), inner_known,
                         from_axes(AvailableSpace::definite(it.target), cross_avail, row) };
      it.hypo_cross = clamp(cross_of(compute(ctx, it.slot, probe), row), min_cross, max_cross);
    }
    it.hypo_cross = std::max(it.hypo_cross, ax.pb_cross(it));
  }

  // 7. Line cross sizes.
  if (!wrap && inner_cross_known) {
    lines[0].cross = *inner_cross_known;
  } else {
    for (Line& line : lines) {
      line.cross = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        line.cross = std::max(line.cross, items[i].hypo_cross + ax.margin_cross(items[i]));
      }
    }
    if (!wrap) {
      // A lone line takes on the container's own limits, so a minimum height in a row becomes
      // space that stretched items fill.
      lines[0].cross = std::max(
          clamp(lines[0].cross + pb_cross, cross_of(b.min, row), cross_of(b.max, row)) - pb_cross,
          0.0f);
    }
  }
  const AlignContent align_content = s.align_content.value_or(AlignContent::Stretch);
  auto total_cross = [&] {
    float t = lines.empty() ? 0.0f : gap_cross * static_cast<float>(lines.size() - 1);
    for (const Line& line : lines) t += line.cross;
    return t;
  };
  // The container's inner cross size comes before stretching the lines: a size that only
  // its min or max fixes stretches them as a definite one does.
  const float inner_cross =
      inner_cross_known
          ? *inner_cross_known
          : std::max(clamp(total_cross() + pb_cross, cross_of(b.min, row), cross_of(b.max, row)) -
                         pb_cross,
                     0.0f);
  if (wrap && align_content == AlignContent::Stretch) {
    // Read once, before the loop changes the lines: 300 inside, two lines of 100 and a gap of 20
    // leave 80, so both grow by 40.
    const float extra = inner_cross - total_cross();
    if (extra > 0.0f) {
      for (Line& line : lines) line.cross += extra / static_cast<float>(lines.size());
    }
  }

  // 8. Used cross sizes: stretched items fill their line.
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      // An item keeps hypo_cross if it has its own cross size, an auto cross margin or another
      // alignment. Its min and max still hold when stretched, so it may fall short of its line.
      if (it.align == Align::Stretch && !cross_of(it.size, row) && !ax.auto_cross_start(it) &&
          !ax.auto_cross_end(it)) {
        it.cross = std::max(clamp(line.cross - ax.margin_cross(it), cross_of(it.min, row),
                                  cross_of(it.max, row)),
                            ax.pb_cross(it));
      } else {
        it.cross = it.hypo_cross;
      }
    }
  }

  // 9. Main-axis positions (auto margins first, then justify-content), in flow order.
  const AlignContent justify = s.justify_content.value_or(AlignContent::FlexStart);
  for (const Line& line : lines) {
    const std::size_t count = line.end - line.begin;
    float used = count ? gap_main * static_cast<float>(count - 1) : 0.0f;
    std::size_t autos = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += items[i].target + ax.margin_main(items[i]);
      autos += ax.auto_main_start(items[i]) + ax.auto_main_end(items[i]);
    }
    const float free = inner_main - used;
    // Auto margins take all positive free space before justify-content has a say: 60 free with two
    // auto sides gives 30 each. When items overflow they get nothing and justify applies.
    const float per_auto = free > 0.0f && autos ? free / static_cast<float>(autos) : 0.0f;
    const Distribution d = autos && free > 0.0f ? Distribution{} : distribute(justify, free, count);
    float cursor = d.start;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const float start_margin = ax.flow_main_start(it.margin) + (ax.auto_main_start(it) ? per_auto : 0.0f);
      const float end_margin = ax.margin_main(it) - ax.flow_main_start(it.margin) +
                               (ax.auto_main_end(it) ? per_auto : 0.0f);
      it.main_offset = cursor + start_margin;
      cursor += start_margin + it.target + end_margin + gap_main + d.between;
    }
  }

  // 10. Cross-axis positions within each line.
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const float outer = it.cross + ax.margin_cross(it);
      const float free = line.cross - outer;
      const bool a_start = ax.auto_cross_start(it);
      const bool a_end = ax.auto_cross_end(it);
      float offset;
      if (a_start || a_end) {
        const float room = std::max(free, 0.0f);
        // Two auto margins centre the item, a start one alone pushes it to the end, and an end one
        // alone leaves it at the start. Overflow counts as no room, so the offset is never
        // negative.
        offset = a_start && a_end ? room / 2.0f : (a_start ? room : 0.0f);
      } else {
        offset = align_offset(it.align, line.cross, outer);
      }
      it.cross_offset = offset + ax.flow_cross_start(it.margin);
    }
  }

  // 11. The container's size (its inner cross size was settled with the lines).
  const Size<float> size = from_axes(inner_main + pb_main, inner_cross + pb_cross, row);
  // Sizing ends here: positions matter to a full layout alone, and this function has not stored
  // one in a node yet.
  if (in.mode == RunMode::ComputeSize) return size;

  // 12. Line positions (align-content).
  if (wrap) {
    const float free = inner_cross - total_cross();
    const AlignContent mode = align_content == AlignContent::Stretch ? AlignContent::FlexStart
                                                                     : align_content;
    const Distribution d = distribute(mode, free, lines.size());
    float cursor = d.start;
    for (Line& line : lines) {
      line.offset = cursor;
      cursor += line.cross + gap_cross + d.between;
    }
  }

  // 13. Final layout of every item, then of absolutely positioned children.
  const float origin_main = main_start(b.pb, row);
  const float origin_cross = cross_start(b.pb, row);
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      const Input final_in{ RunMode::PerformLayout, SizingMode::InherentSize,
                            from_axes<std::optional<float>>(it.target, it.cross, row), inner_known,
                            from_axes(AvailableSpace::definite(it.target),
                                      AvailableSpace::definite(it.cross), row) };
      const Size<float> got = compute(ctx, it.slot, final_in);
      const float flow_main = it.main_offset;
      const float flow_cross = line.offset + it.cross_offset;
      // Reversal happens here by mirroring: in an inner main size of 300, an item of 100 at flow
      // offset 0 lands at 200.
      const float pos_main = ax.reverse ? inner_main - flow_main - it.target : flow_main;
      const float pos_cross = ax.wrap_reverse ? inner_cross - flow_cross - it.cross : flow_cross;
      const Point<float> loc = row ? Point<float>{ origin_main + pos_main, origin_cross + pos_cross }
                                   : Point<float>{ origin_cross + pos_cross, origin_main + pos_main };
      const Point<float> shift =
          relative_offset(ctx.nodes[it.slot].style, from_axes(inner_main, inner_cross, row));
      ctx.nodes[it.slot].unrounded = Layout{ .location = loc + shift, .size = got };
    }
  }
  if (has_absolute) {
    const FlexPlacement placement{ .row = row,
                                   .reverse = ax.reverse,
                                   .wrap_reverse = ax.wrap_reverse,
                                   .justify = justify,
                                   .align_items = s.align_items.value_or(Align::Stretch) };
    // Absolute children need the container's finished size, and the placement tells where the flow
    // would have put them when their insets are unset.
    layout_absolute_children(ctx, slot, size, &placement);
  }
  return size;
}

}  // namespace layout::detail
