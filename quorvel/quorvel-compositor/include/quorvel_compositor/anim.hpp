// Implicit animations with exit ghosts, and size animation.
//
// `AnimRegistry` eases a keyed node's transform, alpha, radius and background from what is on
// screen to what the view declares, lets nodes appear, and keeps snapshots of nodes whose
// removal or content change leaves a fading ghost. `SizeAnimRegistry` eases fixed sizes before
// layout. Every operation takes the frame's instant; time running backwards counts as none.
// Targets are compared bit for bit, so a NaN target is not new on every frame. Ghosts replay in
// the order they were made. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_compositor/walk.hpp"

#include <flat_map/flat_map.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel_compositor::anim {

using Instant = std::chrono::steady_clock::time_point;

// Eased progress of something started at `start`: 1 for a zero duration (without calling the
// curve), else curve(min(elapsed / duration, 1)).
// A duration in seconds; any length, however far beyond a real animation, stays finite.
[[nodiscard]] double seconds_of(Duration d);
[[nodiscard]] float eased_progress(Instant start, Duration duration, EasingCurve curve, Instant now);
[[nodiscard]] bool is_done(Instant start, Duration duration, Instant now);

struct AnimValues {
  std::optional<vector::Affine> transform {};
  std::optional<float> alpha {};
  double radius { 0 };
  std::optional<vector::Color> background {};
};

struct AnimEntry {
  AnimValues from {};
  AnimValues to {};
  Instant start {};
  Duration duration {};
  EasingCurve curve { ease_out_cubic };

  [[nodiscard]] AnimValues value(Instant now) const;
  [[nodiscard]] bool done(Instant now) const { return is_done(start, duration, now); }
};

struct LiveExit {
  std::shared_ptr<const vector::Scene> scene {};
  std::optional<vector::Affine> exit_transform {};
  Instant at {};
  Duration duration {};
  EasingCurve curve { ease_out_cubic };
  float pivot_x { 0 };
  float pivot_y { 0 };
  bool underlay { false };
  bool hold { false };
  std::uint64_t stored { 0 };  // the order snapshots were stored in
};

struct Ghost {
  std::uint64_t key { 0 };
  LiveExit exit {};
  Instant start {};

  [[nodiscard]] std::optional<vector::Affine> xf(Instant now) const;
  [[nodiscard]] float alpha(Instant now) const;
  [[nodiscard]] bool done(Instant now) const { return is_done(start, exit.duration, now); }
};

struct LiveExitNode {
  std::size_t index { 0 };
  std::size_t subtree_end { 0 };
  std::uint64_t key { 0 };
  bool operator==(const LiveExitNode&) const = default;
};

class AnimRegistry {
 public:
  // Retargets and writes the animated values into the nodes; true while anything moves.
  bool reconcile(MutableNodeList nodes, Instant now);
  template <Message Msg>
  bool reconcile(Mounted<Msg>& mounted, Instant now) { return reconcile(mounted.mutable_list(), now); }

  void prepare_underlays(MutableNodeList nodes, Instant now);
  template <Message Msg>
  void prepare_underlays(Mounted<Msg>& mounted, Instant now) { prepare_underlays(mounted.mutable_list(), now); }

  [[nodiscard]] std::vector<LiveExitNode> live_exit_nodes(NodeList nodes, Instant now) const;
  void store_live_exit_en(std::uint64_t key, std::shared_ptr<const vector::Scene> scene, float pivot_x, float pivot_y,
                          const ImplicitAnim& spec, Instant now);
  void store_live_exit(std::uint64_t key, std::shared_ptr<const vector::Scene> scene, float pivot_x, float pivot_y,
                       const ImplicitAnim& spec) {
    store_live_exit_en(key, std::move(scene), pivot_x, pivot_y, spec, std::chrono::steady_clock::now());
  }
  bool replay_ghosts(vector::Scene& scene, Instant now, float width, float height) const;
  // Whether the key's snapshot is missing or at least 120 ms old.
  [[nodiscard]] bool toca_refrescar(std::uint64_t key, Instant now) const;
  void clear_exits();

  [[nodiscard]] const AnimEntry* entry(std::uint64_t key) const { return entries_.find(key); }
  [[nodiscard]] const std::vector<Ghost>& ghosts() const { return ghosts_; }
  [[nodiscard]] std::uint16_t token_changes() const { return token_changes_; }
  [[nodiscard]] std::uint16_t ghosts_from_change() const { return ghosts_from_change_; }
  [[nodiscard]] std::uint16_t first_tokens() const { return first_tokens_; }

 private:
  void make_ghost(std::uint64_t key, LiveExit exit, Instant now);
  flat_map::FlatMap<std::uint64_t, AnimEntry> entries_ {};
  flat_map::FlatMap<std::uint64_t, LiveExit> live_ {};
  std::vector<Ghost> ghosts_ {};  // in the order they were made
  flat_map::FlatMap<std::uint64_t, std::uint64_t> tokens_ {};
  std::vector<std::uint64_t> underlay_keys_ {};
  flat_map::FlatMap<std::uint64_t, bool> seen_ {};
  flat_map::FlatMap<std::uint64_t, bool> exit_keys_ {};
  flat_map::FlatMap<std::uint64_t, bool> removal_keys_ {};
  std::vector<std::uint64_t> scratch_ {};
  std::uint64_t stores_ { 0 };
  std::uint16_t token_changes_ { 0 };
  std::uint16_t ghosts_from_change_ { 0 };
  std::uint16_t first_tokens_ { 0 };
};

// ---- Size animation.

struct SizeAnimEntry {
  float from_w { 0 }, from_h { 0 }, to_w { 0 }, to_h { 0 };
  EasingCurve curve { ease_out_cubic };
  Instant start {};
  Duration duration {};

  [[nodiscard]] std::pair<float, float> value(Instant now) const;
  [[nodiscard]] bool done(Instant now) const { return is_done(start, duration, now); }
};

class SizeAnimRegistry {
 public:
  [[nodiscard]] bool is_animating(std::uint64_t key, Instant now) const;
  void clear() { entries_.clear(); }

  // One view: retarget its entry and write the current size into `style`; true while moving.
  bool step(std::uint64_t key, const SizeAnimSpec& spec, LayoutStyle& style, Instant now);
  // Drops the entries of keys not seen since `begin`.
  void begin() { seen_.clear(); }
  void end();

 private:
  flat_map::FlatMap<std::uint64_t, SizeAnimEntry> entries_ {};
  flat_map::FlatMap<std::uint64_t, bool> seen_ {};
  std::vector<std::uint64_t> scratch_ {};
};

template <Message Msg>
bool reconcile_size_anim_inner(View<Msg>& view, SizeAnimRegistry& registry, Instant now) {
  bool moving = false;
  walk::pre_order(view, [&](View<Msg>& v) {
    if (const ViewRare<Msg>* rare = v.rare(); rare != nullptr && rare->size_anim) {
      moving = registry.step(rare->size_anim->key, *rare->size_anim, v.style(), now) || moving;
    }
    return walk::Next::Children;
  });
  return moving;
}

// Rewrites the fixed sizes of views with `size_anim` to their animated values; true while any
// size still moves.
template <Message Msg>
bool reconcile_size_anim(View<Msg>& view, SizeAnimRegistry& registry, Instant now) {
  registry.begin();
  const bool moving = reconcile_size_anim_inner(view, registry, now);
  registry.end();
  return moving;
}

}  // namespace quorvel_compositor::anim
