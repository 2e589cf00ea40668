// Shared-element tweens: a node with a `hero` key whose rectangle changed since the previous
// frame is first shown at its old rectangle and eased to the new one, through its transform.
// UI thread only.
#pragma once

#include "quorvel_compositor/anim.hpp"
#include "quorvel_compositor/mounted.hpp"

#include <flat_map/flat_map.hpp>

#include <vector>

namespace quorvel_compositor::hero {

using anim::Instant;

struct Tween {
  Rect from {};
  EasingCurve curve { ease_out_cubic };
  Instant start {};
  Duration duration {};
};

// The affine that, applied about the node's centre, maps `current` onto `from`.
[[nodiscard]] vector::Affine back_transform(const Rect& current, const Rect& from);

class HeroRegistry {
 public:
  // Starts or advances tweens and writes node transforms; true while a tween set one.
  bool reconcile(MutableNodeList nodes, const ComputedLayout& layout, Instant now);
  template <Message Msg>
  bool reconcile(Mounted<Msg>& mounted, const ComputedLayout& layout, Instant now) {
    return reconcile(mounted.mutable_list(), layout, now);
  }

 private:
  flat_map::FlatMap<std::uint64_t, Rect> last_ {};
  flat_map::FlatMap<std::uint64_t, Tween> tweens_ {};
  flat_map::FlatMap<std::uint64_t, bool> seen_ {};
  std::vector<std::uint64_t> scratch_ {};
};

}  // namespace quorvel_compositor::hero
