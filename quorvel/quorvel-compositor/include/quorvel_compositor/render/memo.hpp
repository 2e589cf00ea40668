// Memoised subtrees: a view marked `memo` is mounted as a leaf placeholder; its subtree is
// built, mounted and laid out once in a layout tree of its own, and the stored nodes and
// rectangles are spliced behind the placeholder in every frame while its key, its dependency
// hash and the placeholder's size stay the same. The builder is not called on reuse.
//
// Spliced nodes get layout ids no layout tree hands out, counting down from 2^64 − 1 afresh
// in every call. Keys must be unique within a frame; of duplicates the first wins and the
// later ones are skipped. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_compositor/walk.hpp"

#include <fatal/fatal.hpp>
#include <flat_map/flat_map.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel_compositor::render::memo {

// A memo builder taken out of the view before mounting, with what the rebuild needs.
template <Message Msg>
struct CollectedBuilder {
  std::uint64_t key { 0 };
  std::uint64_t deps { 0 };
  SharedFn<View<Msg>()> builder {};
  LayoutStyle style {};
};

template <Message Msg>
struct MemoEntry {
  LayoutTree tree {};                     // kept so a rebuild reuses its storage
  std::vector<MountedNode<Msg>> nodes {}; // pre-order; 0 is the memo root
  std::vector<Rect> rects {};             // per node, relative to the memo root's corner
  std::uint64_t deps { 0 };
  float w { 0 };
  float h { 0 };
};

template <Message Msg>
struct MemoRegistry {
  flat_map::FlatMap<std::uint64_t, MemoEntry<Msg>> entries {};
  flat_map::FlatMap<std::uint64_t, bool> used {};
  std::vector<std::uint64_t> scratch_keys {};
};

inline constexpr std::uint64_t FIRST_SYNTHETIC_ID = std::numeric_limits<std::uint64_t>::max();

// Takes the builder out of every memo node of `view`, in pre-order, into `out`; the nodes
// keep their key and dependency hash.
template <Message Msg>
void take_memo_builders(View<Msg>& view, std::vector<CollectedBuilder<Msg>>& out) {
  walk::pre_order(view, [&out](View<Msg>& v) {
    if (ViewRare<Msg>* rare = v.rare(); rare != nullptr && rare->memo && rare->memo->builder) {
      out.push_back({ rare->memo->key, rare->memo->deps, std::move(rare->memo->builder), v.style() });
      rare->memo->builder = nullptr;
    }
    return walk::Next::Children;
  });
}

namespace detail {

// The index of the first node whose memo key is `key`.
[[nodiscard]] std::optional<std::size_t> find_placeholder(NodeList nodes, std::uint64_t key);
// Each node's rectangle relative to the root's corner (a missing one as an empty rectangle at
// the corner).
void relative_rects(NodeList nodes, const ComputedLayout& layout, std::vector<Rect>& out);
// Adds `count` to every subtree end above `p`.
void grow_subtree_ends(MutableNodeList nodes, std::size_t p, std::size_t count);

}  // namespace detail

namespace detail {

// `splice_memos` with the keys of the memos being built around this call: a memo inside a
// memo's subtree is built and spliced into that subtree's own nodes before they are stored
// (through a registry of its own, as the outer entry keeps the result), and one carrying the
// key of a memo it lies in is skipped like any duplicate, so a builder that returns itself
// cannot recurse without end.
template <Message Msg>
void splice_memos_within(Mounted<Msg>& mounted, ComputedLayout& layout, std::vector<CollectedBuilder<Msg>>& builders,
                         MemoRegistry<Msg>& registry, quorvel_text::Typesetter& typesetter,
                         std::vector<std::uint64_t>& building) {
  // 1.
  registry.used.clear();
  std::uint64_t next_id = FIRST_SYNTHETIC_ID;
  // 2.
  for (CollectedBuilder<Msg>& b : builders) {
    if (std::find(building.begin(), building.end(), b.key) != building.end()) continue;
    if (!registry.used.try_emplace(b.key, true).second) continue;  // a duplicate key: the first won
    const std::optional<std::size_t> found = find_placeholder(mounted.list(), b.key);
    if (!found) continue;
    const std::size_t p = *found;
    const std::optional<Rect> place = layout.get(mounted.nodes[p].layout);
    if (!place) continue;
    MemoEntry<Msg>* entry = registry.entries.find(b.key);
    const bool reuse = entry != nullptr && entry->deps == b.deps && entry->w == place->w && entry->h == place->h;
    if (!reuse) {
      // 2.5 Rebuild into the entry's own tree.
      View<Msg> root = View<Msg> {}.style(b.style).children({});
      root.children().push_back((*b.builder)());
      std::vector<CollectedBuilder<Msg>> inner;
      take_memo_builders(root, inner);
      MemoEntry<Msg> fresh;
      if (entry != nullptr) fresh.tree = std::move(entry->tree);
      fresh.tree.clear();
      Mounted<Msg> sub = montaje::mount(fresh.tree, std::move(root));
      auto sub_layout = layout_mounted(fresh.tree, sub, typesetter, place->w, place->h);
      if (!sub_layout) fatal::fail("layout memo");
      if (!inner.empty()) {
        MemoRegistry<Msg> inner_registry;
        building.push_back(b.key);
        splice_memos_within(sub, *sub_layout, inner, inner_registry, typesetter, building);
        building.pop_back();
      }
      relative_rects(sub.list(), *sub_layout, fresh.rects);
      fresh.nodes = std::move(sub.nodes);
      fresh.deps = b.deps;
      fresh.w = place->w;
      fresh.h = place->h;
      registry.entries.insert_or_assign(b.key, std::move(fresh));
      entry = registry.entries.find(b.key);
      if (entry == nullptr) fatal::fail("insertado o reusado");
    }
    // 2.6 Splice copies of nodes 1..n-1 behind the placeholder.
    const std::size_t n = entry->nodes.size();
    if (n < 2) continue;
    grow_subtree_ends(mounted.mutable_list(), p, n - 1);
    mounted.nodes.insert(mounted.nodes.begin() + static_cast<std::ptrdiff_t>(p + 1), entry->nodes.begin() + 1,
                         entry->nodes.end());
    for (std::size_t k = 1; k < n; ++k) {
      MountedNode<Msg>& copy = mounted.nodes[p + k];
      copy.layout = LayoutNodeId { next_id-- };
      copy.subtree_end = entry->nodes[k].subtree_end + p;
      const Rect r = entry->rects[k];
      layout.insert_or_assign(copy.layout, Rect { r.x + place->x, r.y + place->y, r.w, r.h });
    }
  }
  // 3. Entries no builder carried this frame go.
  registry.scratch_keys.clear();
  for (const auto& e : registry.entries) {
    if (!registry.used.contains(e.key)) registry.scratch_keys.push_back(e.key);
  }
  for (const std::uint64_t key : registry.scratch_keys) registry.entries.erase(key);
}

}  // namespace detail

// Builds or reuses every collected memo and splices its nodes and rectangles into `mounted` and
// `layout`; then drops the entries whose key no builder carried. Memos inside a memo's subtree
// are built with it and stored in its entry.
template <Message Msg>
void splice_memos(Mounted<Msg>& mounted, ComputedLayout& layout, std::vector<CollectedBuilder<Msg>>& builders,
                  MemoRegistry<Msg>& registry, quorvel_text::Typesetter& typesetter) {
  std::vector<std::uint64_t> building;
  detail::splice_memos_within(mounted, layout, builders, registry, typesetter, building);
}

}  // namespace quorvel_compositor::render::memo
