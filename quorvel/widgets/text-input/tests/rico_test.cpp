/*
 * Checks caret blinking, the caret's glide, the label target and the width log. The caret tests
 * pass in their times and positions, so they need no clock or window. The log tests use a
 * temporary folder and a counter of their own, which keeps them apart from the shared log and lets
 * them set the count directly.
 */
#include "text_input/rico.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quorvel_widget_text_input;
using namespace quorvel_widget_text_input::rico;

TEST(CaretBlink, Phases) {
  // The caret stays on for delay plus one period, 1000 ms. At 999 ms, 499 / 500 is phase 0 and
  // shown; at 1000 the phase is 1 and hidden; at 1500 it is 2 and shown again.
  CaretEstilo st{.retardo_ms = 500, .periodo_ms = 500, .parpadeo = true};
  struct Case {
    std::uint64_t since, now;
    bool visible;
  };
  const Case cases[] = {
      {1000, 1000, true}, {1000, 1999, true}, {1000, 2000, false}, {1000, 2499, false},
      {1000, 2500, true}, {5000, 1000, true},  // activity later than now counts as now
  };
  for (const Case& c : cases) EXPECT_EQ(st.visible_en(c.now, c.since), c.visible) << c.now - c.since;
  // A period of 0 is raised to 1, which avoids a division by zero and flips the caret with each
  // millisecond.
  CaretEstilo zero{.retardo_ms = 0, .periodo_ms = 0, .parpadeo = true};
  EXPECT_TRUE(zero.visible_en(0, 0));
  EXPECT_FALSE(zero.visible_en(1, 0));
  EXPECT_TRUE(zero.visible_en(2, 0));
  CaretEstilo steady{.parpadeo = false};
  EXPECT_TRUE(steady.visible_en(2000, 0));
}

TEST(CaretChase, Steps) {
  CaretEstilo st{.tau_lejos = 100, .distancia_ref = 100, .tau_cerca = 10, .persecucion = true};
  // Jumps.
  EXPECT_EQ(perseguir(50, 10, 0, 30, true, 16, st, false), (CaretGlide{50, 10, false}));   // another line
  EXPECT_EQ(perseguir(50, 10, 0, 10, true, 16, st, true), (CaretGlide{50, 10, false}));    // jump
  // At rest and 0.2 px away, the caret is placed without starting an animation.
  EXPECT_EQ(perseguir(50.2, 10, 50, 10, false, 16, st, false), (CaretGlide{50.2, 10, false}));
  CaretEstilo still = st;
  still.persecucion = false;
  EXPECT_EQ(perseguir(50, 10, 0, 10, true, 16, still, false), (CaretGlide{50, 10, false}));
  // A long move glides; never more than half the way in one step.
  CaretGlide p = perseguir(200, 10, 0, 10, false, 1000, st, false);
  EXPECT_TRUE(p.animating);
  // Distance 200 is beyond the reference of 100, so the time constant is 100. 1000 ms would cover
  // nearly the whole way, but the cap of 0.5 stops at 100.
  EXPECT_DOUBLE_EQ(p.x, 100.0);
  CaretGlide q = perseguir(200, 10, 0, 10, false, 16, st, false);
  EXPECT_NEAR(q.x, 200 * (1 - std::exp(-16.0 / 100.0)), 1e-9);
  // A short move uses the shorter time constant, and lands when it gets close.
  CaretGlide r = perseguir(10, 10, 0, 10, false, 16, st, false);
  // Distance 10 is a tenth of the reference: 10 + 90 * 0.1 gives a time constant of 19. The step
  // would be about 0.57, so the cap applies and r.x is 5.
  EXPECT_NEAR(r.x, 10 * std::min(1 - std::exp(-16.0 / 19.0), 0.5), 1e-9);
  // With animating true the first shortcut does not apply. Half of the remaining 0.6 leaves 0.3,
  // under the 0.5 limit, so the step lands on the target.
  EXPECT_EQ(perseguir(10, 10, 9.4, 10, true, 1000, st, false), (CaretGlide{10, 10, false}));
}

TEST(FloatTarget, FocusOrText) {
  quorvel_widget_text_editor::state::EditorState e;
  EXPECT_EQ(float_target(false, e), 0.0f);
  EXPECT_EQ(float_target(true, e), 1.0f);
  // Text alone keeps the target at 1, even without focus.
  e.set_text("x");
  EXPECT_EQ(float_target(false, e), 1.0f);
}

}  // namespace

#include "jitter_log.hpp"

#include <test_support/temp_dir.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

TEST(JitterLog, LinesAndLimits) {
  test_support::TempDir dir;
  std::string path = (dir.path / "jitter.log").string();
  std::atomic<std::uint64_t> counter{0};
  // A previous width of 1 or less returns before the counter is touched, and so does a change
  // under a pixel. That is why the first written line is #0.
  quorvel_widget_text_input::rico::note_width_change(path.c_str(), counter, 0.0f, 120.0f);    // first measurement
  quorvel_widget_text_input::rico::note_width_change(path.c_str(), counter, 120.0f, 119.5f);  // under a pixel
  quorvel_widget_text_input::rico::note_width_change(path.c_str(), counter, 120.0f, 119.0f);
  quorvel_widget_text_input::rico::note_width_change(path.c_str(), counter, 120.0f, 118.5f);
  EXPECT_EQ(test_support::read_text(path), "#0 ancho 120.0 -> 119.0\n#1 ancho 120.0 -> 118.5\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The log may be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Numbers 0 to 199 are the 200 allowed lines, so a counter at 200 must leave the file as it was.
  counter = 200;
  quorvel_widget_text_input::rico::note_width_change(path.c_str(), counter, 120.0f, 100.0f);  // the 201st
  EXPECT_EQ(test_support::read_text(path), "#0 ancho 120.0 -> 119.0\n#1 ancho 120.0 -> 118.5\n");
}

TEST(JitterLog, NeverWritesThroughALinkOrIntoAFolder) {
  test_support::TempDir dir;
  std::filesystem::path target = dir.path / "target";
  { std::ofstream(target) << "keep"; }
  std::filesystem::path link = dir.path / "link";
  std::filesystem::create_symlink(target, link);
  quorvel_widget_text_input::rico::append_private(link.c_str(), "x\n");
  // The append through the link must leave the target's content unchanged.
  EXPECT_EQ(test_support::read_text(target), "keep");
  std::filesystem::create_directory(dir.path / "folder");
  quorvel_widget_text_input::rico::append_private((dir.path / "folder").c_str(), "x\n");  // refused, no crash
  std::filesystem::path fifo = dir.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing without a reader would block; the writer returns at once.
  quorvel_widget_text_input::rico::append_private(fifo.c_str(), "x\n");
}

}  // namespace
