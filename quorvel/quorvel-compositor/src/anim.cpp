/*
 * Eases the drawn values of nodes toward what they declare, and fades out pictures of content that
 * was swapped or removed. AnimRegistry::reconcile compares the declared values with its entries by
 * key, writes the eased ones back into the nodes, and turns stored snapshots into ghosts when
 * their content goes. Next comes prepare_underlays, which puts some ghosts into their nodes'
 * scenes and notes their keys, so that replay_ghosts can pass over them. Snapshots come in through
 * store_live_exit_en for the nodes that live_exit_nodes names. SizeAnimRegistry does the same
 * easing for fixed sizes in a layout style, apart from the ghosts.
 */
#include "quorvel_compositor/anim.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quorvel_compositor::anim {

namespace {

// Saturated at the longest span a nanosecond count holds (about 292 years): the seconds alone
// could overflow it.
std::chrono::nanoseconds length(Duration d) {
  using std::chrono::nanoseconds;
  // The largest count of seconds let through is 9223372034, which leaves more than two seconds of
  // room for adding the nanoseconds.
  constexpr std::uint64_t max_secs = static_cast<std::uint64_t>(nanoseconds::max().count() / 1'000'000'000) - 1;
  if (d.secs >= max_secs) return nanoseconds::max();
  return std::chrono::seconds(static_cast<std::int64_t>(d.secs)) + nanoseconds(d.nanos);
}

// Seconds since `start`; time running backwards counts as none.
double elapsed(Instant start, Instant now) {
  if (now <= start) return 0;
  return std::chrono::duration<double>(now - start).count();
}

// Comparing bits makes a NaN equal to itself; with ==, a NaN value would look like a new target on
// each pass and the animation would never settle. In exchange 0 and -0 count as different.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// An absent value differs from a present one even where both draw alike: alpha going from none to
// 1 is a new target.
bool same(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}
bool same(const std::optional<vector::Color>& a, const std::optional<vector::Color>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (same_bits(a->r, b->r) && same_bits(a->g, b->g) && same_bits(a->b, b->b) && same_bits(a->a, b->a));
}
bool same(const std::optional<vector::Affine>& a, const std::optional<vector::Affine>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  for (int i = 0; i < 6; ++i) {
    if (!same_bits(a->m[i], b->m[i])) return false;
  }
  return true;
}
bool same(const AnimValues& a, const AnimValues& b) {
  return same_bits(a.radius, b.radius) && same(a.background, b.background) && same(a.alpha, b.alpha) &&
         same(a.transform, b.transform);
}

AnimValues declared(const NodeCore& n) {
  return AnimValues { n.rare_props().transform, n.alpha, n.radius, n.background };
}

void write(NodeCore& n, const AnimValues& v) {
  n.background = v.background;
  n.radius = v.radius;
  n.alpha = v.alpha;
  // Without rare props to write to, the transform is dropped while the other three values are
  // still set.
  if (RareProps* rare = n.rare_props_mut()) rare->transform = v.transform;
}

}  // namespace

double seconds_of(Duration d) { return static_cast<double>(d.secs) + static_cast<double>(d.nanos) * 1e-9; }

// Gives the eased share of the duration that has passed. Time is clamped to 0..1 before the curve,
// but the curve's answer is not, so a curve that overshoots carries the values past their target.
// 50 ms into 200 ms gives t = 0.25, returned as it is when there is no curve. A zero duration
// answers 1 without asking the curve.
float eased_progress(Instant start, Duration duration, EasingCurve curve, Instant now) {
  const double total = seconds_of(duration);
  if (total <= 0) return 1.0f;
  const float t = static_cast<float>(std::min(elapsed(start, now) / total, 1.0));
  return curve ? curve(t) : t;
}

// Decided on whole nanoseconds, not on the rounded progress. Before `start` nothing is done, even
// with a zero duration.
bool is_done(Instant start, Duration duration, Instant now) {
  return now >= start && std::chrono::nanoseconds(now - start) >= length(duration);
}

AnimValues AnimEntry::value(Instant now) const {
  const float e = eased_progress(start, duration, curve, now);
  AnimValues v;
  // A background is blended only when both ends have one; otherwise the target's shows at once, or
  // none does.
  if (from.background && to.background) {
    const vector::Color& a = *from.background;
    const vector::Color& b = *to.background;
    v.background = vector::Color { a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e };
  } else {
    v.background = to.background;
  }
  // A missing alpha counts as 1, so going from 0 to none reads 0.25 at e = 0.25. With both missing
  // it stays missing.
  if (from.alpha) v.alpha = *from.alpha + (to.alpha.value_or(1.0f) - *from.alpha) * e;
  else if (to.alpha) v.alpha = 1.0f + (*to.alpha - 1.0f) * e;
  // A missing transform counts as the identity. The six entries are blended one by one, not as an
  // angle and a scale: a half turn shrinks to nothing midway, where its entries pass from 1 to -1
  // through 0.
  if (from.transform || to.transform) {
    const vector::Affine a = from.transform.value_or(vector::Affine::identity());
    const vector::Affine b = to.transform.value_or(vector::Affine::identity());
    vector::Affine m;
    for (int i = 0; i < 6; ++i) m.m[i] = a.m[i] + (b.m[i] - a.m[i]) * e;
    v.transform = m;
  }
  v.radius = from.radius + (to.radius - from.radius) * e;
  return v;
}

// Blends from the identity to the exit transform and applies the result about the pivot. With a
// scale of 0.5 at the end and a pivot at x = 100, a point at x = 120 finishes at 110 while the
// pivot stays put.
std::optional<vector::Affine> Ghost::xf(Instant now) const {
  if (!exit.exit_transform) return std::nullopt;
  const double e = eased_progress(start, exit.duration, exit.curve, now);
  const vector::Affine& x = *exit.exit_transform;
  const vector::Affine id = vector::Affine::identity();
  vector::Affine m;
  for (int i = 0; i < 4; ++i) m.m[i] = id.m[i] + (x.m[i] - id.m[i]) * e;
  m.m[4] = x.m[4] * e;
  m.m[5] = x.m[5] * e;
  return vector::Affine::translate(exit.pivot_x, exit.pivot_y) * m * vector::Affine::translate(-exit.pivot_x, -exit.pivot_y);
}

// A held ghost stays fully opaque until it is done, then vanishes. The others fade, and an
// overshooting curve can take the result outside 0..1, so the callers test and limit it.
float Ghost::alpha(Instant now) const {
  if (exit.hold) return done(now) ? 0.0f : 1.0f;
  return 1.0f - eased_progress(start, exit.duration, exit.curve, now);
}

// Keeps at most one ghost per key: content swapped again during its exit loses the earlier ghost
// at once. The newest goes last and so is drawn on top.
void AnimRegistry::make_ghost(std::uint64_t key, LiveExit exit, Instant now) {
  auto same_key = [key](const Ghost& g) { return g.key == key; };
  ghosts_.erase(std::remove_if(ghosts_.begin(), ghosts_.end(), same_key), ghosts_.end());
  ghosts_.push_back(Ghost { key, std::move(exit), now });
}

// Needs nodes that carry freshly declared values, because it overwrites them with eased ones; a
// second pass over the same list would take those for new targets. True while anything still moves
// or a ghost remains.
bool AnimRegistry::reconcile(MutableNodeList nodes, Instant now) {
  const auto bump = [](std::uint16_t& c) {
    if (c < 0xFFFF) ++c;
  };
  // 1.
  token_changes_ = ghosts_from_change_ = first_tokens_ = 0;
  seen_.clear();
  exit_keys_.clear();
  removal_keys_.clear();
  bool moving = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    NodeCore& node = nodes[i];
    const std::optional<ImplicitAnim>& spec_opt = node.rare_props().animate;
    if (!spec_opt) continue;
    const ImplicitAnim spec = *spec_opt;
    const std::uint64_t k = spec.key;
    seen_.insert_or_assign(k, true);
    // 2. Exit bookkeeping.
    bool swapped = false;
    // Removal takes precedence: with both flags set, the content token is not looked at. Being in
    // `removal_keys_` also cancels a ghost of this key below, so content that comes back is not
    // drawn together with its own ghost.
    if (spec.exit_on_removal) {
      exit_keys_.insert_or_assign(k, true);
      removal_keys_.insert_or_assign(k, true);
    } else if (spec.exit_on_change) {
      exit_keys_.insert_or_assign(k, true);
      std::uint64_t* token = tokens_.find(k);
      if (token == nullptr) {
        // The first token seen is only recorded; there is no earlier content to leave.
        tokens_.insert_or_assign(k, spec.content_token);
        bump(first_tokens_);
      } else if (*token != spec.content_token) {
        *token = spec.content_token;
        bump(token_changes_);
        // Without a stored snapshot there is no ghost, yet the new content still enters afresh.
        if (LiveExit* live = live_.find(k)) {
          LiveExit exit = std::move(*live);
          live_.erase(k);
          make_ghost(k, std::move(exit), now);
          bump(ghosts_from_change_);
        }
        swapped = true;
      }
    }
    // 3. A new key.
    const AnimValues mine = declared(node);
    AnimEntry* entry = entries_.find(k);
    if (entry == nullptr) {
      // With equal ends and a zero duration the entry is already done, so a new key shows its
      // declared values at once unless it asks to appear.
      AnimEntry fresh { mine, mine, now, {}, spec.curve };
      if (spec.appear) {
        fresh.from.transform = spec.enter_transform ? spec.enter_transform : mine.transform;
        fresh.from.alpha = 0.0f;
        fresh.duration = spec.duration;
      }
      entries_.insert_or_assign(k, fresh);
      entry = entries_.find(k);
    } else if (swapped) {
      // 4. New content enters afresh.
      entry->from = mine;
      entry->from.transform = spec.enter_transform ? spec.enter_transform : mine.transform;
      // Without `fade_in` the new content starts at its declared alpha, unlike a key that appears,
      // which starts at 0.
      if (spec.fade_in) entry->from.alpha = 0.0f;
      entry->to = mine;
      entry->start = now;
      entry->duration = spec.duration;
      entry->curve = spec.curve;
    } else if (!same(entry->to, mine)) {
      // 5. A new target: from what is shown now.
      entry->from = entry->value(now);
      // The shown value had to be read before this line, as it depends on the old target, start
      // and curve. A radius halfway from 0 to 10 that is sent back to 0 leaves from 5, over the
      // full duration.
      entry->to = mine;
      entry->start = now;
      entry->duration = spec.duration;
      entry->curve = spec.curve;
    }
    // 6.
    const bool done = entry->done(now);
    // A finished entry writes its target itself, so an absent alpha or transform ends absent, not
    // as 1 or the identity.
    write(node, done ? entry->to : entry->value(now));
    if (!done) moving = true;
  }
  // 7. Keys that went.
  scratch_.clear();
  // Keys are gathered first and erased afterwards, so the map does not change while it is being
  // walked.
  for (const auto& e : entries_) {
    if (!seen_.contains(e.key)) scratch_.push_back(e.key);
  }
  for (const std::uint64_t k : scratch_) entries_.erase(k);
  scratch_.clear();
  for (const auto& e : tokens_) {
    if (!seen_.contains(e.key)) scratch_.push_back(e.key);
  }
  for (const std::uint64_t k : scratch_) tokens_.erase(k);
  scratch_.clear();
  // Snapshots left here belong to keys whose node went or no longer asks for an exit.
  for (const auto& e : live_) {
    if (!exit_keys_.contains(e.key)) scratch_.push_back(e.key);
  }
  // Ghosts go in the order their snapshots were stored, not the map's, so overlapping ghosts
  // stack the same way on every run.
  std::sort(scratch_.begin(), scratch_.end(),
            [this](std::uint64_t a, std::uint64_t b) { return live_.find(a)->stored < live_.find(b)->stored; });
  for (const std::uint64_t k : scratch_) {
    LiveExit exit = std::move(*live_.find(k));
    live_.erase(k);
    make_ghost(k, std::move(exit), now);
  }
  ghosts_.erase(std::remove_if(ghosts_.begin(), ghosts_.end(),
                               [&](const Ghost& g) { return removal_keys_.contains(g.key) || g.done(now); }),
                ghosts_.end());
  return moving || !ghosts_.empty();
}

void AnimRegistry::prepare_underlays(MutableNodeList nodes, Instant now) {
  // Cleared even when there are no ghosts, or old keys would keep later ghosts out of
  // replay_ghosts.
  underlay_keys_.clear();
  if (ghosts_.empty()) return;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    NodeCore& node = nodes[i];
    const std::optional<ImplicitAnim>& spec = node.rare_props().animate;
    if (!spec || !spec->exit_on_change) continue;
    const auto g = std::find_if(ghosts_.begin(), ghosts_.end(), [&](const Ghost& x) { return x.key == spec->key; });
    if (g == ghosts_.end() || !g->exit.underlay || !g->exit.scene) continue;
    const float alpha = g->alpha(now);
    if (!(alpha > 0)) continue;
    auto under = std::make_shared<vector::Scene>();
    // Wide enough that the layer's clip does not cut a ghost that its transform moves.
    const vector::Rect everywhere { -1'000'000, -1'000'000, 1'000'000, 1'000'000 };
    under->push_layer({}, std::min(alpha, 1.0f), vector::Affine::identity(), everywhere);
    under->append(*g->exit.scene, g->xf(now));
    under->pop_layer();
    node.scene = std::move(under);
    underlay_keys_.push_back(spec->key);
  }
}

std::vector<LiveExitNode> AnimRegistry::live_exit_nodes(NodeList nodes, Instant now) const {
  std::vector<LiveExitNode> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::optional<ImplicitAnim>& spec = nodes[i].rare_props().animate;
    if (!spec || !(spec->exit_on_change || spec->exit_on_removal)) continue;
    if (toca_refrescar(spec->key, now)) out.push_back({ i, nodes[i].subtree_end, spec->key });
  }
  return out;
}

void AnimRegistry::store_live_exit_en(std::uint64_t key, std::shared_ptr<const vector::Scene> scene, float pivot_x,
                                      float pivot_y, const ImplicitAnim& spec, Instant now) {
  // The snapshot carries its own timing and transform, as its node may be gone when the ghost
  // plays. The rising store number is what reconcile sorts departing snapshots by.
  live_.insert_or_assign(key, LiveExit { std::move(scene), spec.exit_transform, now, spec.duration, spec.curve, pivot_x,
                                         pivot_y, spec.ghost_underlay, spec.ghost_hold, ++stores_ });
}

bool AnimRegistry::replay_ghosts(vector::Scene& scene, Instant now, float width, float height) const {
  for (const Ghost& g : ghosts_) {
    if (std::find(underlay_keys_.begin(), underlay_keys_.end(), g.key) != underlay_keys_.end()) continue;
    const float alpha = g.alpha(now);
    if (!(alpha > 0) || !g.exit.scene) continue;
    scene.push_layer({}, std::clamp(alpha, 0.0f, 1.0f), vector::Affine::identity(), vector::Rect { 0, 0, width, height });
    scene.append(*g.exit.scene, g.xf(now));
    scene.pop_layer();
  }
  // Counts ghosts that were skipped or invisible too.
  return !ghosts_.empty();
}

bool AnimRegistry::toca_refrescar(std::uint64_t key, Instant now) const {
  const LiveExit* live = live_.find(key);
  if (live == nullptr) return true;
  // A snapshot stored at 1000 ms is due again from 1120 ms on; a clock behind the stored time is
  // never due.
  return now >= live->at && now - live->at >= std::chrono::milliseconds(120);
}

void AnimRegistry::clear_exits() {
  ghosts_.clear();
  live_.clear();
}

std::pair<float, float> SizeAnimEntry::value(Instant now) const {
  const float e = eased_progress(start, duration, curve, now);
  return { from_w + (to_w - from_w) * e, from_h + (to_h - from_h) * e };
}

bool SizeAnimRegistry::is_animating(std::uint64_t key, Instant now) const {
  const SizeAnimEntry* e = entries_.find(key);
  return e != nullptr && !e->done(now);
}

bool SizeAnimRegistry::step(std::uint64_t key, const SizeAnimSpec& spec, LayoutStyle& style, Instant now) {
  // 1. Fixed lengths on both axes only.
  if (style.size.width.unit != layout::Dimension::Unit::Px || style.size.height.unit != layout::Dimension::Unit::Px) {
    // Leaving before the key is marked as seen lets end() drop its entry.
    return false;
  }
  const float w = style.size.width.value, h = style.size.height.value;
  // 2.
  seen_.insert_or_assign(key, true);
  SizeAnimEntry* entry = entries_.find(key);
  if (entry == nullptr) {
    // 3. Settled at its declared size.
    entries_.insert_or_assign(key, SizeAnimEntry { w, h, w, h, spec.curve, now, {} });
    entry = entries_.find(key);
  } else if (!same_bits(entry->to_w, w) || !same_bits(entry->to_h, h)) {
    // 4. Compared bit for bit: a NaN size is not a new target every frame.
    const auto [cw, ch] = entry->value(now);
    *entry = SizeAnimEntry { cw, ch, w, h, spec.curve, now, spec.duration };
  }
  // 5.
  const bool done = entry->done(now);
  const auto [vw, vh] = done ? std::pair { entry->to_w, entry->to_h } : entry->value(now);
  style.size.width = layout::Dimension::px(vw);
  style.size.height = layout::Dimension::px(vh);
  return !done;
}

void SizeAnimRegistry::end() {
  // step() gives an entry to each key it marks, so equal counts mean that none went unseen.
  if (entries_.size() <= seen_.size()) return;
  scratch_.clear();
  for (const auto& e : entries_) {
    if (!seen_.contains(e.key)) scratch_.push_back(e.key);
  }
  for (const std::uint64_t k : scratch_) entries_.erase(k);
}

}  // namespace quorvel_compositor::anim
