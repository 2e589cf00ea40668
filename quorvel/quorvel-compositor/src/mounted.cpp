/*
 * Keeps the measuring data of text nodes in a dense pool and runs layout over it. Live records
 * fill slots 0 to used_ - 1, owners_ names the id in a slot and index_ leads from the id back to
 * it; set, erase and clear must keep the three in step. layout_mounted hands the tree a callback
 * that ends in measure_leaf, which looks the id up in those records.
 */
#include "quorvel_compositor/mounted.hpp"

#include "quorvel_compositor/render/medicion.hpp"

#include <algorithm>

namespace quorvel_compositor {

namespace {

// Assigns through the existing storage, so a record refilled with a string of the same length
// or shorter allocates nothing.
template <class T>
void assign_optional(std::optional<T>& to, const std::optional<T>& from) {
  if (!from) {
    // Destroys the held value, so the next present source takes the emplace branch and builds a
    // new one.
    to.reset();
  } else if (to) {
    *to = *from;
  } else {
    to.emplace(*from);
  }
}

}  // namespace

// The spec's colour and colour runs are not copied here.
void TextMeasure::assign(const TextSpec& spec) {
  text = spec.text;
  assign_optional(family, spec.family);
  assign_optional(spans, spec.spans);
  font_features = spec.font_features;
  font_variations = spec.font_variations;
  max_lines = spec.max_lines;
  size = spec.size;
  line_height = spec.line_height;
  weight = spec.weight;
  letter_spacing = spec.letter_spacing;
  word_spacing = spec.word_spacing;
  width = spec.width;
  italic = spec.italic;
  ellipsis = spec.ellipsis;
  underline = spec.underline;
  strikethrough = spec.strikethrough;
  no_wrap = spec.no_wrap;
  break_anywhere = spec.break_anywhere;
  align = spec.align;
}

void TextMeasures::set(LayoutNodeId id, const TextSpec& spec) {
  std::uint32_t slot = 0;
  if (const std::uint32_t* known = index_.find(id)) {
    slot = *known;
  } else {
    // used_ can be below the pool size after an erase or a clear. With 3 used and 5 pooled, slot 3
    // is an old record whose storage assign fills again.
    slot = static_cast<std::uint32_t>(used_++);
    if (slot == pool_.size()) pool_.emplace_back();
    if (slot >= owners_.size()) owners_.resize(slot + 1);
    owners_[slot] = id;
    index_.insert_or_assign(id, slot);
  }
  pool_[slot].assign(spec);
}

void TextMeasures::erase(LayoutNodeId id) {
  const std::uint32_t* known = index_.find(id);
  if (known == nullptr) return;
  // Copied out first, because known points into the index that the next line changes.
  const std::uint32_t slot = *known;
  index_.erase(id);
  const std::size_t last = --used_;
  // The last live record fills the hole: erasing slot 1 of 4 brings slot 3 down to 1. Swapping
  // leaves the erased record past the end, ready for reuse by set.
  if (slot != last) {
    std::swap(pool_[slot], pool_[last]);
    owners_[slot] = owners_[last];
    index_.insert_or_assign(owners_[slot], slot);
  }
}

const TextMeasure* TextMeasures::find(LayoutNodeId id) const {
  const std::uint32_t* slot = index_.find(id);
  // Use the pointer before the next set, erase or clear, which may move or overwrite the record.
  return slot ? &pool_[*slot] : nullptr;
}

void TextMeasures::clear() {
  // The pool follows the shrink rule of the index: more than four times what was used goes.
  const std::size_t n = std::max<std::size_t>(used_, 1);
  // With 10 used, a pool of 41 shrinks to 20 and one of 40 stays. With none used n is 1, so up to
  // 4 records are kept.
  if (pool_.size() > 4 * n) pool_.resize(2 * n);
  index_.clear_for_reuse();
  used_ = 0;
}

NodeCore::NodeCore(const NodeCore& o)
    : layout(o.layout),
      subtree_end(o.subtree_end),
      text(o.text),
      paint_with(o.paint_with),
      semantics(o.semantics),
      alpha(o.alpha),
      radius(o.radius),
      background(o.background),
      hover_background(o.hover_background),
      over(o.over),
      clip(o.clip),
      has_layout_builder(o.has_layout_builder),
      memo_key(o.memo_key),
      scene(o.scene),
      handlers(o.handlers) {}

const RareProps& NodeCore::no_rare_props() {
  static const RareProps empty {};
  return empty;
}

quorvel_layout::MeasuredSize measure_leaf(const MountedMaps& maps, quorvel_text::Typesetter& typesetter,
                                          quorvel_layout::KnownSize known, quorvel_layout::AvailableSize available,
                                          LayoutNodeId id) {
  // A text record wins over an intrinsic size held for the same id.
  if (const TextMeasure* m = maps.text_measures.find(id)) {
    return render::medicion::measure_text_node(typesetter, *m, known, available);
  }
  if (const IntrinsicSize* s = maps.intrinsic.find(id)) {
    return quorvel_layout::measure_intrinsic(known, available, s->w, s->h);
  }
  // A leaf with neither takes no room.
  return { 0.0f, 0.0f };
}

tl::expected<ComputedLayout, quorvel_layout::LayoutError> layout_mounted(LayoutTree& tree, const MountedMaps& maps,
                                                                          quorvel_text::Typesetter& typesetter,
                                                                          float width, float height,
                                                                          std::optional<ComputedLayout> previous) {
  auto measure = [&](quorvel_layout::KnownSize known, quorvel_layout::AvailableSize available, LayoutNodeId id) {
    return measure_leaf(maps, typesetter, known, available, id);
  };
  // previous is given up to the tree here.
  return tree.compute_with_measure_reciclando(maps.root, width, height, measure, std::move(previous));
}

}  // namespace quorvel_compositor
