#include "quorvel_ui/eventloop/detail/drag.hpp"

#include <gtest/gtest.h>

using namespace quorvel_ui;
using namespace std::chrono_literals;

namespace {

TEST(Drag, VelocityOverTheLast100ms) {
  const window::Instant t0 {};
  std::deque<DragSample> samples { { t0, 10, 0 }, { t0 + 50ms, 10, 4 } };
  auto [vx, vy] = compute_drag_velocity(samples, t0 + 60ms);
  EXPECT_NEAR(vx, 20.0 / 0.06, 0.01);
  EXPECT_NEAR(vy, 4.0 / 0.06, 0.01);
  // Released more than 100 ms after the last move: nothing left.
  EXPECT_EQ(compute_drag_velocity(samples, t0 + 151ms), (std::pair { 0.0f, 0.0f }));
  // Only the samples since the cutoff count, from the first of them.
  auto [late_x, late_y] = compute_drag_velocity(samples, t0 + 120ms);
  EXPECT_NEAR(late_x, 10.0 / 0.07, 0.01);
  (void)late_y;
  // Less than a millisecond of samples.
  EXPECT_EQ(compute_drag_velocity({ { t0, 5, 5 } }, t0 + 500us), (std::pair { 0.0f, 0.0f }));
  EXPECT_EQ(compute_drag_velocity({}, t0), (std::pair { 0.0f, 0.0f }));
}

TEST(Drag, AtMostEightSamples) {
  DragState<int> d;
  for (int i = 0; i < 9; ++i) d.push_sample({ window::Instant {} + std::chrono::milliseconds(i), double(i), 0 });
  ASSERT_EQ(d.samples.size(), 8u);
  EXPECT_EQ(d.samples.front().dx, 1.0);
}

TEST(Drag, SpringFiresOncePerStayAfter550ms) {
  const window::Instant t0 {};
  Spring s;
  EXPECT_EQ(paso_del_resorte(nullptr, true, 3, t0), std::nullopt);
  EXPECT_EQ(paso_del_resorte(&s, true, 3, t0), std::nullopt);
  EXPECT_EQ(paso_del_resorte(&s, true, 3, t0 + 549ms), std::nullopt);
  EXPECT_EQ(paso_del_resorte(&s, true, 3, t0 + 550ms), std::optional<std::size_t>(3));
  EXPECT_EQ(paso_del_resorte(&s, true, 3, t0 + 900ms), std::nullopt);
  // Another target starts over; leaving every target resets.
  EXPECT_EQ(paso_del_resorte(&s, true, 5, t0 + 1s), std::nullopt);
  EXPECT_EQ(paso_del_resorte(&s, true, 5, t0 + 1s + 550ms), std::optional<std::size_t>(5));
  EXPECT_EQ(paso_del_resorte(&s, false, 0, t0 + 2s), std::nullopt);
  EXPECT_FALSE(s.since.has_value());
}

}  // namespace
