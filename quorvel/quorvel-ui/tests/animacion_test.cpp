// Press ripples and implicit animations in the frame, timed by the injected clock: frames keep
// coming back to back while something moves, and stop once it has ended. The loop never waits
// meanwhile, so the clock is moved by `elapse` between frames.
#include "fake_presenter.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quorvel_compositor::View;
using layout::Dimension;

namespace {

struct AMsg {
  std::string what;
};

std::function<View<AMsg>(int)>& view_of() {
  static std::function<View<AMsg>(int)> f;
  return f;
}
std::vector<std::string>& got() {
  static std::vector<std::string> g;
  return g;
}

struct AnimApp {
  struct Model {
    int updates { 0 };
  };
  using Msg = AMsg;
  static constexpr std::string_view title = "animación";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    got().push_back(msg.what);
    ++m.updates;
    return m;
  }
  static View<Msg> view(const Model& m) { return view_of()(m.updates); }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

View<AMsg> boxed(View<AMsg> v, float x, float y, float w, float h) {
  quorvel_layout::LayoutStyle s;
  s.position = layout::Position::Absolute;
  s.inset = { Dimension::px(x), Dimension::automatic(), Dimension::px(y), Dimension::automatic() };
  s.size = { Dimension::px(w), Dimension::px(h) };
  return std::move(v).style(s);
}
View<AMsg> root(View<AMsg> child) {
  quorvel_layout::LayoutStyle s;
  s.size = { Dimension::percent(100), Dimension::percent(100) };
  std::vector<View<AMsg>> children;
  children.push_back(std::move(child));
  return View<AMsg> {}.style(s).children(std::move(children));
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override {
    got() = {};
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
    script().pass();  // the first frame
  }
  window::ScriptedBackend& script() { return *backend_; }
  void elapse(std::chrono::nanoseconds by) {
    script().call([this, by] { backend_->elapse(by); });
  }
  void run(const std::function<void(quorvel_ui::Runtime<AnimApp>&)>& inspect) {
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      fake::factory(log),
    };
    quorvel_ui::run_on<AnimApp>(std::move(platform), [&](auto& rt, window::EventLoop&) { inspect(rt); });
  }
  std::shared_ptr<fake::PresenterLog> log { std::make_shared<fake::PresenterLog>() };

 private:
  test_support::TempDir settings_;
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

TEST_F(Animation, APressRipplesItsNodeInFullFramesUntilTheRippleEnds) {
  view_of() = [](int) {
    return root(boxed(View<AMsg> {}
                          .ripple({ .color = { 1, 1, 1, 0.5f }, .key = 7, .duration = quorvel_compositor::Duration::from_millis(300) })
                          .on_click(AMsg { "click" }),
                      0, 0, 200, 100));
  };
  script().event(window::CursorMoved { 50, 40 });
  script().event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, window::ElementState::Pressed });
  script().pass();  // the press frame, at the ripple's start: a circle of radius 0, not drawn
  elapse(100ms);
  script().pass();
  elapse(199ms);
  script().pass();
  elapse(1ms);  // ended: the frame after draws no ripple and asks for no other
  script().event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, window::ElementState::Released });
  run([&](auto& rt) {
    EXPECT_TRUE(rt.state()->ripples.splashes().empty());
    ASSERT_TRUE(rt.state()->core.frame.summary());
    EXPECT_FALSE(rt.state()->core.frame.summary()->ripples);
    EXPECT_EQ(rt.state()->frames_retained, 0u);
  });
  EXPECT_EQ(got(), (std::vector<std::string> { "click" }));
  // Frames back to back while the ripple ran, the circle in those after its start.
  const auto& sizes = log->scene_sizes;
  ASSERT_EQ(sizes.size(), 5u) << ::testing::PrintToString(sizes);
  EXPECT_EQ(sizes[0], 0u);
  EXPECT_GT(sizes[2], 0u);
  EXPECT_GT(sizes[3], 0u);
  EXPECT_EQ(sizes[4], 0u);
}

TEST_F(Animation, AnImplicitAnimationAsksForFramesUntilItsDurationHasPassed) {
  // The click turns the background from red to blue over 200 ms.
  view_of() = [](int updates) {
    const vector::Color c = updates == 0 ? vector::Color { 1, 0, 0, 1 } : vector::Color { 0, 0, 1, 1 };
    return root(boxed(View<AMsg> {}
                          .background(c)
                          .animate({ .key = 3, .duration = quorvel_compositor::Duration::from_millis(200) })
                          .on_click(AMsg { "click" }),
                      0, 0, 200, 100));
  };
  script().event(window::CursorMoved { 50, 40 });
  script().event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, window::ElementState::Pressed });
  script().event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, window::ElementState::Released });
  script().pass();  // the frame after the click starts the animation
  script().pass();
  elapse(250ms);
  script().pass();
  std::uint64_t retained = 0;
  run([&](auto& rt) {
    ASSERT_TRUE(rt.state()->core.frame.summary());
    EXPECT_FALSE(rt.state()->core.frame.summary()->animating);
    retained = rt.state()->frames_retained;
    EXPECT_NE(rt.state()->anims.entry(3), nullptr);
    // The first frame, the one after the click, one with the clock standing still, the last.
    EXPECT_GE(rt.state()->frames_full, 4u);
  });
  EXPECT_EQ(retained, 0u);  // every frame while it moved was full
  EXPECT_EQ(got(), (std::vector<std::string> { "click" }));
}

}  // namespace
