/*
 * Checks the view tree built from a `TextInputState` and the shapes painted inside it. The tree is
 * an outer box whose background serves as the border, an inner box with the fill and the painter,
 * and a text node showing the text or the placeholder. Painting reports the inner box's width into
 * the state's shared cell, and a view built later uses that width to work out its scroll. Caret
 * and selection geometry is tested through `caret_shapes`, which returns rectangles and needs no
 * scene. Tests that depend on text widths create a `FixedAdvance` first, for 10 px per character.
 */
#include "fixed_advance.hpp"
#include "text_input/view.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_input;
using quorvel_widget_text_input::testing::FixedAdvance;
namespace qc = quorvel_compositor;

// Carries the event unchanged, so a test can compare exactly what a handler emits.
struct Msg {
  TextInputEvent event;
};
using V = qc::View<Msg>;

V field_view(const TextInputState& s, bool focused, TextInputPalette palette = {}) {
  return text_input_view_full<Msg>(s, "Seed", focused, palette, [](TextInputEvent e) { return Msg{e}; });
}

// This and `text_of` return references into `outer`, which must outlive them.
const V& inner_of(const V& outer) { return outer.children().at(0); }
const V& text_of(const V& outer) { return inner_of(outer).children().at(0); }

// Built at the first call and then shared by the tests that paint or compute shapes.
quorvel_text::Typesetter& typesetter() {
  static quorvel_text::Typesetter ts;
  return ts;
}

TEST(TextInputView, EmptyUnfocusedField) {
  TextInputState s;
  TextInputPalette pal;
  V v = field_view(s, false, pal);
  // The border is this background showing through the padding, which is 1 px wide here and 2 px
  // with focus.
  EXPECT_EQ(v.background(), pal.border);
  EXPECT_EQ(v.radius(), 8.0);
  EXPECT_EQ(v.style().padding.left, qc::px(1));
  ASSERT_TRUE(v.semantics());
  EXPECT_EQ(v.semantics()->role, std::optional<qc::Role>(qc::Role::TextInput));
  // The placeholder is given as the description and not as the value, so an empty field does not
  // claim to contain "Seed".
  EXPECT_EQ(*v.semantics()->description, "Seed");
  EXPECT_EQ(*v.semantics()->value, "");
  ASSERT_NE(v.rare(), nullptr);
  EXPECT_EQ(v.rare()->cursor, std::optional<qc::CursorKind>(qc::CursorKind::Text));
  ASSERT_TRUE(v.rare()->shadow);
  EXPECT_FLOAT_EQ(v.rare()->shadow->color.a, 44.0f / 255.0f);
  EXPECT_EQ(v.rare()->shadow->blur, 4.0);
  EXPECT_EQ(v.rare()->shadow->spread, -1.0);

  const V& inner = inner_of(v);
  EXPECT_EQ(inner.background(), pal.bg);
  // The outer radius of 8 less the 1 px border, so both corners curve around the same centre.
  EXPECT_EQ(inner.radius(), 7.0);
  EXPECT_TRUE(inner.paint_with());  // gloss
  ASSERT_TRUE(text_of(v).text());
  EXPECT_EQ(text_of(v).text()->text, "Seed");
  EXPECT_EQ(text_of(v).text()->color, pal.placeholder);
  EXPECT_EQ(text_of(v).text()->size, 13.0f);
}

TEST(TextInputView, FocusedField) {
  TextInputState s;
  s.set_text("abc");
  TextInputPalette pal;
  V v = field_view(s, true, pal);
  EXPECT_EQ(v.background(), pal.border_focus);
  EXPECT_EQ(v.style().padding.left, qc::px(2));
  EXPECT_EQ(v.semantics()->focused, std::optional<bool>(true));
  EXPECT_EQ(*v.semantics()->value, "abc");
  // With text in the field the placeholder is not shown, and the description is empty too.
  EXPECT_EQ(*v.semantics()->description, "");
  EXPECT_FLOAT_EQ(v.rare()->shadow->color.a, 60.0f / 255.0f);
  EXPECT_EQ(v.rare()->shadow->blur, 6.0);
  EXPECT_EQ(inner_of(v).background(), pal.bg_focus);
  EXPECT_EQ(text_of(v).text()->color, pal.text);

  // Without relief both the shadow and the gloss go, so the inner box has a painter only when
  // there is a caret to draw.
  TextInputPalette flat = pal;
  flat.relief = false;
  V f = field_view(s, true, flat);
  EXPECT_FALSE(f.rare()->shadow);
  EXPECT_TRUE(inner_of(f).paint_with());  // the caret alone
  // The temporary view lives until the end of the full expression, so the reference from
  // `inner_of` is still valid here.
  EXPECT_FALSE(inner_of(field_view(s, false, flat)).paint_with());
}

TEST(TextInputView, NothingGoesToTheOverScene) {
  // The over scene is composited above open menus; the caret must stay under them.
  TextInputState s;
  s.set_text("abc");
  V v = field_view(s, true);
  // Walks the tree with an explicit stack, so nodes at every depth are checked. The pointers hold
  // because `v` does not change during the walk.
  std::vector<const V*> stack{&v};
  while (!stack.empty()) {
    const V* n = stack.back();
    stack.pop_back();
    // A node may have no `rare()` at all, so that is tested before `paint_over` is read.
    EXPECT_TRUE(!n->rare() || !n->rare()->paint_over);
    EXPECT_FALSE(n->over());
    for (const V& c : n->children()) stack.push_back(&c);
  }
  // The inner box's painter draws the gloss and then the caret.
  FixedAdvance fake;
  vector::Scene scene;
  (*inner_of(v).paint_with())(scene, typesetter(), PaintRect{0, 0, 100, 30});
  // The view's painter shares the width cell with `s`, so the width of the painted rectangle
  // arrives in the state.
  EXPECT_EQ(s.ancho_caja.get(), 100.0f);
  EXPECT_FALSE(scene.empty());
}

TEST(TextInputView, HandlersGiveTheFieldsEvents) {
  TextInputState s;
  V v = field_view(s, false);
  const auto* rare = v.rare();
  ASSERT_TRUE(rare->on_click_at && rare->draggable_at && rare->on_right_click_screen);
  EXPECT_EQ((*rare->on_click_at)(12.5f, 3, 200, 34)->event, TextInputEvent(event::Click{12.5f}));
  // The handler receives dx and dy before x and y, while the event holds x and then dx, so 4 and
  // 30 change places; the vertical values are dropped.
  EXPECT_EQ((*rare->draggable_at)(qc::DragPhase::Move, 4, 1, 30, 5)->event, TextInputEvent(event::Drag{30, 4}));
  EXPECT_EQ((*rare->draggable_at)(qc::DragPhase::End, 0, 0, 30, 5)->event, TextInputEvent(event::DragEnd{}));
  EXPECT_EQ((*rare->on_right_click_screen)(300, 400, 200, 34)->event, TextInputEvent(event::ContextMenu{300, 400}));
}

TEST(TextInputView, MaskedFieldShowsBullets) {
  TextInputState s = TextInputState::make_masked();
  s.set_text("abc");
  V v = field_view(s, false);
  EXPECT_EQ(text_of(v).text()->text, "•••");
  // The value is left empty instead of holding bullets, so it gives away neither the text nor its
  // length.
  EXPECT_EQ(*v.semantics()->value, "");
}

TEST(TextInputView, LongTextScrollsLeft) {
  FixedAdvance fake;
  TextInputState s;
  s.set_text("abcdefghijklmnopqrst");  // 200 px, caret at the end
  s.ancho_caja.set(122.0f);
  V v = field_view(s, true);
  ASSERT_TRUE(text_of(v).rare() && text_of(v).rare()->transform);
  EXPECT_EQ(*text_of(v).rare()->transform, vector::Affine::translate(-100.0, 0.0));
  // At the very end the scroll stops at the text's end; further in, the caret stands 20 px
  // inside the inner box's right edge.
  InputFrame f = input_frame(s, "", true, {});
  // The text starts 10 px inside the inner box, so the caret stands at 10 + 200 - 100 = 110.
  CaretShapes shapes = caret_shapes(*f.caret, typesetter(), PaintRect{0, 0, 122, 30});
  ASSERT_TRUE(shapes.caret);
  EXPECT_FLOAT_EQ(shapes.caret->x0, 110.0);
  s.editor.set_caret_at(0, 15);
  // The earlier frame holds the old caret column and scroll, so it must be built again. Column 15
  // is at 150 px, and 150 - 92 gives the scroll of 58.
  f = input_frame(s, "", true, {});
  EXPECT_FLOAT_EQ(f.scroll, 58.0f);
  shapes = caret_shapes(*f.caret, typesetter(), PaintRect{0, 0, 122, 30});
  EXPECT_FLOAT_EQ(shapes.caret->x0, 102.0);
}

TEST(CaretPainter, PlacesCaretAndBand) {
  FixedAdvance fake;
  struct Case {
    const char* name;
    const char* text;
    std::size_t caret;
    // Start and end columns; {1, 3} covers the second and third characters.
    std::optional<std::pair<std::size_t, std::size_t>> selection;
    float scroll;
    float box_w;
    // Empty when no caret may be drawn.
    std::optional<double> caret_x;
    std::optional<std::pair<double, double>> band;
  };
  // An edge at column n lands at 10 + 10n - scroll, held between 10 and the box width less 10.
  // Column 16 in a 100 px box would be at 170 and is held to 90; a selection starting at column 0
  // with a scroll of 30 would begin at -20 and is held to 10. A 15 px box leaves no room between
  // the two limits, so nothing is drawn.
  const Case cases[] = {
      {"start of the text", "", 0, std::nullopt, 0, 100, 10.0, std::nullopt},
      {"after a trailing space", "ab ", 3, std::nullopt, 0, 100, 40.0, std::nullopt},
      {"a selection", "abcd", 3, std::pair<std::size_t, std::size_t>{1, 3}, 0, 100, 40.0, std::pair{20.0, 40.0}},
      {"clamped at the right edge", "abcdefghijklmnop", 16, std::pair<std::size_t, std::size_t>{2, 16}, 0, 100, 90.0,
       std::pair{30.0, 90.0}},
      {"scrolled past the left edge", "abcdefgh", 6, std::pair<std::size_t, std::size_t>{0, 6}, 30, 100, 40.0,
       std::pair{10.0, 40.0}},
      {"a box too narrow for a caret", "ab", 1, std::pair<std::size_t, std::size_t>{0, 2}, 0, 15, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedF32 width;
    CaretPaint p{.ancho_caja = width, .shown = c.text, .caret_col = c.caret, .selection = c.selection, .scroll = c.scroll};
    CaretShapes s = caret_shapes(p, typesetter(), PaintRect{0, 5, c.box_w, 30});
    // The width is reported even when the box is too narrow for a caret.
    EXPECT_EQ(width.get(), c.box_w);
    // Stops the test on a mismatch, before the caret is read below.
    ASSERT_EQ(s.caret.has_value(), c.caret_x.has_value());
    if (c.caret_x) {
      EXPECT_DOUBLE_EQ(s.caret->x0, *c.caret_x);
      EXPECT_DOUBLE_EQ(s.caret->x1 - s.caret->x0, 1.5);
      // The 16 px caret is centred in the rectangle, which starts at y = 5 and is 30 high: 5 + (30
      // - 16) / 2 = 12.
      EXPECT_DOUBLE_EQ(s.caret->y0, 12.0);
      EXPECT_DOUBLE_EQ(s.caret->y1, 28.0);
    }
    ASSERT_EQ(s.selection.has_value(), c.band.has_value());
    if (c.band) {
      EXPECT_DOUBLE_EQ(s.selection->x0, c.band->first);
      EXPECT_DOUBLE_EQ(s.selection->x1, c.band->second);
      EXPECT_DOUBLE_EQ(s.selection->y0, 12.0);
    }
  }
}

// `show_caret` hides only the caret; the selection band does not depend on it.
TEST(CaretPainter, SelectionStillPaintsWithoutTheCaret) {
  FixedAdvance fake;
  CaretPaint p{.shown = "abcd", .caret_col = 2, .selection = std::pair<std::size_t, std::size_t>{0, 2},
               .show_caret = false};
  CaretShapes s = caret_shapes(p, typesetter(), PaintRect{0, 0, 100, 30});
  EXPECT_FALSE(s.caret);
  EXPECT_TRUE(s.selection);
  vector::Scene scene;
  paint_caret(p, scene, typesetter(), PaintRect{0, 0, 100, 30});
  EXPECT_FALSE(scene.empty());
}

TEST(Gloss, AlphaAndEmptyBoxes) {
  // The gloss is stronger over a dark colour than over a light one: 0.16 on black, 0.06 on white.
  EXPECT_FLOAT_EQ(gloss_alpha(vector::Color{0, 0, 0, 1}), 0.16f);
  EXPECT_FLOAT_EQ(gloss_alpha(vector::Color{1, 1, 1, 1}), 0.06f);
  vector::Scene scene;
  // A box with no width must add nothing, which also leaves the scene empty for the next check.
  paint_gloss(scene, PaintRect{0, 0, 0, 10}, 7, 0.1f);
  EXPECT_TRUE(scene.empty());
  // A negative radius must not stop the gloss from being drawn.
  paint_gloss(scene, PaintRect{0, 0, 40, 10}, -7, 0.1f);
  EXPECT_FALSE(scene.empty());
}

}  // namespace
