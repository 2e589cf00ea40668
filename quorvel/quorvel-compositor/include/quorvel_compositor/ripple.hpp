// Press ripples: a circle growing from the press point until it covers the node while fading
// out, clipped to the node's rounded rectangle, drawn in window coordinates. UI thread only.
#pragma once

#include "quorvel_compositor/anim.hpp"
#include "quorvel_compositor/mounted.hpp"

#include "vector/scene.hpp"

#include <vector>

namespace quorvel_compositor::ripple {

using anim::Instant;

struct Splash {
  Instant start {};
  Duration duration {};
  EasingCurve curve { ease_out_cubic };
  std::uint64_t key { 0 };
  vector::Color color {};
  float x { 0 };  // press point relative to the node's corner
  float y { 0 };

  // Linear progress: 1 for a zero duration, else elapsed / duration, at most 1.
  [[nodiscard]] float raw(Instant now) const;
  [[nodiscard]] bool done(Instant now) const { return anim::is_done(start, duration, now); }
};

class RippleRegistry {
 public:
  void trigger(std::uint64_t key, float x, float y, vector::Color color, Duration duration, Instant now);
  // Drops finished splashes and paints the others; false when none is left.
  bool paint(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, Instant now);
  template <Message Msg>
  bool paint(vector::Scene& scene, const Mounted<Msg>& mounted, const ComputedLayout& layout, Instant now) {
    return paint(scene, mounted.list(), layout, now);
  }
  [[nodiscard]] const std::vector<Splash>& splashes() const { return splashes_; }

 private:
  std::vector<Splash> splashes_ {};
};

}  // namespace quorvel_compositor::ripple
