/*
 * Checks the animation registries frame by frame, with the time passed in by hand so that nothing
 * waits on a clock. A frame is a fresh view tree declaring its target values; the registry
 * outlives it, finds the same element again by its key, puts in-between values in place of the
 * declared ones and reports whether something still moves. The order of the calls and their times
 * therefore matters. Snapshots of nodes that leave or change must be stored beforehand and come
 * back as fading ghosts.
 */
#include "quorvel_compositor/anim.hpp"
#include "quorvel_compositor/hero.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/ripple.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "scene_ops.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace qc = quorvel_compositor;
namespace anim = quorvel_compositor::anim;
using test_msg::Msg;
using View = qc::View<Msg>;
using std::chrono::milliseconds;

namespace {

const anim::Instant T0 = anim::Instant {} + std::chrono::hours(1);

qc::ImplicitAnim spec(std::uint64_t key, int ms) {
  qc::ImplicitAnim a;
  a.key = key;
  a.duration = qc::Duration::from_millis(ms);
  return a;
}

// One mounted frame of a single animated node.
struct Frame {
  // Must stay declared before `m`: members are set up in that order, and mounting writes into
  // `tree` while `m` is being built.
  qc::LayoutTree tree;
  qc::Mounted<Msg> m;
  explicit Frame(View v) : m(qc::render::montaje::mount(tree, std::move(v))) {}
  const qc::MountedNode<Msg>& node() const { return m.nodes[0]; }
};

// One frame: mounts a node that declares `alpha`, lets the registry change it, and returns the
// alpha then left on the node. A missing value gives -1, which equals no expected alpha and so
// fails the test.
float alpha_at(anim::AnimRegistry& r, const qc::ImplicitAnim& a, float alpha, anim::Instant now, bool* moving = nullptr) {
  Frame f(View {}.alpha(alpha).animate(a));
  const bool m = r.reconcile(f.m, now);
  if (moving) *moving = m;
  return f.node().alpha.value_or(-1);
}

}  // namespace

TEST(ImplicitAnim, AlphaEasesRetargetsAndSettles) {
  anim::AnimRegistry r;
  const auto a = spec(1, 200);
  EXPECT_EQ(alpha_at(r, a, 1, T0), 1.0f);  // a new key shows its declared values
  bool moving = false;
  EXPECT_EQ(alpha_at(r, a, 0, T0, &moving), 1.0f);
  EXPECT_TRUE(moving);
  // Half of 200 ms under the cubic ease-out is 1 - 0.5³ = 0.875 of the way from 1 to 0, so 0.125
  // is left.
  EXPECT_FLOAT_EQ(alpha_at(r, a, 0, T0 + milliseconds(100)), 0.125f);
  EXPECT_EQ(alpha_at(r, a, 0, T0 + milliseconds(200), &moving), 0.0f);
  EXPECT_FALSE(moving);

  // Retargeting mid-way starts from what is shown.
  anim::AnimRegistry mid;
  (void)alpha_at(mid, a, 1, T0);
  (void)alpha_at(mid, a, 0, T0);
  EXPECT_FLOAT_EQ(alpha_at(mid, a, 0, T0 + milliseconds(100)), 0.125f);
  EXPECT_FLOAT_EQ(alpha_at(mid, a, 1, T0 + milliseconds(100)), 0.125f);
  // The new run starts at 0.125 with its full 200 ms: 100 ms in, it has covered 0.875 of the
  // remaining 0.875.
  EXPECT_FLOAT_EQ(alpha_at(mid, a, 1, T0 + milliseconds(200)), 0.125f + 0.875f * 0.875f);

  // A NaN target is the same target next frame: the registry settles.
  anim::AnimRegistry nan;
  (void)alpha_at(nan, a, 1, T0);
  (void)alpha_at(nan, a, std::nanf(""), T0);
  (void)alpha_at(nan, a, std::nanf(""), T0 + milliseconds(300), &moving);
  // NaN is not equal to itself, so a plain comparison would see a new target in each frame and
  // start the run over.
  EXPECT_FALSE(moving);

  // Zero duration: settled at once, the curve never called.
  anim::AnimRegistry zero;
  auto z = spec(1, 0);
  // The elapsed share of a zero duration would be 0 / 0, so the curve must not be reached; calling
  // it fails the test.
  z.curve = [](float) -> float { ADD_FAILURE() << "curve called"; return 0; };
  (void)alpha_at(zero, z, 1, T0);
  EXPECT_EQ(alpha_at(zero, z, 0, T0), 0.0f);
}

TEST(ImplicitAnim, AppearAndKeysThatReturn) {
  anim::AnimRegistry r;
  auto a = spec(1, 200);
  a.appear = true;
  EXPECT_EQ(alpha_at(r, a, 1, T0), 0.0f);
  EXPECT_FLOAT_EQ(alpha_at(r, a, 1, T0 + milliseconds(100)), 0.875f);
  // Absent for a frame: it appears again from 0.
  Frame empty(View {});
  // A frame without the key makes the registry forget it. Had it been kept, the next line would
  // show about 0.992, at 80 % of the first run, not 0.
  r.reconcile(empty.m, T0 + milliseconds(150));
  EXPECT_EQ(alpha_at(r, a, 1, T0 + milliseconds(160)), 0.0f);
  // Time that runs backwards counts as none.
  EXPECT_EQ(alpha_at(r, a, 1, T0), 0.0f);
}

TEST(ImplicitAnim, RemovalLeavesAGhostThatFadesAndReturnsDropIt) {
  anim::AnimRegistry r;
  auto a = spec(5, 200);
  a.exit_on_removal = true;
  Frame shown(View {}.background({ 1, 0, 0, 1 }).animate(a));
  r.reconcile(shown.m, T0);
  EXPECT_TRUE(r.toca_refrescar(5, T0));
  const auto due = r.live_exit_nodes(shown.m.list(), T0);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0], (anim::LiveExitNode { 0, 1, 5 }));
  auto snapshot = std::make_shared<vector::Scene>();
  snapshot->fill(vector::FillRule::NonZero, vector::Affine::identity(), vector::Color { 1, 0, 0, 1 }, std::nullopt,
                 vector::Rect { 0, 0, 10, 10 });
  r.store_live_exit_en(5, snapshot, 5, 5, a, T0);
  // A stored snapshot stands for 120 ms before a new one is due.
  EXPECT_FALSE(r.toca_refrescar(5, T0 + milliseconds(119)));
  EXPECT_TRUE(r.toca_refrescar(5, T0 + milliseconds(120)));

  Frame gone(View {});
  // The key is missing, so the stored snapshot becomes a ghost that starts here, at 10 ms; at 110
  // ms it is halfway and 0.125 is left.
  EXPECT_TRUE(r.reconcile(gone.m, T0 + milliseconds(10)));
  ASSERT_EQ(r.ghosts().size(), 1u);
  EXPECT_FLOAT_EQ(r.ghosts()[0].alpha(T0 + milliseconds(110)), 0.125f);
  vector::Scene frame;
  EXPECT_TRUE(r.replay_ghosts(frame, T0 + milliseconds(110), 100, 100));
  EXPECT_EQ(scene_ops::kinds(frame), "LFE");

  // The node is back before the end: the ghost goes.
  Frame back(View {}.animate(a));
  r.reconcile(back.m, T0 + milliseconds(50));
  EXPECT_TRUE(r.ghosts().empty());
}

TEST(ImplicitAnim, ContentChangeGhostUnderlaysTheNewContent) {
  anim::AnimRegistry r;
  auto a = spec(9, 200);
  a.exit_on_change = true;
  a.ghost_underlay = true;
  a.fade_in = true;
  a.content_token = 1;
  Frame first(View {}.alpha(1).animate(a));
  r.reconcile(first.m, T0);
  EXPECT_EQ(r.first_tokens(), 1u);
  // Stored before the token changes, since the next `reconcile` makes the ghost from it. The scene
  // is empty, so the underlay checked later is a layer with nothing in it, `LE`.
  r.store_live_exit_en(9, std::make_shared<vector::Scene>(), 0, 0, a, T0);
  a.content_token = 2;
  Frame changed(View {}.alpha(1).animate(a));
  EXPECT_TRUE(r.reconcile(changed.m, T0 + milliseconds(10)));
  EXPECT_EQ(r.token_changes(), 1u);
  EXPECT_EQ(r.ghosts_from_change(), 1u);
  EXPECT_EQ(changed.node().alpha, 0.0f);  // the new content fades in
  // Comes after `reconcile`, which made the ghost; this call puts the ghost's picture into the
  // node's own `scene`.
  r.prepare_underlays(changed.m, T0 + milliseconds(20));
  ASSERT_NE(changed.node().scene, nullptr);
  EXPECT_EQ(scene_ops::kinds(*changed.node().scene), "LE");
  // An underlay ghost is not replayed on top.
  vector::Scene top;
  r.replay_ghosts(top, T0 + milliseconds(20), 100, 100);
  EXPECT_TRUE(top.empty());
}

TEST(ImplicitAnim, GhostsReplayInTheOrderTheirSnapshotsWereStored) {
  anim::AnimRegistry r;
  std::vector<View> kids;
  // Not in numeric order: sorting by key would give 7, 10, 20, 30, 99 and fail.
  const std::vector<std::uint64_t> keys { 30, 10, 20, 7, 99 };
  for (std::uint64_t k : keys) {
    auto a = spec(k, 500);
    a.exit_on_removal = true;
    kids.push_back(View {}.animate(a));
  }
  Frame shown(View {}.children(std::move(kids)));
  r.reconcile(shown.m, T0);
  for (std::uint64_t k : keys) r.store_live_exit_en(k, std::make_shared<vector::Scene>(), 0, 0, spec(k, 500), T0);
  Frame gone(View {});
  r.reconcile(gone.m, T0 + milliseconds(1));
  std::vector<std::uint64_t> order;
  for (const auto& g : r.ghosts()) order.push_back(g.key);
  EXPECT_EQ(order, keys);
}

TEST(SizeAnim, EasesFixedSizesOnly) {
  anim::SizeAnimRegistry r;
  const qc::SizeAnimSpec s { 1, qc::ease_out_cubic, qc::Duration::from_millis(300) };
  // Works on the view before it is mounted: the registry's value is written into the style and
  // read back from there.
  const auto width = [&](float declared, anim::Instant now, bool* moving = nullptr) {
    View v = View {}.width(qc::px(declared)).height(qc::px(20)).size_anim(s);
    const bool m = anim::reconcile_size_anim(v, r, now);
    if (moving) *moving = m;
    return v.style().size.width.value;
  };
  EXPECT_EQ(width(100, T0), 100);
  EXPECT_EQ(width(200, T0), 100);
  // Halfway in time: 100 + 0.875 × 100 = 187.5.
  EXPECT_FLOAT_EQ(width(200, T0 + milliseconds(150)), 187.5f);
  bool moving = true;
  EXPECT_EQ(width(200, T0 + milliseconds(300), &moving), 200);
  EXPECT_FALSE(moving);
  // A NaN size settles too.
  (void)width(std::nanf(""), T0 + milliseconds(400));
  (void)width(std::nanf(""), T0 + milliseconds(800), &moving);
  EXPECT_FALSE(moving);
  // A percentage is left alone.
  View pct = View {}.width(qc::pct(50)).height(qc::px(20)).size_anim(s);
  EXPECT_FALSE(anim::reconcile_size_anim(pct, r, T0));
  EXPECT_EQ(pct.style().size.width, qc::pct(50));
}

TEST(Hero, TweensFromTheOldRectangle) {
  qc::hero::HeroRegistry r;
  const qc::HeroSpec h { 1, qc::ease_out_cubic, qc::Duration::from_millis(300) };
  // Mounts the element anew at its final place and returns the transform that `reconcile` put on
  // it, empty when there is no tween to draw.
  const auto frame = [&](float x, float size, anim::Instant now, bool* moving = nullptr) {
    qc::testing::TestMount<Msg> m(View {}.children({ View {}.absolute(x, 0).width(qc::px(size)).height(qc::px(size)).hero(h) }), 800, 800);
    qc::Mounted<Msg>& mounted = const_cast<qc::Mounted<Msg>&>(m.mounted());
    const bool mv = r.reconcile(mounted, m.layout(), now);
    if (moving) *moving = mv;
    return m.node(1).rare().transform;
  };
  EXPECT_FALSE(frame(0, 100, T0));  // no tween on the first frame
  auto t = frame(200, 100, T0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->m[4], -200);
  t = frame(200, 100, T0 + milliseconds(150));
  ASSERT_TRUE(t);
  // Of the 200 px, 1 - 0.875 = 0.125 remains, a shift of -25.
  EXPECT_FLOAT_EQ(float(t->m[4]), -25);  // drawn at x = 175
  bool moving = true;
  EXPECT_FALSE(frame(200, 100, T0 + milliseconds(300), &moving));
  EXPECT_FALSE(moving);
  // Doubling the size: first scaled by 0.5 about the centre, centred on the old one.
  const auto b = qc::hero::back_transform({ 0, 0, 200, 200 }, { 0, 0, 100, 100 });
  EXPECT_EQ(b.m[0], 0.5);
  // Scaling is about the centre, so the shift is the old centre less the new one: 50 - 100 = -50.
  EXPECT_EQ(b.m[4], -50);
}

TEST(Ripple, RadiiAndFading) {
  qc::ripple::RippleRegistry r;
  const qc::testing::TestMount<Msg> m(View {}.children({ View {}.width(qc::px(100)).height(qc::px(100)).ripple({ { 0, 0, 1, 0.8f }, 3, {} }) }),
                                      200, 200);
  r.trigger(3, 50, 50, { 0, 0, 1, 0.8f }, qc::Duration::from_millis(400), T0);
  vector::Scene scene;
  EXPECT_TRUE(r.paint(scene, m.mounted(), m.layout(), T0 + milliseconds(200)));
  const auto ops = scene_ops::read(scene);
  ASSERT_EQ(scene_ops::kinds(scene), "LFE");
  // The colour's own 0.8 fades in step with time, not with the curve: half is left at 200 of 400
  // ms.
  EXPECT_FLOAT_EQ(ops[1].color.a, 0.4f);
  // Halfway through: ease_out_cubic(0.5) × 70.71 = 61.9 around the centre (50, 50); the
  // circle's leftmost point is the scene's smallest x.
  float min_x = 1e9f;
  const auto& words = scene.encoding().path_data;
  // The path words hold floats in x, y pairs, so the step of two reads the x values.
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) min_x = std::min(min_x, scene_ops::f(words[i]));
  EXPECT_NEAR(50 - min_x, 61.87, 0.05);
  // A press in the corner must reach the far corner: 141.42.
  qc::ripple::RippleRegistry corner;
  corner.trigger(3, 0, 0, { 0, 0, 1, 1 }, qc::Duration::from_millis(400), T0);
  vector::Scene late;
  // One millisecond before the splash ends, when the eased radius is as good as full.
  corner.paint(late, m.mounted(), m.layout(), T0 + milliseconds(399));
  float max_x = -1e9f;
  for (std::size_t i = 0; i + 1 < late.encoding().path_data.size(); i += 2) {
    max_x = std::max(max_x, scene_ops::f(late.encoding().path_data[i]));
  }
  EXPECT_NEAR(max_x, 141.42 * qc::ease_out_cubic(399.0f / 400), 0.1);
  // A splash whose node is gone draws nothing but stays until its time is up.
  const qc::testing::TestMount<Msg> empty(View {}, 100, 100);
  vector::Scene none;
  EXPECT_TRUE(r.paint(none, empty.mounted(), empty.layout(), T0 + milliseconds(300)));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(r.paint(none, empty.mounted(), empty.layout(), T0 + milliseconds(400)));
  // Zero duration: done at once.
  r.trigger(3, 0, 0, { 0, 0, 1, 1 }, {}, T0);
  // The first splash would still be running at `T0`, so this also shows that it has been dropped
  // by now.
  EXPECT_FALSE(r.paint(none, m.mounted(), m.layout(), T0));
}
