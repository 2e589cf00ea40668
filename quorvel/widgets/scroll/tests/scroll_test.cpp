/*
 * Checks the scroll maths against tables of hand-worked cases, with the limits of each range next
 * to ordinary values, and then the shared size cells across copies and a second thread. The
 * functions keep no state, so the table rows are independent; the cell test depends on its order
 * of writes.
 */
#include "scroll/scroll.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace quorvel_widget_scroll {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Scroll, FlingStep) {
  struct Case {
    float velocity, dt, decay;
    float new_velocity, distance;
  };
  // The fourth case has a negative velocity: 0.25 squared is 0.0625, so -80 becomes -5, and the
  // distance keeps the negative sign.
  const Case cases[] = {
    { 100, 0.5f, 1, 100, 50 },                  // no decay: plain product
    { 100, -1, 0.5f, 100, 0 },                  // a negative step: velocity kept, no distance
    { 100, 1, 0.5f, 50, 50 / std::log(2.0f) },  // ∫₀¹ 100 · 0.5^t dt
    { -80, 2, 0.25f, -5, -80 * (0.0625f - 1) / std::log(0.25f) },
    { 100, 1, 0, 100 * 0.000001f, 100 * (0.000001f - 1) / std::log(0.000001f) },  // decay floored
    { 100, 1, 7, 100, 100 },                    // decay above 1 counts as 1
  };
  for (const Case& c : cases) {
    const Fling f = fling_step(c.velocity, c.dt, c.decay);
    EXPECT_NEAR(f.velocity, c.new_velocity, 1e-3) << c.velocity << " " << c.dt << " " << c.decay;
    EXPECT_NEAR(f.distance, c.distance, 1e-3) << c.velocity << " " << c.dt << " " << c.decay;
  }
}

TEST(Scroll, ClampOffsetAndPullProgress) {
  EXPECT_EQ(clamp_offset(50, 300, 100), 50);
  // The largest offset is 300 - 100 = 200, so 250 is pulled back to it.
  EXPECT_EQ(clamp_offset(250, 300, 100), 200);
  EXPECT_EQ(clamp_offset(-10, 300, 100), 0);
  EXPECT_EQ(clamp_offset(30, 80, 100), 0);  // content shorter than the viewport
  EXPECT_EQ(pull_progress(30, 60), 0.5f);
  EXPECT_EQ(pull_progress(90, 60), 1);
  EXPECT_EQ(pull_progress(-5, 60), 0);
  EXPECT_EQ(pull_progress(30, 0), 0);
  EXPECT_EQ(pull_progress(30, -1), 0);
}

TEST(Scroll, ThumbGeometry) {
  struct Case {
    float offset, content, track;
    Thumb thumb;
  };
  // In the fourth case the content can scroll 200 and the thumb, 100 long, can move 100. An offset
  // of 100 is half the range, which gives position 50 and ratio 2.
  const Case cases[] = {
    { 0, 0, 200, { 200, 0, 0 } },           // no content
    { 10, 150, 200, { 200, 0, 0 } },        // nothing to scroll
    { 0, 400, 200, { 100, 0, 2 } },         // half the content shows: half the track
    { 100, 400, 200, { 100, 50, 2 } },
    { 900, 400, 200, { 100, 100, 2 } },     // past the range: at the track's end
    { -50, 400, 200, { 100, 0, 2 } },
    { 0, 100000, 200, { 28, 0, 99800.0f / 172 } },  // kept 28 long
    { 500, 1000, 20, { 20, 0, 0 } },        // a track shorter than 28 is all thumb
  };
  for (const Case& c : cases) {
    const Thumb t = thumb_geometry(c.offset, c.content, c.track);
    EXPECT_FLOAT_EQ(t.length, c.thumb.length) << c.offset << " " << c.content << " " << c.track;
    EXPECT_FLOAT_EQ(t.position, c.thumb.position) << c.offset << " " << c.content << " " << c.track;
    EXPECT_FLOAT_EQ(t.ratio, c.thumb.ratio) << c.offset << " " << c.content << " " << c.track;
    // Holds for every case, including offsets past the end: the thumb stays on the track, with a
    // small allowance for rounding.
    EXPECT_LE(t.position + t.length, c.track + 1e-3f);
  }
}

TEST(Scroll, CollapsingHeader) {
  struct Case {
    float scroll, full, min;
    float height, fraction;
  };
  // The header can lose 120 - 40 = 80 pixels, so a scroll of 30 leaves 90 and a fraction of 30 /
  // 80 = 0.375. With full equal to min there is no range, and the header counts as collapsed.
  const Case cases[] = {
    { 0, 120, 40, 120, 0 }, { 30, 120, 40, 90, 0.375f }, { 200, 120, 40, 40, 1 },
    { -20, 120, 40, 120, 0 }, { 10, 40, 40, 40, 1 },  // cannot collapse
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(collapsed_height(c.scroll, c.full, c.min), c.height) << c.scroll;
    EXPECT_FLOAT_EQ(collapse_fraction(c.scroll, c.full, c.min), c.fraction) << c.scroll;
  }
}

TEST(Scroll, AutohideAndApproach) {
  // The fade takes 0.4 s from 1.2 s on, so 1.4 s is halfway.
  const std::pair<float, float> fades[] = { { 0, 1 }, { 1.2f, 1 }, { 1.4f, 0.5f }, { 1.6f, 0 }, { 10, 0 } };
  for (auto [idle, alpha] : fades) EXPECT_NEAR(thumb_autohide_alpha(idle), alpha, 1e-5) << idle;

  EXPECT_EQ(approach(0, 100, 1), 100);
  EXPECT_EQ(approach(0, 100, 0), 0);
  // Snapping is tested after the step, so it applies even when a factor of 0 makes no movement.
  EXPECT_EQ(approach(99.7f, 100, 0), 100);  // already within half a pixel
  EXPECT_EQ(approach(0, 100, 0.25f), 25);
  EXPECT_EQ(approach(0, 100, 3), 100);      // factor clamped
  // The step reaches 99.6, which leaves 0.4 and falls under the half-pixel limit.
  EXPECT_EQ(approach(99, 100, 0.6f), 100);  // lands within half a pixel: snaps
}

TEST(Scroll, SharedCellsStoreNonNegativeValuesAcrossCopies) {
  const AltoVisible alto;
  const AltoVisible copy = alto;
  EXPECT_EQ(alto.px(), 0);
  // Writing through one copy and reading through the other shows that copying shares the cell
  // instead of duplicating the number.
  copy.escribir(42.5f);
  EXPECT_EQ(alto.px(), 42.5f);
  // The first bad value has to replace the 42.5 already stored, so this also shows that a bad
  // write stores 0 rather than being skipped.
  for (const float bad : { -3.0f, NaN }) {
    copy.escribir(bad);
    EXPECT_EQ(alto.px(), 0) << bad;
  }

  const TamanoVisible size;
  EXPECT_EQ(size.px(), (std::pair { 0.0f, 0.0f }));
  // The thread owns a copy, yet its write is seen through the original. Joining before the read
  // makes the result certain, and the height of -1 is stored as 0 without touching the width.
  std::thread([writer = size] { writer.escribir(320, -1); }).join();
  EXPECT_EQ(size.px(), (std::pair { 320.0f, 0.0f }));
}

}  // namespace
}  // namespace quorvel_widget_scroll
