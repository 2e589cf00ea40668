/*
 * Checks the painters by rasterizing small scenes and reading alpha back, the pure helpers by
 * tables of cases, and the tab views by inspecting a rail of two tabs. A scene that stays empty
 * shows that a painter returned early. The view tests never mount anything: they read the messages
 * and callables stored on the tabs and compare what these yield with the expected values.
 */
#include "dock_rail/dock_rail.hpp"

#include "vector/rasterizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorvel_widget_dock_rail {
namespace {

// The base colour is fully transparent, so a pixel's alpha comes from the painter alone. A failed
// render is reported, but the pixmap is still returned.
vector::Pixmap render(const std::function<void(vector::Scene&)>& paint, std::uint32_t w = 32, std::uint32_t h = 64) {
  vector::Scene scene;
  paint(scene);
  vector::Rasterizer r;
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, { .base_color = { 0, 0, 0, 0 }, .width = w, .height = h }, out).has_value());
  return out;
}

int alpha(const vector::Pixmap& p, std::uint32_t x, std::uint32_t y) { return p.pixel(x, y)[3]; }

TEST(DockRail, LevelBarFillsFromTheBottomWithAtLeastTwoPixels) {
  const vector::Color red { 1, 0, 0, 1 };
  struct Case {
    float fraction;
    int filled;  // rows of full alpha from the bottom of the 40-high slot
  };
  const Case cases[] = { { 0.5f, 20 }, { 0, 2 }, { -3, 2 }, { 1, 40 }, { 7, 40 }, { NAN, 2 } };
  for (const Case& c : cases) {
    // The slot covers x 4 to 12 and y 10 to 50, so x = 8 is at its middle. The round ends still
    // shave a little off the outermost pixels there, hence 240 and not 255.
    const vector::Pixmap p = render([&](vector::Scene& s) { barra_del_borde(s, { 4, 10, 8, 40 }, red, c.fraction); });
    EXPECT_GE(alpha(p, 8, 49), 240) << c.fraction;             // bottom row
    EXPECT_GE(alpha(p, 8, 50 - c.filled), 240) << c.fraction;  // top row of the fill
    // The sample sits two rows above the fill's top row: for 20 filled rows, row 28 against row
    // 30. The track's alpha there is 0.16 × 255 = 40.8. A full bar leaves no track, and row 8
    // would lie above the slot.
    if (c.filled < 40) {
      EXPECT_NEAR(alpha(p, 8, 49 - c.filled - 1), 41, 2) << c.fraction;  // the track at 0.16
    }
  }
  vector::Scene none;
  barra_del_borde(none, { 0, 0, 0, 40 }, red, 0.5f);
  EXPECT_TRUE(none.empty());
}

TEST(DockRail, ShimmerSweepsDuringTheFirstTenthsOfEverySixSeconds) {
  struct Case {
    double seconds;
    int alpha;
  };
  // The peak is half way through the 0.9 s. A quarter of the way, at 0.225 s, sin(45°) × 70 = 49.5
  // is floored to 49.
  const Case cases[] = {
    { 0.45, 70 }, { 6.45, 70 }, { -5.55, 70 },  // the peak, a cycle later, and a negative clock
    { 0, 0 }, { 0.9, 0 }, { 3, 0 }, { 5.99, 0 }, { 0.225, 49 }, { NAN, 0 },
  };
  for (const Case& c : cases) EXPECT_EQ(brillo_alpha(c.seconds), c.alpha) << c.seconds;

  vector::Scene quiet;
  paint_brillo(quiet, { 0, 0, 26, 42 }, 3.0, face_corners(false));
  EXPECT_TRUE(quiet.empty());
  vector::Scene flat;
  paint_brillo(flat, { 0, 0, 0, 42 }, 0.45, face_corners(false));
  EXPECT_TRUE(flat.empty());
  // At the peak the band crosses the tab's middle.
  const vector::Pixmap p = render([](vector::Scene& s) { paint_brillo(s, { 0, 0, 26, 42 }, 0.45, face_corners(false)); });
  EXPECT_NEAR(alpha(p, 13, 21), 70, 3);
  // The corner lies about 24 from the band's centre line, measured along its travel, while the
  // band reaches only 18.7 to each side.
  EXPECT_LT(alpha(p, 0, 0), alpha(p, 13, 21));
}

TEST(DockRail, FaceCornersRoundTowardsTheContent) {
  EXPECT_EQ(face_corners(false), (std::array<double, 4> { 0, 8, 8, 0 }));
  EXPECT_EQ(face_corners(true), (std::array<double, 4> { 8, 0, 0, 8 }));
}

TEST(DockRail, ChevronPointsDownWhenExpanded) {
  const vector::Color white { 1, 1, 1, 1 };
  // With the centre at (16, 16) the base is at y = 14.13 and the tip at 18.89, so row 20 is empty.
  // In row 17 the triangle extends at most 1.35 to each side of x = 16 and cannot reach x = 12.
  const vector::Pixmap down = render([&](vector::Scene& s) { paint_chevron(s, { 0, 0, 32, 32 }, true, white); });
  EXPECT_EQ(alpha(down, 16, 15), 255);
  EXPECT_EQ(alpha(down, 16, 20), 0);  // below the tip
  EXPECT_EQ(alpha(down, 12, 17), 0);  // beside the tip: a downward triangle narrows
  // The same numbers with x and y swapped: the tip is at x = 18.89, short of 20.
  const vector::Pixmap right = render([&](vector::Scene& s) { paint_chevron(s, { 0, 0, 32, 32 }, false, white); });
  EXPECT_EQ(alpha(right, 15, 16), 255);
  EXPECT_EQ(alpha(right, 20, 16), 0);
  vector::Scene none;
  paint_chevron(none, { 0, 0, 32, -1 }, true, white);
  EXPECT_TRUE(none.empty());
}

TEST(DockRail, MoverGrupo) {
  struct Case {
    std::vector<std::uint64_t> order;
    std::uint64_t moved, target;
    std::vector<std::uint64_t> want;
  };
  // With the last tab as target, the insertion index equals the shortened list's length, 3, so the
  // tab is appended. The unchanged orders cover equal ids, an id missing on either side and an
  // empty list.
  const Case cases[] = {
    { { 1, 2, 3, 4 }, 1, 3, { 2, 3, 1, 4 } },  // forwards: lands after the target
    { { 1, 2, 3, 4 }, 4, 2, { 1, 4, 2, 3 } },  // backwards: lands before it
    { { 1, 2, 3, 4 }, 1, 4, { 2, 3, 4, 1 } },
    { { 1, 2, 3, 4 }, 2, 2, { 1, 2, 3, 4 } },
    { { 1, 2, 3, 4 }, 9, 2, { 1, 2, 3, 4 } },
    { { 1, 2, 3, 4 }, 2, 9, { 1, 2, 3, 4 } },
    { {}, 1, 2, {} },
  };
  for (const Case& c : cases) EXPECT_EQ(mover_grupo(c.order, c.moved, c.target), c.want) << c.moved << " " << c.target;
}

TEST(DockRail, PaletteFromTheme) {
  const quorvel_theme::Theme theme = quorvel_theme::Theme::default_theme();
  const DockRailPalette p = DockRailPalette::from_theme(theme);
  EXPECT_EQ(p.background, theme.bg_panel_alt);
  EXPECT_EQ(p.active, theme.bg_selected);
  EXPECT_EQ(p.hover, theme.bg_row_hover);
  EXPECT_EQ(p.accent, theme.accent);
  EXPECT_FALSE(p.shimmer || p.idle_fill || p.active_gradient);  // no gradient is published here
  EXPECT_EQ(p.blur, 0);
}

}  // namespace
}  // namespace quorvel_widget_dock_rail

namespace quorvel_widget_dock_rail {
namespace {

// Click, double tap, drop and hover each get a message type of their own, so a callable wired to
// the wrong place shows up as a different variant alternative. The defaulted comparison lets
// EXPECT_EQ compare whole messages.
struct Select {
  std::uint64_t id;
  bool operator==(const Select&) const = default;
};
struct Double {
  std::uint64_t id;
  bool operator==(const Double&) const = default;
};
// The target is the second argument the callable received: the tab's id for 't', the tab's drag
// payload for 'd'.
struct Dropped {
  char via;  // 't': on_drop_tab, 'd': on_drop_drag_id
  std::uint64_t payload;
  std::uint64_t target;
  bool operator==(const Dropped&) const = default;
};
struct Hovered {
  std::uint64_t id;
  bool operator==(const Hovered&) const = default;
};
using Msg = std::variant<Select, Double, Dropped, Hovered>;

TEST(DockRailView, SelectionAndDoubleTap) {
  const DockRailPalette palette = DockRailPalette::from_theme(quorvel_theme::Theme::default_theme());
  // Neither tab has a drag_id, so the payload falls back to the id, which is why 11 is expected
  // below.
  const std::vector<DockRailItem> items { { .label = "a", .id = 10, .selected = true }, { .label = "b", .id = 11 } };
  DockRailHandlers<Msg> handlers;
  handlers.on_double = std::make_shared<const std::function<std::optional<Msg>(std::uint64_t)>>(
      [](std::uint64_t id) -> std::optional<Msg> {
        if (id == 11) return Msg { Double { id } };
        return std::nullopt;
      });
  const View<Msg> rail = dock_rail_view_core_at<Msg>(
      items, 26, false, palette, [](const DockRailItem&) { return View<Msg>(); },
      std::make_shared<const std::function<Msg(std::uint64_t)>>([](std::uint64_t id) { return Msg { Select { id } }; }),
      handlers, [](std::uint64_t) -> std::optional<Msg> { return std::nullopt; });
  ASSERT_EQ(rail.children().size(), 2u);
  const View<Msg>& on = rail.children()[0];
  const View<Msg>& off = rail.children()[1];
  EXPECT_EQ(on.on_click(), Msg { Select { 10 } });
  EXPECT_EQ(off.on_click(), Msg { Select { 11 } });
  EXPECT_EQ(on.background(), palette.active);
  // The theme palette leaves idle_fill unset, so a tab that is not selected has no face of its
  // own.
  EXPECT_FALSE(off.background().has_value());
  ASSERT_TRUE(on.rare()->radius_corners.has_value());
  EXPECT_EQ(on.rare()->radius_corners->top_right, 8);
  EXPECT_EQ(on.rare()->radius_corners->top_left, 0);
  // Only the tab whose double tap yields a message gets it, and exclusively.
  EXPECT_FALSE(on.rare()->on_double_tap.has_value());
  EXPECT_EQ(off.rare()->on_double_tap, Msg { Double { 11 } });
  EXPECT_TRUE(off.rare()->double_tap_exclusive);
  EXPECT_EQ(off.rare()->drag_payload, 11u);
}

// Which of the drop callables a drop on a tab reaches: the tab's own first, the tab's drag
// payload when that yields nothing, and a hover message only with `tab_drops`.
TEST(DockRailView, DropsOnATab) {
  const DockRailPalette palette = DockRailPalette::from_theme(quorvel_theme::Theme::default_theme());
  // The first tab's payload, 70, differs from its id, 10, so a result shows which of the two was
  // passed. The second tab has 11 for both.
  const std::vector<DockRailItem> items { { .drag_id = 70, .label = "a", .id = 10 }, { .label = "b", .id = 11 } };
  using TabFn = std::function<std::optional<Msg>(std::uint64_t, std::uint64_t)>;
  // The tab with id 11 takes nothing of its own.
  const auto on_tab = std::make_shared<const TabFn>([](std::uint64_t p, std::uint64_t id) -> std::optional<Msg> {
    if (id == 11) return std::nullopt;
    return Msg { Dropped { 't', p, id } };
  });
  const auto on_drag = std::make_shared<const TabFn>(
      [](std::uint64_t p, std::uint64_t tab_payload) -> std::optional<Msg> { return Msg { Dropped { 'd', p, tab_payload } }; });
  const auto on_hover = std::make_shared<const std::function<std::optional<Msg>(std::uint64_t)>>(
      [](std::uint64_t id) -> std::optional<Msg> { return Msg { Hovered { id } }; });
  struct Case {
    const char* name;
    std::optional<TabDrops<Msg>> tab_drops;
    bool drag_id;
    std::optional<Msg> first, second;  // a drop of payload 5 on each tab
    std::optional<Msg> first_hover;
  };
  // On the second tab, tab drops alone yield nothing because on_tab declines id 11; with the drag
  // callable also set, the drop goes on to on_drag and gives 'd', 5, 11. A null on_hover leaves
  // the tab without a hover message.
  const Case cases[] = {
    { "tab drops only", TabDrops<Msg> { on_tab, on_hover }, false, Msg { Dropped { 't', 5, 10 } }, std::nullopt,
      Msg { Hovered { 10 } } },
    { "tab drops falling back to the drag id", TabDrops<Msg> { on_tab, nullptr }, true, Msg { Dropped { 't', 5, 10 } },
      Msg { Dropped { 'd', 5, 11 } }, std::nullopt },
    { "drag id only", std::nullopt, true, Msg { Dropped { 'd', 5, 70 } }, Msg { Dropped { 'd', 5, 11 } }, std::nullopt },
    { "neither", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockRailHandlers<Msg> handlers;
    handlers.tab_drops = c.tab_drops;
    if (c.drag_id) handlers.on_drop_drag_id = on_drag;
    const View<Msg> rail = dock_rail_view_core_at<Msg>(
        items, 26, false, palette, [](const DockRailItem&) { return View<Msg>(); },
        std::make_shared<const std::function<Msg(std::uint64_t)>>([](std::uint64_t id) { return Msg { Select { id } }; }),
        handlers, [](std::uint64_t) -> std::optional<Msg> { return std::nullopt; });
    ASSERT_EQ(rail.children().size(), 2u);
    // Being a drop target depends on a callable being set, not on its answer: in the first case
    // the second tab still has an on_drop, which yields nothing.
    const bool targets = c.tab_drops || c.drag_id;
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& rare = rail.children()[i].rare();
      const bool has_drop = rare && rare->on_drop;
      ASSERT_EQ(has_drop, targets) << i;
      // The calls below dereference on_drop, which would be undefined on an empty optional.
      if (!has_drop) continue;
      EXPECT_EQ((*rare->on_drop)(5), i == 0 ? c.first : c.second) << i;
      EXPECT_EQ(rare->drop_hover_fill, palette.hover) << i;
    }
    const auto& first = rail.children()[0].rare();
    EXPECT_EQ(first ? first->on_drop_hover : std::nullopt, c.first_hover);
  }
}

}  // namespace
}  // namespace quorvel_widget_dock_rail
