/*
 * Checks the plain value types that describe a view's look and animation: the easing curve, filter
 * alternatives, mask and animation defaults, and millisecond conversion. The tests share no state
 * and can run in any order. Table-driven ones stream the failing input, so a broken row can be
 * told from its neighbours. Several expectations pin numeric positions or function addresses, so
 * reordering a declaration can fail here even though everything still compiles.
 */
#include "quorvel_compositor/properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

namespace qc = quorvel_compositor;

TEST(EaseOutCubic, ClampsAndEases) {
  struct Case {
    float t;
    float want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Inside the range the curve is 1 - (1 - t)³, so 0.5 gives 1 - 0.125 = 0.875. NaN must give 0,
  // which a plain std::clamp would not do, as its comparisons are false for NaN.
  const Case cases[] = {
    { 0.0f, 0.0f }, { 0.5f, 0.875f }, { 0.25f, 1.0f - 0.75f * 0.75f * 0.75f }, { 1.0f, 1.0f },
    { 1.5f, 1.0f }, { 1e9f, 1.0f }, { inf, 1.0f }, { -0.1f, 0.0f }, { -inf, 0.0f }, { nan, 0.0f },
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(qc::ease_out_cubic(c.t), c.want) << "t=" << c.t;
  }
}

TEST(EaseOutCubic, NeverDecreasesOverTheUnitRange) {
  float previous = qc::ease_out_cubic(0.0f);
  for (int i = 1; i <= 100; ++i) {
    const float now = qc::ease_out_cubic(static_cast<float>(i) / 100.0f);
    EXPECT_GE(now, previous) << i;
    previous = now;
  }
}

TEST(FilterOp, VariantOrderIsTheFilterNumber) {
  const qc::FilterOp ops[] = { qc::Blur { 2.0f }, qc::ColorMatrix {}, qc::DropShadow {} };
  for (std::size_t i = 0; i < std::size(ops); ++i) EXPECT_EQ(ops[i].index(), i);
  // The default matrix passes colours through unchanged.
  const qc::ColorMatrix identity;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 5; ++col) {
      // Rows are five wide, so the ones sit at indices 0, 6, 12 and 18, and the fifth column stays
      // 0.
      EXPECT_EQ(identity.m[row * 5 + col], row == col ? 1.0f : 0.0f) << row << "," << col;
    }
  }
}

TEST(Records, DefaultsAndEnumerationValues) {
  EXPECT_EQ(static_cast<int>(qc::MaskCompose::Add), 0);
  EXPECT_EQ(static_cast<int>(qc::MaskCompose::Subtract), 1);
  EXPECT_EQ(static_cast<int>(qc::MaskCompose::Intersect), 2);
  EXPECT_EQ(static_cast<int>(qc::MaskCompose::Exclude), 3);

  // A default placement is the one a view without a placement gets: whole node, stretched,
  // luminance.
  const qc::MaskPlacement p;
  EXPECT_FALSE(p.clip_insets.has_value());
  EXPECT_FALSE(p.origin_insets.has_value());
  EXPECT_EQ(p.position_x.kind, qc::MaskPosition::Kind::None);
  EXPECT_EQ(p.position_y.kind, qc::MaskPosition::Kind::None);
  EXPECT_EQ(p.size.kind, qc::MaskSize::Kind::Explicit);
  EXPECT_EQ(p.size.width, (qc::MaskLength { qc::MaskLength::Kind::Percent, 100 }));
  EXPECT_EQ(p.size.height, (qc::MaskLength { qc::MaskLength::Kind::Percent, 100 }));
  EXPECT_FALSE(p.repeat_x || p.repeat_y || p.alpha_mode);

  const qc::ImplicitAnim a;
  // Compares function addresses: a wrapper returning the same values would fail.
  EXPECT_EQ(a.curve, &qc::ease_out_cubic);
  EXPECT_FALSE(a.enter_transform || a.exit_transform);
  EXPECT_FALSE(a.appear || a.fade_in || a.exit_on_removal || a.exit_on_change || a.ghost_underlay || a.ghost_hold);
  EXPECT_EQ(qc::SizeAnimSpec {}.curve, &qc::ease_out_cubic);
  EXPECT_EQ(qc::HeroSpec {}.curve, &qc::ease_out_cubic);
}

TEST(Duration, FromMillisSplitsSecondsAndNanoseconds) {
  struct Case {
    std::uint64_t ms;
    qc::Duration want;
  };
  // The last row is the largest 64-bit count; multiplying it to nanoseconds before splitting off
  // the seconds would overflow.
  const Case cases[] = {
    { 0, { 0, 0 } }, { 1, { 0, 1'000'000 } }, { 999, { 0, 999'000'000 } }, { 1000, { 1, 0 } },
    { 2350, { 2, 350'000'000 } }, { 18'446'744'073'709'551'615ull, { 18'446'744'073'709'551ull, 615'000'000 } },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qc::Duration::from_millis(c.ms), c.want) << c.ms;
  }
  // Seconds must be compared first, since 999 ms holds the larger nanosecond part.
  EXPECT_LT(qc::Duration::from_millis(999), qc::Duration::from_millis(1000));
}
