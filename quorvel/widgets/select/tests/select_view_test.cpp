/*
 * Mounts the built trigger and list in an 800 × 600 window and checks their rectangles, colours,
 * semantics and messages. Most tests start from spec(), change a few fields, mount the view and
 * find nodes by label, text or position. Node indices run parent first, then its subtree, and
 * several checks rely on that by stepping one index to a parent or first child. Specs borrow their
 * items, indices and palette, so these are kept in statics or in locals of the test.
 */
#include "select_widget/select.hpp"

#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quorvel_widget_select {
namespace {

using quorvel_compositor::Role;
using quorvel_compositor::testing::TestMount;

// Carries an item index, while Hover carries a row position; separate types let a test notice when
// the two are mixed up. Each message type needs its own equality for the variant to be comparable.
struct Pick {
  std::size_t index;
  bool operator==(const Pick&) const = default;
};
struct Hover {
  std::size_t row;
  bool operator==(const Hover&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};
// Holds what on_open receives: the left edge, the bottom edge and the width of the trigger.
struct Open {
  float x, y, w;
  bool operator==(const Open&) const = default;
};
using Msg = std::variant<Pick, Hover, Close, Open>;

// SelectMenuSpec keeps a reference to the palette, so it has to outlive every spec; the function's
// static does.
const SelectPalette& palette() {
  static const SelectPalette p = SelectPalette::from_theme(quorvel_theme::Theme::default_theme());
  return p;
}

SharedFn<Msg(std::size_t)> picks() {
  return std::make_shared<const std::function<Msg(std::size_t)>>([](std::size_t k) { return Msg { Pick { k } }; });
}
SharedFn<Msg(std::size_t)> hovers() {
  return std::make_shared<const std::function<Msg(std::size_t)>>([](std::size_t i) { return Msg { Hover { i } }; });
}

const std::vector<SelectItem> LEVELS { { .label = "llano" }, { .label = "cuesta" }, { .label = "ladera" },
                                       { .label = "filo" }, { .label = "hondo" } };
const std::vector<std::size_t> ALL { 0, 1, 2, 3, 4 };

// Keeps spans and copies nothing, so the vectors passed in must live until the view is built.
// Hover and retry stay unset, nothing is highlighted, and `appear` keeps its default of 1.
SelectMenuSpec<Msg> spec(std::span<const SelectItem> items, std::span<const std::size_t> visible,
                         std::span<const std::size_t> selected) {
  return SelectMenuSpec<Msg> {
    .state = SelectReady { items },
    .on_pick = picks(),
    .on_close = Msg { Close {} },
    .visible = visible,
    .selected = selected,
    .palette = palette(),
    .anchor_x = 40,
    .anchor_y = 60,
    .viewport_w = 800,
    .viewport_h = 600,
    .width = 200,
  };
}

// The frame: the absolutely placed child of the scrim.
std::size_t frame_of(const TestMount<Msg>& m) {
  // The list stays at least 4 px from the window's edges, so the point 1, 1 hits the scrim. The
  // frame is the scrim's one child and so has the next index.
  const auto scrim = m.clickable_at(1, 1);
  EXPECT_TRUE(scrim.has_value());
  return *scrim + 1;
}

TEST(SelectMenuView, FiveRowsWithACheckedOne) {
  const std::vector<std::size_t> selected { 2 };
  const TestMount<Msg> m(select_menu_view(spec(LEVELS, ALL, selected)), 800, 600);

  const std::size_t frame = frame_of(m);
  EXPECT_EQ(*m.rect(frame), (quorvel_compositor::Rect { 40, 60, 200, 5 * 34 + 14 }));
  for (std::size_t k = 0; k < LEVELS.size(); ++k) {
    const auto row = m.find_label(LEVELS[k].label);
    ASSERT_TRUE(row.has_value()) << k;
    const auto& n = m.node(*row);
    EXPECT_EQ(n.semantics->role, Role::Button);
    EXPECT_EQ(n.semantics->pressed.value_or(false), k == 2) << k;
    EXPECT_EQ(m.click(*row), Msg { Pick { k } });
    EXPECT_EQ(n.hover_background, palette().row_hover);
    EXPECT_FALSE(n.background.has_value());  // nothing highlighted
    // The face has 170 px for rows that want 178 with their four gaps, which leaves 34 - 1.6 =
    // 32.4 for each. The tolerance of 1 allows for rounding in the layout.
    const auto r = *m.rect(*row);
    // The list's height leaves out the 2 px gaps between rows; the rows give that room up.
    EXPECT_NEAR(r.h, 34 - 4 * 2 / 5.0, 1);
    // The frame takes 1 px and the face 6 px on each side, so 186 px remain.
    EXPECT_FLOAT_EQ(r.w, 200 - 2 - 12);
  }
  // One check mark, inside the checked row.
  const auto check = m.find_text("✓");
  ASSERT_TRUE(check.has_value());
  const auto ladera = *m.find_label("ladera");
  // A node inside the row has an index above the row's own and below its subtree_end.
  EXPECT_GT(*check, ladera);
  EXPECT_LT(*check, m.node(ladera).subtree_end);
}

TEST(SelectMenuView, ScrimClosesAndTheListSwallowsItsOwnClicks) {
  const TestMount<Msg> m(select_menu_view(spec(LEVELS, ALL, {})), 800, 600);
  // The list covers 40 to 240 across and 60 to 244 down, so this point is well outside it.
  const auto scrim = m.clickable_at(700, 500);
  ASSERT_TRUE(scrim.has_value());
  EXPECT_EQ(*m.rect(*scrim), (quorvel_compositor::Rect { 0, 0, 800, 600 }));
  EXPECT_EQ(m.click(*scrim), Msg { Close {} });
  EXPECT_EQ(m.node(*scrim).background, palette().scrim);
  // The frame's border and the face's padding are the frame's: a click there gives nothing.
  const auto on_border = m.clickable_at(40.5f, 100);
  ASSERT_TRUE(on_border.has_value());
  EXPECT_NE(*on_border, *scrim);
  EXPECT_EQ(m.click(*on_border), std::nullopt);
  // The point lies in the face's 6 px padding, which runs from 41 to 47 across and from 61 to 67
  // down.
  EXPECT_EQ(m.click(*m.clickable_at(43, 63)), std::nullopt);
}

TEST(SelectMenuView, PlacementAtTheViewportsEdges) {
  struct Case {
    const char* name;
    float anchor_x, anchor_y, appear;
    float x, y;
  };
  // The list is 200 × 184 in an 800 × 600 window.
  const Case cases[] = {
    { "right edge", 750, 60, 1, 596, 60 },
    { "bottom edge", 40, 590, 1, 40, 412 },
    { "corner", 900, 900, 1, 596, 412 },
    { "appearing", 40, 60, 0, 40, 68 },
  };
  // The limits are 800 - 200 - 4 = 596 across and 600 - 184 - 4 = 412 down. The appearing list
  // sits at 60 + 8 = 68.
  for (const Case& c : cases) {
    SelectMenuSpec<Msg> s = spec(LEVELS, ALL, {});
    s.anchor_x = c.anchor_x;
    s.anchor_y = c.anchor_y;
    s.appear = c.appear;
    const TestMount<Msg> m(select_menu_view(s), 800, 600);
    const auto r = *m.rect(frame_of(m));
    EXPECT_FLOAT_EQ(r.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(r.y, c.y) << c.name;
    // One index before the frame is the scrim. Alpha can be compared with `appear` directly
    // because the cases use just 0 and 1.
    EXPECT_EQ(m.node(frame_of(m) - 1).alpha, c.appear) << c.name;  // the scrim fades with the list
  }
}

TEST(SelectMenuView, HighlightCheckDisabledAndHover) {
  const std::vector<SelectItem> items { { .label = "a" }, { .label = "b", .detail = "segunda" },
                                        { .label = "c", .enabled = false }, { .label = "d" } };
  // Out of order and without item 0, so row positions and item indices differ.
  const std::vector<std::size_t> visible { 3, 1, 9, 2 };  // 9 is past the items and skipped
  const std::vector<std::size_t> selected { 3 };
  SelectMenuSpec<Msg> s = spec(items, visible, selected);
  s.on_hover = hovers();
  s.highlighted = 1;  // the row showing item 1
  const TestMount<Msg> m(select_menu_view(s), 800, 600);

  const auto d = *m.find_label("d"), b = *m.find_label("b"), c = *m.find_label("c");
  EXPECT_FALSE(m.find_label("a").has_value());
  EXPECT_LT(d, b);  // shown in `visible` order
  EXPECT_TRUE(m.node(d).semantics->pressed.value_or(false));
  EXPECT_FALSE(m.node(b).semantics->pressed.value_or(false));
  EXPECT_EQ(m.node(b).background, palette().row_active);
  EXPECT_FALSE(m.node(d).background.has_value());
  // The rows want 34 + 46 + 34 = 114 px and the two gaps take 4, shared out by height: this row
  // loses 4 × 46 / 114, about 1.6 px.
  EXPECT_NEAR(m.rect(b)->h, 46 - 2 * 2 * 46 / 114.0, 1);  // with its detail line, less its share of the gaps
  EXPECT_EQ(m.click(b), Msg { Pick { 1 } });
  EXPECT_EQ(m.node(b).rare().on_pointer_enter, Msg { Hover { 1 } });  // the row position
  // Row d tells the two numbers apart: it shows item 3 at position 0. For b both happen to be 1.
  EXPECT_EQ(m.node(d).rare().on_pointer_enter, Msg { Hover { 0 } });
  // Each row is known across frames by its item, not its row position.
  EXPECT_EQ(m.node(b).rare().key, std::optional<std::uint64_t>(1));
  // The key is the item index 3, although the row is the first one shown.
  EXPECT_EQ(m.node(d).rare().key, std::optional<std::uint64_t>(3));
  // The disabled row: no hover fill, no click, no enter.
  EXPECT_FALSE(m.node(c).hover_background.has_value());
  EXPECT_EQ(m.click(c), std::nullopt);
  EXPECT_FALSE(m.node(c).rare().on_pointer_enter.has_value());
  // Height: 34 + 46 + 34 rows, the skipped index adds nothing.
  EXPECT_FLOAT_EQ(m.rect(frame_of(m))->h, 34 + 46 + 34 + 14);

  // A highlighted disabled row takes no highlight colours.
  s.highlighted = 3;
  // Position 3 is item c, as the skipped index at position 2 still counts.
  const TestMount<Msg> m2(select_menu_view(s), 800, 600);
  EXPECT_FALSE(m2.node(*m2.find_label("c")).background.has_value());
}

TEST(SelectMenuView, StatusRows) {
  struct Case {
    const char* name;
    SelectState state;
    std::vector<std::size_t> visible;
    const char* text;
  };
  const Case cases[] = {
    { "loading", SelectLoading {}, {}, "Cargando…" },
    { "error", SelectError { "sin red" }, {}, "sin red" },
    { "empty", SelectReady { LEVELS }, {}, "nada por acá" },
  };
  for (const Case& c : cases) {
    SelectMenuSpec<Msg> s = spec(LEVELS, c.visible, {});
    s.state = c.state;
    s.empty_text = "nada por acá";
    // Set in all three cases, though just the error row makes use of it.
    s.on_retry = Msg { Close {} };
    const TestMount<Msg> m(select_menu_view(s), 800, 600);
    EXPECT_TRUE(m.find_text(c.text).has_value()) << c.name;
    // Each state gives a single status row of 40 px plus 14 px of padding.
    EXPECT_FLOAT_EQ(m.rect(frame_of(m))->h, 40 + 14) << c.name;
  }
  SelectMenuSpec<Msg> s = spec(LEVELS, ALL, {});
  s.state = SelectError { "sin red" };
  s.on_retry = Msg { Close {} };
  const TestMount<Msg> m(select_menu_view(s), 800, 600);
  // The text is the one child of the button, so the button has the index just before it.
  const auto retry = *m.find_text("Reintentar");
  EXPECT_EQ(m.click(retry - 1), Msg { Close {} });
  // Checks the size alone: x and y are taken from the same rectangle they are compared with.
  EXPECT_EQ(*m.rect(retry - 1), (quorvel_compositor::Rect { m.rect(retry - 1)->x, m.rect(retry - 1)->y, 74, 24 }));
}

TEST(SelectTriggerView, FaceLabelAndOpening) {
  // Returns its arguments unchanged, so the test sees exactly what the trigger passed on.
  const auto open_at = [](float x, float y, float w) { return Msg { Open { x, y, w } }; };
  struct Case {
    const char* name;
    const SelectItem* selected;
    const char* placeholder;
    bool open;
    const char* label;
  };
  const Case cases[] = {
    { "selected", &LEVELS[2], "elegí", false, "ladera" },
    { "placeholder", nullptr, "elegí", true, "elegí" },
    { "bare", nullptr, "", false, "" },
  };
  for (const Case& c : cases) {
    std::vector<quorvel_compositor::View<Msg>> kids;
    kids.push_back(select_trigger_view<Msg>(c.selected, c.placeholder, c.open, 160.0f, open_at, palette()));
    const TestMount<Msg> m(quorvel_compositor::View<Msg>()
                               .padding_sides(50, 0, 0, 30)
                               .align_items(quorvel_compositor::Align::Start)
                               .children(std::move(kids)),
                           800, 600);
    // Index 0 is the padded wrapper, and the trigger's outer box is its first child. The wrapper's
    // padding puts it at 30, 50.
    const std::size_t frame = 1;
    EXPECT_EQ(*m.rect(frame), (quorvel_compositor::Rect { 30, 50, 160, 36 })) << c.name;
    // The y is the bottom edge, 50 + 36 = 86. The parentheses around Open keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ(m.click(frame), Msg { (Open { 30, 86, 160 }) }) << c.name;
    EXPECT_EQ(m.name(frame), c.label) << c.name;
    EXPECT_EQ(m.node(frame).semantics->pressed.value_or(false), c.open) << c.name;
    EXPECT_EQ(m.node(frame).background, c.open ? palette().border_open : palette().border) << c.name;
    const auto chevron = m.find_text(c.open ? "▴" : "▾");
    ASSERT_TRUE(chevron.has_value()) << c.name;
    // The node before the chevron's text is its box: 16 px beside a label or placeholder, or 160 -
    // 2 × 1 = 158 when alone.
    const float box_w = m.rect(*chevron - 1)->w;
    // Alone in the face, the chevron box fills it (the face has no padding then).
    EXPECT_FLOAT_EQ(box_w, c.selected || *c.placeholder ? 16 : 158) << c.name;
  }
}

// The real hit test: a click on the list's border or padding lands on the list's frame (which
// yields nothing), a click on a row on the row, and only a click outside on the scrim.
TEST(SelectMenuView, HitTestingKeepsClicksOnTheListInTheList) {
  const TestMount<Msg> m(select_menu_view(spec(LEVELS, ALL, {})), 800, 600);
  using quorvel_compositor::render::hit::hit_test_click;
  const auto outside = hit_test_click(m.mounted().list(), m.layout(), 700, 500);
  const auto border = hit_test_click(m.mounted().list(), m.layout(), 40.5f, 100);
  const auto padding = hit_test_click(m.mounted().list(), m.layout(), 44, 64);
  // The first row starts at 60 + 1 + 6 = 67, so this point is 10 px into it.
  const auto first_row = hit_test_click(m.mounted().list(), m.layout(), 120, 60 + 1 + 6 + 10);
  ASSERT_TRUE(outside && border && padding && first_row);
  EXPECT_EQ(m.click(*outside), Msg { Close {} });
  // The face has no click handler of its own, so border and padding both resolve to the frame.
  EXPECT_EQ(*border, frame_of(m));
  EXPECT_EQ(*padding, frame_of(m));
  EXPECT_EQ(m.click(*border), std::nullopt);
  EXPECT_EQ(m.click(*first_row), Msg { Pick { 0 } });
}

}  // namespace
}  // namespace quorvel_widget_select
