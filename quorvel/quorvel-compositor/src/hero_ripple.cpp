/*
 * Draws two effects that depend on where layout put a node. HeroRegistry::reconcile remembers the
 * last rectangle of each hero key and, when it changes, sets a transform that carries the node
 * from the old place to the new one. RippleRegistry collects splashes through trigger, and paint
 * draws them as growing, fading circles clipped to their node. Both need the layout computed for
 * the same node list, and both answer whether there is more to animate.
 */
#include "quorvel_compositor/hero.hpp"
#include "quorvel_compositor/render/geometria.hpp"
#include "quorvel_compositor/ripple.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_compositor {

namespace hero {

// The offset joins the two centres, so the result fits only when applied about the centre of
// `current`. From 50x50 at (0, 0) to 100x100 at (100, 0) gives scale 0.5 and offset (-125, -25).
// The floor on the size avoids dividing by zero.
vector::Affine back_transform(const Rect& current, const Rect& from) {
  const double sx = from.w / std::max(current.w, 1e-6f);
  const double sy = from.h / std::max(current.h, 1e-6f);
  const double tx = (from.x + from.w / 2.0) - (current.x + current.w / 2.0);
  const double ty = (from.y + from.h / 2.0) - (current.y + current.h / 2.0);
  return vector::Affine { { sx, 0, 0, sy, tx, ty } };
}

bool HeroRegistry::reconcile(MutableNodeList nodes, const ComputedLayout& layout, Instant now) {
  bool moving = false;
  seen_.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    NodeCore& node = nodes[i];
    const std::optional<HeroSpec>& spec = node.rare_props().hero;
    if (!spec) continue;
    const std::optional<Rect> r = layout.get(node.layout);
    // A node without a rectangle is not marked as seen, so its history and tween are dropped
    // below.
    if (!r) continue;
    // 1–2.
    seen_.insert_or_assign(spec->key, true);
    // `last_` must still hold the previous pass's rectangle here, hence it is updated only at the
    // end of the loop body. A key met for the first time has none and does not slide; a change of
    // size alone does start a tween.
    if (const Rect* last = last_.find(spec->key); last != nullptr && !(*last == *r)) {
      tweens_.insert_or_assign(spec->key, Tween { *last, spec->curve, now, spec->duration });
    }
    // 3.
    if (const Tween* tw = tweens_.find(spec->key)) {
      const double total = std::max(anim::seconds_of(tw->duration), 1e-6);
      const double since = now > tw->start ? std::chrono::duration<double>(now - tw->start).count() : 0.0;
      const float t = static_cast<float>(std::min(since / total, 1.0));
      RareProps* rare = node.rare_props_mut();
      if (t >= 1.0f) {
        if (rare) rare->transform.reset();
        tweens_.erase(spec->key);
      } else {
        const double e = tw->curve ? tw->curve(t) : t;
        const vector::Affine b = back_transform(*r, tw->from);
        const vector::Affine id = vector::Affine::identity();
        vector::Affine m;
        // At e = 0 the node covers its old rectangle, at 1 its own. A scale of 0.5 and an offset
        // of -125 become 0.75 and -62.5 halfway.
        for (int k = 0; k < 6; ++k) m.m[k] = b.m[k] + (id.m[k] - b.m[k]) * e;
        if (rare) rare->transform = m;
        moving = true;
      }
    }
    // 4.
    last_.insert_or_assign(spec->key, *r);
  }
  // A key that went loses its rectangle, so it will not slide in from there if it returns.
  for (auto* map : { &last_ }) {
    scratch_.clear();
    for (const auto& e : *map) {
      if (!seen_.contains(e.key)) scratch_.push_back(e.key);
    }
    for (const std::uint64_t k : scratch_) map->erase(k);
  }
  scratch_.clear();
  for (const auto& e : tweens_) {
    if (!seen_.contains(e.key)) scratch_.push_back(e.key);
  }
  for (const std::uint64_t k : scratch_) tweens_.erase(k);
  return moving;
}

}  // namespace hero

namespace ripple {

float Splash::raw(Instant now) const {
  const double total = anim::seconds_of(duration);
  if (total <= 0) return 1.0f;
  const double since = now > start ? std::chrono::duration<double>(now - start).count() : 0.0;
  return static_cast<float>(std::min(since / total, 1.0));
}

void RippleRegistry::trigger(std::uint64_t key, float x, float y, vector::Color color, Duration duration, Instant now) {
  // Splashes on one key add up instead of replacing each other. The position is relative to the
  // node's top left corner.
  splashes_.push_back(Splash { now, duration, ease_out_cubic, key, color, x, y });
}

// A splash whose node is missing or empty is passed over but kept until its time is up, and still
// makes the answer true.
bool RippleRegistry::paint(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, Instant now) {
  // 1.
  splashes_.erase(std::remove_if(splashes_.begin(), splashes_.end(), [now](const Splash& s) { return s.done(now); }),
                  splashes_.end());
  if (splashes_.empty()) return false;
  for (const Splash& s : splashes_) {
    // 2. The first node with this ripple key.
    std::optional<Rect> r;
    const NodeCore* node = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const auto& spec = nodes[i].rare_props().ripple;
      if (spec && spec->key == s.key) {
        node = &nodes[i];
        r = layout.get(nodes[i].layout);
        break;
      }
    }
    if (node == nullptr || !r || !(r->w > 0) || !(r->h > 0)) continue;
    // 3.
    const double cx = r->x + s.x, cy = r->y + s.y;
    // The distance to the farthest corner, so the full circle covers the node from any starting
    // point. In a 100x60 node touched at (20, 30) it is hypot(80, 30), about 85.4.
    double reach = 0;
    for (const auto& [px, py] : { std::pair<double, double> { r->x, r->y }, { r->x + r->w, r->y }, { r->x, r->y + r->h },
                                  { r->x + r->w, r->y + r->h } }) {
      reach = std::max(reach, std::hypot(px - cx, py - cy));
    }
    const float t = s.raw(now);
    const double radius = s.curve(t) * reach;
    // Opacity falls with plain time while the radius follows the curve: a colour alpha of 0.4 is
    // 0.3 at t = 0.25.
    const float opacity = (1.0f - t) * s.color.a;
    // 4.
    if (!(radius > 0) || !(opacity > 0)) continue;
    const vector::RoundedRect clip = render::geometria::node_rrect(r->x, r->y, r->x + r->w, r->y + r->h, node->radius,
                                                                   node->rare_props().radius_corners, 0);
    scene.push_clip_layer(vector::Affine::identity(), clip);
    vector::Color c = s.color;
    c.a = opacity;
    scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), c, std::nullopt, vector::Circle { { cx, cy }, radius });
    scene.pop_layer();
  }
  return true;
}

}  // namespace ripple

}  // namespace quorvel_compositor
