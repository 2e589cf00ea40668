/*
 * Mounts a banner in a 400 by 100 box inside an 800 by 600 window and checks its layout, colours
 * and text. One test goes through the kinds, the other uses a message too long for the strip. Both
 * find the strip by its alert role and its text by content.
 */
#include "banner/banner.hpp"

#include "quorvel_compositor/testing/test_mount.hpp"

#include <gtest/gtest.h>

namespace quorvel_widget_banner {
namespace {

using quorvel_compositor::Rect;
using quorvel_compositor::Role;
using Msg = int;

TEST(BannerView, KindsAsMounted) {
  // Kind 4 is one past the last, so it must look like kind 0.
  for (std::uint8_t kind = 0; kind < 5; ++kind) {
    std::vector<View<Msg>> strip;
    strip.push_back(banner_view<Msg>(kind, "quedan 3 turnos"));
    const quorvel_compositor::testing::TestMount<Msg> m(
        View<Msg>().size(quorvel_compositor::px(400), quorvel_compositor::px(100)).children(std::move(strip)), 800, 600);
    const KindColors colors = kind_colors(kind);
    const auto alerts = m.find_role(Role::Alert);
    // An assertion, since reading alerts[0] below needs an element.
    ASSERT_EQ(alerts.size(), 1u);
    const std::size_t row = alerts[0];
    EXPECT_EQ(m.name(row), "quedan 3 turnos");
    EXPECT_EQ(*m.rect(row), (Rect { 0, 0, 400, 30 }));
    EXPECT_EQ(m.node(row).background, colors.background) << int(kind);
    EXPECT_EQ(*m.rect(row + 1), (Rect { 0, 0, 3, 30 }));  // the stripe
    EXPECT_EQ(m.node(row + 1).background, colors.text) << int(kind);
    const auto text = *m.find_text("quedan 3 turnos");
    EXPECT_EQ(m.node(text).text->color, colors.text);
    EXPECT_EQ(m.node(text).text->align, 0);
    // The 3 px stripe and 12 px of space put the text at x = 15.
    EXPECT_FLOAT_EQ(m.rect(text)->x, 3 + 12);
    EXPECT_NEAR(m.rect(text)->y + m.rect(text)->h / 2, 15, 0.5);  // centred across
    EXPECT_EQ(m.clickable_at(10, 10), std::nullopt);  // no handlers
  }
}

// The strip is one line high: a message far wider than it stays on one line inside the
// strip's 30 px, cut with an ellipsis, and the strip clips whatever would still stick out.
TEST(BannerView, LongMessageStaysOnOneLineInsideTheStrip) {
  std::string message;
  // 40 times 21 characters make 840, far too many for 400 px.
  for (int i = 0; i < 40; ++i) message += "quedan muchos turnos ";
  std::vector<View<Msg>> strip;
  strip.push_back(banner_view<Msg>(3, message));
  const quorvel_compositor::testing::TestMount<Msg> m(
      View<Msg>().size(quorvel_compositor::px(400), quorvel_compositor::px(100)).children(std::move(strip)), 800, 600);
  const std::size_t row = m.find_role(Role::Alert).at(0);
  EXPECT_EQ(*m.rect(row), (Rect { 0, 0, 400, 30 }));
  EXPECT_TRUE(m.node(row).clip);
  const auto text = *m.find_text(message);
  const Rect r = *m.rect(text);
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.y + r.h, 30);
  // 12 px stay free at the right end, so the text ends at 388 or before.
  EXPECT_LE(r.x + r.w, 400 - 12);
  EXPECT_EQ(m.node(text).text->max_lines, std::optional<std::size_t>(1));
  EXPECT_TRUE(m.node(text).text->ellipsis);
}

}  // namespace
}  // namespace quorvel_widget_banner
