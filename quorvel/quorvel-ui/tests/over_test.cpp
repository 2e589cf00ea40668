// The over-layer step of a frame on the counting GPU stack: the crop, the scratch kept between
// frames, the fingerprint hit, failed renders, and the diagnostic lines.
#include "fake_presenter.hpp"

#include "eventloop/over_lines.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

#include <cmath>

using quorvel_compositor::View;
using layout::Dimension;

namespace {

struct OMsg {};

// What the over painter draws in each frame: its node's box and colour, from the update count.
struct Over {
  float x { 0 }, y { 0 }, w { 0 }, h { 0 };
  float red { 1 };
};
struct Journal {
  std::function<Over(int)> over;
};
Journal& journal() {
  static Journal j;
  return j;
}

struct OverApp {
  struct Model {
    int updates { 0 };
  };
  using Msg = OMsg;
  static constexpr std::string_view title = "over";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg, quorvel_ui::Handle<Msg>&) {
    ++m.updates;
    return m;
  }
  static View<Msg> view(const Model& m) {
    const Over o = journal().over(m.updates);
    quorvel_layout::LayoutStyle box;
    box.position = layout::Position::Absolute;
    box.inset = { Dimension::px(o.x), Dimension::automatic(), Dimension::px(o.y), Dimension::automatic() };
    box.size = { Dimension::px(o.w), Dimension::px(o.h) };
    const float red = o.red;
    auto painter = [red](vector::Scene& scene, quorvel_text::Typesetter&, quorvel_compositor::PaintRect r) {
      scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), vector::Brush { vector::Color { red, 0, 0, 1 } },
                 std::nullopt, vector::Rect { r.x, r.y, r.x + r.w, r.y + r.h });
    };
    quorvel_layout::LayoutStyle root;
    root.size = { Dimension::percent(100), Dimension::percent(100) };
    // The background follows the count, so every update changes the main scene.
    return View<Msg> {}
        .style(root)
        .background(vector::Color { 0.01f * static_cast<float>(m.updates % 50), 0.2f, 0.3f, 1 })
        .children({ View<Msg> {}.style(box).paint_over(painter) });
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent& k) {
    if (k.state != quorvel_entrada::KeyState::Pressed) return std::nullopt;
    return OMsg {};
  }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

class OverLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    journal() = {};
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
  }
  window::ScriptedBackend& script() { return *backend_; }
  // A message, then the full frame it asks for.
  void next_frame() {
    script().event(window::KeyboardInput { .logical_key = window::NamedKey { "ArrowUp" },
                                           .state = window::ElementState::Pressed })
        .pass();
  }
  void run(const std::function<void(quorvel_ui::Runtime<OverApp>&)>& inspect = {}) {
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      fake::factory(log),
    };
    quorvel_ui::run_on<OverApp>(std::move(platform), [&](auto& rt, window::EventLoop&) {
      if (inspect) inspect(rt);
    });
  }
  std::shared_ptr<fake::PresenterLog> log { std::make_shared<fake::PresenterLog>() };

 private:
  test_support::TempDir settings_;
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

using Rects = std::vector<std::array<float, 4>>;
using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST_F(OverLayer, TheSceneIsCroppedToTheGridRenderedOnceAndCompositedInEveryFrame) {
  // Frame by frame: the node's box grown by 8 px is (40.5, 32)–(100, 88), snapped to
  // (32, 32)–(128, 96). Then the same content 32 px to the right (same scene relative to the
  // crop: a hit), a new colour (a miss in the kept scratch), a wider box (a new scratch).
  journal().over = [](int n) {
    switch (n) {
      case 0:
      case 1: return Over { 48.5f, 40, 43.5f, 40 };
      case 2: return Over { 80.5f, 40, 43.5f, 40 };
      case 3: return Over { 80.5f, 40, 43.5f, 40, 0.5f };
      default: return Over { 80.5f, 40, 200, 40, 0.5f };
    }
  };
  script().pass();
  for (int i = 0; i < 4; ++i) next_frame();
  run([&](auto& rt) {
    EXPECT_EQ(rt.state()->frames_full, 5u);
    EXPECT_TRUE(rt.state()->core.frame.summary()->gpu_passes);  // a composite is GPU work: no retained frame
  });
  EXPECT_EQ(log->over_scratches, (Sizes { { 96, 64 }, { 256, 64 } }));
  EXPECT_EQ(log->over_renders, 3);  // the first frame, the new colour, the new size
  EXPECT_EQ(log->over_composites,
            (Rects { { 32, 32, 96, 64 }, { 32, 32, 96, 64 }, { 64, 32, 96, 64 }, { 64, 32, 96, 64 }, { 64, 32, 256, 64 } }));
}

TEST_F(OverLayer, ContentOutsideTheFrameUsesTheWholeFrameAndTheRightEdgeIsClamped) {
  journal().over = [](int n) {
    if (n == 0) return Over { 2000, 2000, 10, 10 };  // an empty crop: no crop
    return Over { 1060, 700, 10, 10 };                // box to 1078 × 718: x1 = min(1088, 1080)
  };
  script().pass();
  next_frame();
  run();
  const auto& c = log->over_composites;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (std::array<float, 4> { 0, 0, 1080, 760 }));
  EXPECT_EQ(c[1], (std::array<float, 4> { 1024, 672, 56, 64 }));
}

TEST_F(OverLayer, AFailedRenderIsReportedCompositedAnywayAndRenderedAgainNextFrame) {
  journal().over = [](int) { return Over { 100, 100, 20, 20 }; };
  log->over_render_failures = 1;
  script().pass();
  next_frame();  // the same over scene: rendered again, as the failure left no fingerprint
  next_frame();  // now a hit
  ::testing::internal::CaptureStderr();
  run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("render over-layer error: scripted over failure"), std::string::npos) << err;
  EXPECT_EQ(log->over_renders, 2);
  EXPECT_EQ(log->over_composites.size(), 3u);
  EXPECT_EQ(log->over_scratches.size(), 1u);
}

TEST_F(OverLayer, ARebuiltStackGetsANewScratch) {
  journal().over = [](int) { return Over { 100, 100, 20, 20 }; };
  script().pass();
  script().call([&] { log->acquire_errors.push_back({ quorvel_hal::SurfaceErrorKind::DeviceLost, {} }); });
  script().event(window::RedrawRequested {}).pass();  // lost: the stack is rebuilt
  script().pass();                                     // the full frame the rebuild asks for
  ::testing::internal::CaptureStderr();
  run();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log->rebuilds, 1);
  EXPECT_EQ(log->over_scratches, (Sizes { { 64, 64 }, { 64, 64 } }));
  EXPECT_EQ(log->over_renders, 2);
}

TEST(OverLines, CropAndScratchLines) {
  EXPECT_EQ(quorvel_ui::crop_line({ 32, 64, 96, 64 }, 1080, 760),
            "[over] recorte 96x64 en (32,64) — 0.7% del frame 1080x760");
  EXPECT_EQ(quorvel_ui::scratch_line(true, 96, 64, true, "nada", ""), "[over] ACIERTO scratch 96x64 reusa=true cambió: nada | ");
  EXPECT_EQ(quorvel_ui::scratch_line(false, 1, 1, false, "path_data", "[0] 1→2"),
            "[over] falla   scratch 1x1 reusa=false cambió: path_data | [0] 1→2");
}

TEST(OverLines, ChangedStreamsAndCoordinates) {
  std::array<std::uint64_t, 6> last {};
  const std::array<quorvel_raster::StreamFingerprint, 6> now { { { "path_tags", 0 }, { "path_data", 5 }, { "draw_tags", 0 },
                                                           { "draw_data", 7 }, { "transforms", 0 }, { "resources", 0 } } };
  EXPECT_EQ(quorvel_ui::changed_streams(last, now), "path_data,draw_data");
  EXPECT_EQ(quorvel_ui::changed_streams(last, now), "nada");

  std::vector<float> coords;  // starts empty: nothing to compare
  EXPECT_EQ(quorvel_ui::changed_coords(coords, { 1, 2, 3 }), "");
  const float nan = std::nanf("");
  // Only up to the shorter list; a NaN always differs; at most six positions.
  EXPECT_EQ(quorvel_ui::changed_coords(coords, { 1, 2.5f, nan, 9 }), "[1] 2→2.5 [2] 3→nan");
  EXPECT_EQ(quorvel_ui::changed_coords(coords, { 0, 0, 0, 0 }), "[0] 1→0 [1] 2.5→0 [2] nan→0 [3] 9→0");
  EXPECT_EQ(quorvel_ui::changed_coords(coords, { 1, 1, 1, 1, 1, 1, 1, 1 }), "[0] 0→1 [1] 0→1 [2] 0→1 [3] 0→1");
  coords = std::vector<float>(8, 0);
  EXPECT_EQ(quorvel_ui::changed_coords(coords, std::vector<float>(8, 1)),
            "[0] 0→1 [1] 0→1 [2] 0→1 [3] 0→1 [4] 0→1 [5] 0→1");
}

}  // namespace
