// Text selection over the hit cache: finding the selected node by its key, and starting,
// extending and finishing a selection with the pointer.
#pragma once

#include "quorvel_ui/eventloop/detail/state.hpp"
#include "quorvel_ui/selection.hpp"

#include <quorvel_compositor/render/hit.hpp>

namespace quorvel_ui {

struct SelectableNode {
  quorvel_compositor::TextSpec spec;
  quorvel_compositor::Rect rect;
};

template <class Msg>
std::optional<SelectableNode> selectable_node_in(const quorvel_compositor::Mounted<Msg>& mounted,
                                                 const quorvel_compositor::ComputedLayout& layout, std::uint64_t key) {
  for (const auto& node : mounted.nodes) {
    if (node.rare_props().selectable != key) continue;
    // Only the first node with the key counts.
    if (!is_plain_text(node.text)) return std::nullopt;
    auto r = layout.get(node.layout);
    if (!r) return std::nullopt;
    return SelectableNode { *node.text, *r };
  }
  return std::nullopt;
}

// The overlay's node first, when it has one with the key that qualifies; then the main tree's.
template <class Msg>
std::optional<SelectableNode> selectable_by_key(const RenderCache<Msg>& cache, std::uint64_t key) {
  if (cache.overlay) {
    if (auto n = selectable_node_in(cache.overlay->mounted, cache.overlay->layout, key)) return n;
  }
  return selectable_node_in(cache.mounted, cache.layout, key);
}

// The selected text, over the selection clamped to the node's text as the frame paints it.
template <class Msg>
std::optional<std::string> texto_de_seleccion(const RenderCache<Msg>& cache, const TextSelection& sel) {
  auto node = selectable_by_key(cache, sel.key);
  if (!node) return std::nullopt;
  ::text::Selection range = sel.range;
  clamp_to_text(range, node->spec.text);
  return text_of_range(node->spec.text, range.byte_range());
}

// Clamps a kept selection to the text its node shows in `frame`, which an update may have
// shortened; true when it changed.
template <class Msg>
bool clamp_selection(TextSelection& sel, const RenderCache<Msg>& frame) {
  auto node = selectable_by_key(frame, sel.key);
  return node && clamp_to_text(sel.range, node->spec.text);
}

// Left press: starts a selection on selectable text under the pointer; true when it did.
template <App A>
bool start_selection(RuntimeState<A>& st) {
  using Msg = typename A::Msg;
  if (!st.core.frame.current()) return false;
  const RenderCache<Msg>& cache = *st.core.frame.current();
  const auto& mounted = cache.overlay ? cache.overlay->mounted : cache.mounted;
  const auto& layout = cache.overlay ? cache.overlay->layout : cache.layout;
  const float px = static_cast<float>(st.core.cursor_x);
  const float py = static_cast<float>(st.core.cursor_y);
  auto i = quorvel_compositor::render::hit::hit_test_selectable(mounted.list(), layout, px, py);
  if (!i) return false;
  const auto& node = mounted.nodes[*i];
  auto key = node.rare_props().selectable;
  auto rect = layout.get(node.layout);
  if (!key || !rect || !is_plain_text(node.text)) return false;
  const auto placed = build_selectable_layout(*st.typesetter, *node.text, *rect);
  if (!placed.layout) return false;
  auto at = ::text::select_at_point(*placed.layout, static_cast<float>(px - placed.x), static_cast<float>(py - placed.y));
  st.selection = TextSelection { at, *key, true };
  publicar_seleccion(std::nullopt);
  return true;
}

template <App A>
bool extend_selection(RuntimeState<A>& st) {
  if (!st.selection || !st.selection->dragging || !st.core.frame.current()) return false;
  auto node = selectable_by_key(*st.core.frame.current(), st.selection->key);
  if (!node) return false;
  const auto placed = build_selectable_layout(*st.typesetter, node->spec, node->rect);
  if (!placed.layout) return false;
  st.selection->range = ::text::extend_to_point(*placed.layout, st.selection->range,
                                                static_cast<float>(st.core.cursor_x - placed.x),
                                                static_cast<float>(st.core.cursor_y - placed.y));
  publicar_seleccion(texto_de_seleccion(*st.core.frame.current(), *st.selection));
  return true;
}

template <App A>
void finish_selection(RuntimeState<A>& st) {
  if (!st.selection) return;
  st.selection->dragging = false;
  publicar_seleccion(st.core.frame.current() ? texto_de_seleccion(*st.core.frame.current(), *st.selection) : std::nullopt);
}

}  // namespace quorvel_ui
