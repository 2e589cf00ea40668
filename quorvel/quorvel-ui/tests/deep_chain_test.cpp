// Views nested far deeper than a thread's stack holds at a few frames per level, through the
// runtime's own frames: every walk of the frame sequence (layout builders, size animations,
// memo builders, mounting afresh and in place, the hit cache, dropping the view) must take
// them without recursing once per level.
#include "pointer_fixture.hpp"

namespace {

using namespace pointer_fixture;
namespace qc = quorvel_compositor;

constexpr vector::Color INK { 0, 0, 0, 1 };

// A chain of `depth` nested columns. The innermost is a layout builder that builds a memoised
// box holding a clickable text that counts the updates; one level halfway down carries a size
// animation that stays at its size (a moving one would draw frames at one scripted instant for
// ever).
// The shape is the same at every update, so frames after the first mount in place.
View<PMsg> chain(int depth, int updates) {
  View<PMsg> v = View<PMsg> {}.layout_builder([updates](qc::Constraints) {
    return View<PMsg> {}
        .width(qc::px(60))
        .height(qc::px(20))
        .memo(qc::MemoNode<PMsg> {
            .builder = std::make_shared<std::function<View<PMsg>()>>([updates] {
              return View<PMsg> {}.text(std::to_string(updates), 12, INK).on_click(PMsg { "tap" });
            }),
            .key = 1,
            .deps = static_cast<std::uint64_t>(updates) });
  });
  for (int level = 0; level < depth; ++level) {
    std::vector<View<PMsg>> one;  // not a braced list, whose elements would be copied
    one.push_back(std::move(v));
    v = View<PMsg> {}.column().children(std::move(one));
    if (level == depth / 2) {
      v = std::move(v).width(qc::px(200)).height(qc::px(100)).size_anim(
          qc::SizeAnimSpec { .key = 2, .duration = qc::Duration::from_millis(100) });
    }
  }
  return v;
}

class DeepChain : public Pointer, public ::testing::WithParamInterface<int> {};

TEST_P(DeepChain, GoesThroughEveryFrame) {
  const int depth = GetParam();
  journal().view = [depth](int updates) { return chain(depth, updates); };
  move(5, 5);
  press();
  release();  // the click's update marks the frame stale...
  press();    // ...so this press mounts its hit tree afresh, before the frame
  release();
  script().pass();  // the frame after both updates, over the layout nodes the first one made
  press();
  release();
  script().pass();  // mounted in place over the second frame's own nodes
  std::optional<std::string> shown;
  std::uint64_t frames = 0;
  inspect = [&](quorvel_ui::Runtime<PointerApp>& rt) {
    frames = rt.state()->frames_full;
    const auto* frame = rt.state()->core.frame.current();
    if (frame == nullptr) return;
    for (const auto& n : frame->mounted.nodes) {
      if (n.text) shown = n.text->text;
    }
  };
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "tap", "tap", "tap" }));
  EXPECT_EQ(shown, std::optional<std::string>("3"));
  EXPECT_GE(frames, 3u);
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepChain, ::testing::Values(10'000, 30'000, 100'000));

}  // namespace
