#include "quorvel_compositor/render/retenido.hpp"

#include "render/fold_hash.hpp"

#include <fatal/fatal.hpp>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace quorvel_compositor::render::retenido {

Signature measure_sig_of(const NodeCore& node) {
  using hashing::FoldHash;
  // A change of natural size alone must re-measure the leaf as well.
  const std::optional<IntrinsicSize>& natural = node.rare_props().intrinsic_size;
  if (!node.text || node.text->runs) {
    if (!natural) return 0;
    FoldHash h;
    const std::uint32_t words[] = { FoldHash::bits(natural->w), FoldHash::bits(natural->h) };
    h.words(words);
    return h.value();
  }
  const TextSpec& t = *node.text;
  if (t.spans) return std::nullopt;  // spans are measured afresh every frame
  FoldHash h;
  h.bytes(t.text.data(), t.text.size());
  const std::uint32_t words[] = {
    FoldHash::bits(t.size),
    FoldHash::bits(t.weight),
    FoldHash::bits(t.line_height),
    t.align,
    t.italic,
    t.max_lines.has_value(),
    static_cast<std::uint32_t>(t.max_lines.value_or(0)),
    static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.max_lines.value_or(0)) >> 32),
    t.ellipsis,
    t.family.has_value(),
    FoldHash::bits(t.letter_spacing),
    FoldHash::bits(t.word_spacing),
    t.no_wrap,
    t.break_anywhere,
    FoldHash::bits(t.width),
    natural.has_value(),
    FoldHash::bits(natural ? natural->w : 0.0f),
    FoldHash::bits(natural ? natural->h : 0.0f),
    // The lengths go with the words, so the strings are hashed only when not empty.
    static_cast<std::uint32_t>(t.family ? t.family->size() : 0),
    static_cast<std::uint32_t>(t.font_features.size()),
    static_cast<std::uint32_t>(t.font_variations.size()),
  };
  h.words(words);
  if (t.family && !t.family->empty()) h.bytes(t.family->data(), t.family->size());
  if (!t.font_features.empty()) h.bytes(t.font_features.data(), t.font_features.size());
  if (!t.font_variations.empty()) h.bytes(t.font_variations.data(), t.font_variations.size());
  return h.value();
}

namespace {

// The four track lists lie together between the head and the tail.
static_assert(offsetof(LayoutStyle, grid_template_columns) == StyleBytes::HEAD + sizeof(LayoutStyle::grid_template_rows));
static_assert(offsetof(LayoutStyle, grid_auto_rows) == offsetof(LayoutStyle, grid_template_columns) + sizeof(LayoutStyle::grid_template_columns));
static_assert(offsetof(LayoutStyle, grid_auto_columns) == offsetof(LayoutStyle, grid_auto_rows) + sizeof(LayoutStyle::grid_auto_rows));
static_assert(offsetof(LayoutStyle, grid_auto_flow) == offsetof(LayoutStyle, grid_auto_columns) + sizeof(LayoutStyle::grid_auto_columns));

template <class... Fields>
constexpr bool plain_values = (std::is_trivially_copyable_v<Fields> && ...);

// Every field of the style, in order, so that a field added to it fails to compile here until it
// is sorted: into the kept bytes if it is a plain value, out of them (as the track lists are) if
// it holds a pointer, since equal pointers may come to mean other contents.
[[maybe_unused]] void sort_style_fields(const LayoutStyle& s) {
  [[maybe_unused]] const auto& [display, position, inset, size, min_size, max_size, aspect_ratio, margin, padding,
                                border, gap, align_items, align_self, justify_items, justify_self, align_content,
                                justify_content, flex_direction, flex_wrap, flex_basis, flex_grow, flex_shrink,
                                template_rows, template_columns, auto_rows, auto_columns, auto_flow, grid_row,
                                grid_column] = s;
  static_assert(plain_values<decltype(display), decltype(position), decltype(inset), decltype(size),
                             decltype(min_size), decltype(max_size), decltype(aspect_ratio), decltype(margin),
                             decltype(padding), decltype(border), decltype(gap), decltype(align_items),
                             decltype(align_self), decltype(justify_items), decltype(justify_self),
                             decltype(align_content), decltype(justify_content), decltype(flex_direction),
                             decltype(flex_wrap), decltype(flex_basis), decltype(flex_grow), decltype(flex_shrink)>,
                "the head of the kept bytes holds plain values only");
  static_assert(plain_values<decltype(auto_flow), decltype(grid_row), decltype(grid_column)>,
                "the tail of the kept bytes holds plain values only");
}

bool without_tracks(const LayoutStyle& style) {
  return style.grid_template_rows.empty() && style.grid_template_columns.empty() && style.grid_auto_rows.empty() &&
         style.grid_auto_columns.empty();
}

// The runs of bytes that the kept fields fill, with where each lies in the kept bytes. The bytes
// between runs belong to no field and hold whatever the style's memory held before, so two
// equal styles may well differ there. Each run goes from a field to a later one, in the order
// sort_style_fields names them.
struct Run {
  std::size_t from;  // in the style
  std::size_t size;
  std::size_t at;  // in the kept bytes
};

constexpr std::size_t TAIL_START = sizeof(LayoutStyle) - StyleBytes::TAIL;
constexpr Run head_run(std::size_t from, std::size_t to) { return { from, to - from, from }; }
constexpr Run tail_run(std::size_t from, std::size_t to) { return { from, to - from, from - TAIL_START + StyleBytes::HEAD }; }

constexpr Run RUNS[] = {
  head_run(offsetof(LayoutStyle, display), offsetof(LayoutStyle, position) + sizeof(LayoutStyle::position)),
  head_run(offsetof(LayoutStyle, inset), offsetof(LayoutStyle, flex_wrap) + sizeof(LayoutStyle::flex_wrap)),
  head_run(offsetof(LayoutStyle, flex_basis), offsetof(LayoutStyle, flex_shrink) + sizeof(LayoutStyle::flex_shrink)),
  tail_run(offsetof(LayoutStyle, grid_auto_flow), offsetof(LayoutStyle, grid_auto_flow) + sizeof(LayoutStyle::grid_auto_flow)),
  tail_run(offsetof(LayoutStyle, grid_row), offsetof(LayoutStyle, grid_column) + sizeof(LayoutStyle::grid_column)),
};

const std::byte* bytes_of(const LayoutStyle& style) { return reinterpret_cast<const std::byte*>(&style); }

}  // namespace

bool StyleBytes::matches(const LayoutStyle& style) const {
  if (!known || !without_tracks(style)) return false;
  for (const Run& r : RUNS) {
    if (std::memcmp(bytes_of(style) + r.from, bytes + r.at, r.size) != 0) return false;
  }
  return true;
}

void StyleBytes::keep(const LayoutStyle& style) {
  // Tracks are compared by the engine's copy every frame.
  known = without_tracks(style);
  if (!known) return;
  for (const Run& r : RUNS) std::memcpy(bytes + r.at, bytes_of(style) + r.from, r.size);
}

void intercambiar_retenido(RetainedLayout& retained, std::vector<std::uint32_t>& child_counts,
                           std::vector<Signature>& signatures) {
  std::swap(retained.child_counts, child_counts);
  std::swap(retained.signatures, signatures);
}

namespace detail {

void finish(LayoutTree& tree, RetainedLayout& retained, NodeList nodes, bool reused) {
  std::vector<Signature>& fresh = retained.spare_signatures;
  fresh.clear();
  if (reused) {
    // 4. A changed (or unknowable) signature dirties the node's layout node and its ancestors.
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      const Signature sig = measure_sig_of(nodes[j]);
      const bool known = j < retained.signatures.size();
      if (!known || !sig || !retained.signatures[j] || *sig != *retained.signatures[j]) {
        if (!tree.engine().mark_dirty(nodes[j].layout.engine())) fatal::fail("retained layout node is not live");
      }
      fresh.push_back(sig);
    }
  } else {
    // 5. A full mount: the ids of the new nodes.
    retained.node_ids.clear();
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      retained.node_ids.push_back(nodes[j].layout);
      fresh.push_back(measure_sig_of(nodes[j]));
    }
  }
  // 6. The new lists become current; the old ones are next frame's spares.
  intercambiar_retenido(retained, retained.spare_child_counts, retained.spare_signatures);
}

bool measures_alike(const NodeCore& before, const std::optional<TextSpec>& text,
                    const std::optional<IntrinsicSize>& natural) {
  if (before.rare_props().intrinsic_size != natural) return false;
  const std::optional<TextSpec>& old = before.text;
  if (old.has_value() != text.has_value()) return false;
  if (!text) return true;
  const TextSpec& a = *old;
  const TextSpec& b = *text;
  if (a.spans || b.spans) return false;
  return a.runs.has_value() == b.runs.has_value() && a.size == b.size && a.weight == b.weight &&
         a.line_height == b.line_height && a.letter_spacing == b.letter_spacing && a.word_spacing == b.word_spacing &&
         a.width == b.width && a.italic == b.italic && a.ellipsis == b.ellipsis && a.underline == b.underline &&
         a.strikethrough == b.strikethrough && a.no_wrap == b.no_wrap && a.break_anywhere == b.break_anywhere &&
         a.align == b.align && a.max_lines == b.max_lines && a.text == b.text && a.family == b.family &&
         a.font_features == b.font_features && a.font_variations == b.font_variations;
}

void remeasure(LayoutTree& tree, MountedMaps& maps, RetainedLayout& retained, const NodeCore& node, std::size_t i,
               bool leaf) {
  if (leaf) {
    const std::optional<IntrinsicSize>& natural = node.rare_props().intrinsic_size;
    if (natural) {
      maps.intrinsic.insert_or_assign(node.layout, *natural);
    } else {
      maps.intrinsic.erase(node.layout);
    }
    if (node.text && !node.text->runs) {
      maps.text_measures.set(node.layout, *node.text);
    } else {
      maps.text_measures.erase(node.layout);
    }
  }
  retained.signatures[i] = measure_sig_of(node);
  if (!tree.engine().mark_dirty(node.layout.engine())) fatal::fail("retained layout node is not live");
}

bool same_list(const RetainedLayout& retained, NodeList previous, const MountedMaps& previous_maps) {
  const std::size_t n = retained.node_ids.size();
  if (previous_maps.retained_stamp == 0 || previous_maps.retained_stamp != retained.stamp) return false;
  if (previous.size() != n || retained.signatures.size() != n || previous_maps.root != retained.root) return false;
  for (std::size_t j = 0; j < n; ++j) {
    if (previous[j].layout != retained.node_ids[j]) return false;
  }
  return true;
}

std::uint64_t next_stamp() {
  static std::atomic<std::uint64_t> counter { 0 };
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace detail

}  // namespace quorvel_compositor::render::retenido
