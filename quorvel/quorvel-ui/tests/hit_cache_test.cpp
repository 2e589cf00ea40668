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

}  // namespace
