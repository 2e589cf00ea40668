// What a press between an update and its frame finds, and what the frames after it show; and
// text selection mapped to the glyphs the window shows.
#include "glyph_boxes.hpp"
#include "pointer_fixture.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>

#include <random>

namespace {

using namespace pointer_fixture;
namespace qc = quorvel_compositor;

constexpr vector::Color INK { 0, 0, 0, 1 };

// The last frame's rectangle of the first node with `text`.
std::optional<qc::Rect> rect_of_text(const quorvel_ui::Runtime<PointerApp>& rt, const std::string& text) {
  const auto* frame = rt.state()->core.frame.current();
  if (frame == nullptr) return std::nullopt;
  for (const auto& n : frame->mounted.nodes) {
    if (n.text && n.text->text == text) return frame->layout.get(n.layout);
  }
  return std::nullopt;
}

// A click changes a short text into a long one; a second press comes before the frame, so the
// hit cache mounts the new text into a tree of its own. Every frame after lays the text out
// as a fresh mount of the same view does.
TEST_F(Pointer, FramesAfterAPressBeforeTheFrameLayOutAsAFreshMount) {
  const std::string long_text = "una frase bastante larga que ocupa mucho";
  const auto view = [long_text](int n) {
    return root({ View<PMsg> {}.row().children({ View<PMsg> {}.text(n == 0 ? "hola" : long_text, 14, INK).on_click(PMsg { "grow" }),
                                                 View<PMsg> {}.text("fin", 14, INK) }) });
  };
  journal().view = view;
  move(8, 8);
  press();
  release();
  press();  // before the frame of the click's update
  script().pass();
  release();
  script().pass();
  script().pass();
  std::optional<qc::Rect> shown;
  std::optional<qc::Rect> shown_after;
  inspect = [&](quorvel_ui::Runtime<PointerApp>& rt) {
    shown = rect_of_text(rt, long_text);
    shown_after = rect_of_text(rt, "fin");
  };
  run();
  ASSERT_EQ(journal().got, (std::vector<std::string> { "grow", "grow" }));
  const qc::testing::TestMount<PMsg> fresh(view(2), float(quorvel_ui::MAIN_WINDOW_WIDTH),
                                           float(quorvel_ui::MAIN_WINDOW_HEIGHT));
  ASSERT_TRUE(shown && shown_after);
  EXPECT_EQ(*shown, *fresh.layout().get(fresh.node(*fresh.find_text(long_text)).layout));
  EXPECT_EQ(*shown_after, *fresh.layout().get(fresh.node(*fresh.find_text("fin")).layout));
}

// A node that slides away when clicked, and the press that comes before the click's frame.
View<PMsg> sliding(int n) {
  return root({ View<PMsg> {}
                    .style(boxed(10, 10, 40, 40))
                    .transform(vector::Affine::translate(200.0 * n, 0))
                    .animate(qc::ImplicitAnim { .key = 9, .duration = qc::Duration::from_millis(1000) })
                    .on_click(PMsg { "slide" }) });
}

// The press finds the node where the window shows it: its animation has not moved yet.
TEST_F(Pointer, APressBeforeTheFrameHitsASlidingNodeWhereItIsDrawn) {
  journal().view = sliding;
  move(30, 30);
  press();
  release();
  press();
  release();
  script().pass();
  script().event(window::CloseRequested {});  // the slide would draw frames at this instant for ever
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "slide", "slide" }));
}

// The empty place where the node will end takes no click.
TEST_F(Pointer, APressBeforeTheFrameMissesWhereASlidingNodeWillEnd) {
  journal().view = sliding;
  move(30, 30);
  press();
  release();
  move(230, 30);
  press();
  release();
  script().pass();
  script().event(window::CloseRequested {});
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "slide" }));
}

// Dragging across a text from its first glyph to its last selects it whole, wherever the
// painter puts its glyphs: a text of its own width (which the painter breaks at the width + 1)
// and a label centred in a taller box.
TEST_F(Pointer, ASelectionDraggedAcrossTheGlyphsNamesThem) {
  const std::vector<std::string> texts = { "uno dos tres cuatro", "nube luz bosque rio", "el campo de noche", "viento y mar",
                                           "sol mar viento", "rio campo" };
  const auto view = [&](int) {
    std::vector<View<PMsg>> nodes;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      quorvel_layout::LayoutStyle at;
      at.position = layout::Position::Absolute;
      at.inset = { Dimension::px(10), Dimension::automatic(), Dimension::px(10 + 30.0f * float(k)), Dimension::automatic() };
      nodes.push_back(View<PMsg> {}.style(at).text(texts[k], 11 + float(k), INK).selectable(5 + k));
    }
    nodes.push_back(View<PMsg> {}.style(boxed(10, 200, 300, 80)).text_aligned("el campo de noche", 14, INK, 1).selectable(20));
    return root(std::move(nodes));
  };
  journal().view = view;
  // Where the glyphs are painted, from a mount of the same view.
  const qc::testing::TestMount<PMsg> m(view(0), float(quorvel_ui::MAIN_WINDOW_WIDTH), float(quorvel_ui::MAIN_WINDOW_HEIGHT));
  std::vector<std::optional<std::string>> published;
  std::vector<std::optional<std::string>> wanted;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (!m.node(i).text) continue;
    const qc::Rect r = *m.layout().get(m.node(i).layout);
    const auto placed = qc::render::text_layout::place_plain_text(qc::testing::shared_typesetter(), *m.node(i).text, r);
    ASSERT_EQ(placed.layout->lines.size(), 1u) << m.node(i).text->text;
    const text::Line& line = placed.layout->lines[0];
    const double y = placed.y + line.top + line.height / 2;
    move(placed.x + line.offset + 1, y);
    press();
    script().pass();
    move(placed.x + line.offset + line.advance - 1, y);
    script().pass();
    release();
    script().pass();
    script().call([&] { published.push_back(quorvel_ui::texto_seleccionado()); });
    wanted.push_back(m.node(i).text->text);
  }
  run();
  EXPECT_EQ(published, wanted);
}

// The highlight of every selection covers the painted glyphs of the characters it names and
// no others, over seeded texts of their own width and centred labels.
TEST(SelectionHighlight, CoversThePaintedGlyphsOfWhatItNames) {
  std::mt19937_64 rng(5);
  static const char* const pool[] = { "sol", "mar", "viento", "nube", "luz", "bosque", "rio", "campo", "noche", "y" };
  auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng); };
  for (int k = 0; k < 200; ++k) {
    std::string t;
    for (int n = pick(5) + 1; n > 0; --n) {
      if (!t.empty()) t += ' ';
      t += pool[pick(10)];
    }
    const float size = 9.0f + float(pick(12));
    const bool label = k % 2 == 1;
    quorvel_layout::LayoutStyle at;
    at.position = layout::Position::Absolute;
    at.inset = { Dimension::px(float(pick(50))), Dimension::automatic(), Dimension::px(float(pick(30))), Dimension::automatic() };
    if (label) at.size = { Dimension::px(float(120 + pick(100))), Dimension::px(float(40 + pick(40))) };
    View<PMsg> node = label ? View<PMsg> {}.style(at).text_aligned(t, size, INK, 1) : View<PMsg> {}.style(at).text(t, size, INK);
    const qc::testing::TestMount<PMsg> m(root({ std::move(node).selectable(9) }), 400, 200);
    const std::size_t a = std::size_t(pick(int(t.size()) + 1));
    const std::size_t b = std::size_t(pick(int(t.size()) + 1));
    const quorvel_ui::TextSelection sel { text::Selection { { a }, { b } }, 9, false };
    const std::string bad = glyph_boxes::highlight_against_glyphs(qc::testing::shared_typesetter(), sel, m.mounted(), m.layout());
    ASSERT_EQ(bad, "") << "text " << k << (label ? " (centred label)" : "");
  }
}

// The character boundaries of `s`: where each code point starts, and its end.
std::vector<std::size_t> boundaries(const std::string& s) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  out.push_back(s.size());
  return out;
}

// Over texts whose glyphs are not one to one with their characters (ligatures, bases with
// marks, joined scripts), right to left and mixed, with tabs, wrapped and centred: for every
// range between two characters, the highlight covers the painted glyphs of the clusters it
// holds whole and no glyph of those it leaves out.
TEST(SelectionHighlight, CoversTheGlyphsOfEveryScriptAndShape) {
  struct Text {
    const char* what;
    std::string text;
    std::optional<std::string> family {};
  };
  const std::vector<Text> texts = {
    { "ligatures", "office affluent flow", "DejaVu Sans" },
    { "combining marks", "q\u0301ue n\u0303 a\u0323\u0302 e\u0301" },
    { "stacked marks", "x\u0301\u0323\u0308 Z\u030C\u0328" },
    { "Hebrew with points", "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05B9\u05DC\u05B8\u05DD" },
    { "Arabic", "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645" },
    { "Arabic with vowels", "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 \u0644\u0627" },
    { "mixed directions", "abc \u05E9\u05DC\u05D5\u05DD 12 def \u0645\u0631\u062D\u0628\u0627 g" },
    { "tabs", "uno\tdos\t\ttres\tx" },
    { "Greek and Cyrillic", "\u1F08\u03B8\u1FC6\u03BD\u03B1\u03B9 \u0438\u0306 \u0451\u0436" },
    { "Lao", "\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5" },
    { "emoji sequences", "si \U0001F44D\U0001F3FD y \U0001F468\u200D\U0001F469\u200D\U0001F467 no" },
  };
  // Each text as a line of its own width, wrapped into a narrow box, and centred in a wide,
  // tall one.
  struct Shape {
    const char* what;
    std::optional<float> width;
    std::uint8_t align;
  };
  const std::vector<Shape> shapes = { { "one line", std::nullopt, 0 }, { "wrapped", 46.0f, 0 }, { "centred", 260.0f, 1 } };
  int ranges = 0;
  for (const Text& t : texts) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << t.what << ", " << shape.what);
      quorvel_layout::LayoutStyle at;
      at.position = layout::Position::Absolute;
      at.inset = { Dimension::px(7), Dimension::automatic(), Dimension::px(5), Dimension::automatic() };
      if (shape.width) at.size = { Dimension::px(*shape.width), Dimension::px(shape.align == 1 ? 90 : 60) };
      View<PMsg> node = View<PMsg> {}.style(at).text_aligned(t.text, 15, INK, shape.align);
      if (t.family) node = std::move(node).font_family(*t.family);
      const qc::testing::TestMount<PMsg> m(root({ std::move(node).selectable(9) }), 400, 200);
      const std::size_t index = *m.find_text(t.text);
      const glyph_boxes::PaintedText painted =
          glyph_boxes::painted_glyphs(qc::testing::shared_typesetter(), m.mounted(), m.layout(), index);
      ASSERT_FALSE(painted.glyphs.empty());
      const std::vector<std::size_t> at_chars = boundaries(t.text);
      for (std::size_t a = 0; a < at_chars.size(); ++a) {
        for (std::size_t b = a + 1; b < at_chars.size(); ++b) {
          const quorvel_ui::TextSelection sel { text::Selection { { at_chars[a] }, { at_chars[b] } }, 9, false };
          const auto boxes = quorvel_ui::selection_boxes(qc::testing::shared_typesetter(), sel, m.mounted(), m.layout());
          ASSERT_EQ(glyph_boxes::check(painted, boxes, sel.range.byte_range()), "");
          ++ranges;
        }
      }
    }
  }
  std::printf("[glyph check] %zu texts, %d ranges\n", texts.size() * shapes.size(), ranges);
}

}  // namespace
