/*
 * Mounts the badge builders in a test tree and checks what reaches the nodes: size, colours, role,
 * accessible name and text position. Each badge goes through `placed`, which makes it node 1 under
 * a plain root, and the tests rely on that index.
 */
#include "badge/badge.hpp"

#include "quorvel_compositor/testing/test_mount.hpp"

#include <gtest/gtest.h>

namespace quorvel_widget_badge {
namespace {

using quorvel_compositor::Rect;
using Msg = int;
using Mount = quorvel_compositor::testing::TestMount<Msg>;

// Start alignment keeps the badge at the root's top-left corner, which the position checks below
// depend on.
View<Msg> placed(View<Msg> badge) {
  std::vector<View<Msg>> kids;
  kids.push_back(std::move(badge));
  return View<Msg>().align_items(quorvel_compositor::Align::Start).children(std::move(kids));
}

TEST(BadgeView, CountPillsAsMounted) {
  struct Case {
    std::uint32_t count;
    const char* text;
    float width;
  };
  // 12345 shares the text and width of 100 but must keep its own accessible name.
  const Case cases[] = { { 7, "7", 16.5f }, { 42, "42", 23 }, { 100, "99+", 29.5f }, { 12345, "99+", 29.5f } };
  for (const Case& c : cases) {
    const Mount m(placed(count_badge_view<Msg>(c.count, 3)), 800, 600);
    const std::size_t pill = 1;
    EXPECT_NEAR(m.rect(pill)->w, c.width, 0.5) << c.count;  // laid out on whole pixels
    EXPECT_EQ(m.rect(pill)->h, 16);
    EXPECT_EQ(m.name(pill), std::to_string(c.count));  // the real count, above 99 too
    EXPECT_EQ(m.node(pill).semantics->role, quorvel_compositor::Role::Status);
    EXPECT_EQ(m.node(pill).background, tone_color(3));
    EXPECT_TRUE(m.node(pill).paint_with != nullptr);
    const auto text = m.find_text(c.text);
    // Stops here when the text is absent, since the lines below dereference the result.
    ASSERT_TRUE(text.has_value()) << c.count;
    EXPECT_EQ(m.node(*text).text->color, TEXT_COLOR);
    const Rect r = *m.rect(*text);
    // The pill starts at x = 0, so half its width is also its centre in the window.
    EXPECT_NEAR(r.x + r.w / 2, m.rect(pill)->w / 2, 0.5) << c.count;  // centred both ways
    EXPECT_NEAR(r.y + r.h / 2, 8, 0.5) << c.count;
  }
}

TEST(BadgeView, DotAsMounted) {
  const Mount m(placed(dot_badge_view<Msg>(9)), 800, 600);
  EXPECT_EQ(*m.rect(1), (Rect { 0, 0, 8, 8 }));
  EXPECT_EQ(m.node(1).radius, 4);
  EXPECT_EQ(m.node(1).background, tone_color(0));  // an unknown tone is the first
}

}  // namespace
}  // namespace quorvel_widget_badge
