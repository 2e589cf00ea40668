// Input that reaches the application other than through the mouse, played on the scripted
// window system: touch turned into the left button, input-method text, dropped files, the
// over layer taking presses first, and text selection with Ctrl+C.
#include "pointer_fixture.hpp"

#include "quorvel_ui/selection.hpp"

namespace {

using namespace pointer_fixture;
using window::TouchPhase;

class Entrada : public Pointer {
 protected:
  void touch(std::uint64_t id, TouchPhase phase, double x, double y) {
    script().event(window::Touch { id, phase, x, y });
  }
  void ctrl_c() {
    script().event(window::ModifiersChanged { { .ctrl = true } });
    script().event(window::KeyboardInput { .logical_key = window::CharacterKey { "c" },
                                           .text = std::string("c"),
                                           .state = ElementState::Pressed });
    script().event(window::ModifiersChanged { {} });
    script().pass();
  }
};

View<PMsg> two_buttons() {
  return root({ View<PMsg> {}.style(boxed(10, 10, 100, 50)).on_click(PMsg { "a" }),
                View<PMsg> {}.style(boxed(200, 10, 100, 50)).on_click(PMsg { "b" }) });
}

// One finger at a time is the left button: a second touch while the first is down does
// nothing, even when it ends; a cancelled touch releases like an ended one; moving past the
// click slop drops the click as the mouse does.
TEST_F(Entrada, TheFirstTouchIsTheLeftButtonUntilItEnds) {
  journal().view = [](int) { return two_buttons(); };
  touch(1, TouchPhase::Started, 20, 20);
  touch(2, TouchPhase::Started, 210, 20);
  touch(2, TouchPhase::Moved, 215, 20);
  touch(2, TouchPhase::Ended, 215, 20);
  touch(1, TouchPhase::Ended, 22, 20);
  script().pass();
  touch(3, TouchPhase::Started, 210, 20);
  touch(3, TouchPhase::Cancelled, 210, 20);
  script().pass();
  touch(4, TouchPhase::Started, 20, 20);
  touch(4, TouchPhase::Moved, 60, 20);
  touch(4, TouchPhase::Ended, 60, 20);
  script().pass();
  touch(5, TouchPhase::Moved, 210, 20);  // never started: ignored
  touch(5, TouchPhase::Ended, 210, 20);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "a", "b" }));
}

// Input-method events reach the application in order, their text and cursor unchanged.
TEST_F(Entrada, InputMethodEventsReachTheApplicationAsTheyCame) {
  journal().view = [](int) { return root({}); };
  script().event(window::Ime { window::ImeEnabled {} });
  script().event(window::Ime { window::ImePreedit { "ñand", std::pair<std::size_t, std::size_t> { 2, 3 } } });
  script().event(window::Ime { window::ImePreedit { "", std::nullopt } });
  script().event(window::Ime { window::ImeCommit { "ñandú" } });
  script().event(window::Ime { window::ImeDisabled {} });
  run();
  namespace ime = quorvel_entrada::ime;
  EXPECT_EQ(journal().imes, (std::vector<quorvel_entrada::ImeEvent> {
                                ime::Enabled {}, ime::Preedit { "ñand", std::pair<std::size_t, std::size_t> { 2, 3 } },
                                ime::Preedit { "", std::nullopt }, ime::Commit { "ñandú" }, ime::Disabled {} }));
}

// Each dropped file is one message with its path as given, spaces and all.
TEST_F(Entrada, EachDroppedFileIsOneMessage) {
  journal().view = [](int) { return root({}); };
  script().event(window::DroppedFile { "/tmp/una carpeta/a.txt" });
  script().event(window::DroppedFile { "b" });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "drop /tmp/una carpeta/a.txt", "drop b" }));
}

// While the over layer exists it takes every press, also where it has nothing clickable; once
// it is gone the main view gets them again.
TEST_F(Entrada, WhileTheOverLayerExistsItTakesEveryPress) {
  journal().view = [](int) { return root({ View<PMsg> {}.style(boxed(10, 10, 200, 50)).on_click(PMsg { "main" }) }); };
  journal().overlay = []() -> std::optional<View<PMsg>> {
    if (!journal().got.empty()) return std::nullopt;  // closed by its own click
    return root({ View<PMsg> {}.style(boxed(0, 0, 50, 50)).on_click(PMsg { "over" }) });
  };
  for (double x : { 150.0, 20.0, 150.0 }) {
    move(x, 20);
    press();
    release();
    script().pass();
  }
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "over", "main" }));
}

// A drag across a selectable text selects it and Ctrl+C copies it without the application
// seeing the key; a press without a drag selects nothing, and Ctrl+C then reaches it.
TEST_F(Entrada, ASelectedTextIsCopiedByCtrlC) {
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(10, 10, 200, 40)).text("abcd", 16, vector::Color { 0, 0, 0, 1 }).selectable(7) });
  };
  // Each step gets its frame: a selection extends and is published only on a hit cache.
  move(10, 20);  // before the first character
  press();
  script().pass();
  move(205, 20);  // past the last one
  script().pass();
  release();
  script().pass();
  std::optional<std::string> published;
  script().call([&] { published = quorvel_ui::texto_seleccionado(); });
  ctrl_c();
  move(30, 20);
  press();
  script().pass();
  release();
  script().pass();
  ctrl_c();
  std::vector<std::string> clipboard;
  inspect = [&](auto&) { clipboard = script().clipboard(); };
  run();
  EXPECT_EQ(published, "abcd");
  EXPECT_EQ(clipboard, (std::vector<std::string> { "abcd" }));
  EXPECT_EQ(journal().keys, (std::vector<std::string> { "c" }));
}

// A selection kept over a text that an update shortens ends with the new text, at a cluster
// boundary: the frame paints what copy takes, and Ctrl+C copies that, never a letter without
// its accent.
struct Shortened {
  const char* name;
  std::string after;      // the text once updated; the selection held "abcdef", bytes 0 to 6
  std::string copied;
  std::size_t end;
};

class ShortenedSelection : public Entrada, public ::testing::WithParamInterface<Shortened> {};

TEST_P(ShortenedSelection, IsClampedToTheNewText) {
  const Shortened& c = GetParam();
  journal().view = [after = c.after](int updates) {
    return root({ View<PMsg> {}
                      .style(boxed(10, 10, 200, 40))
                      .text(updates == 0 ? "abcdef" : after, 16, vector::Color { 0, 0, 0, 1 })
                      .selectable(7),
                  View<PMsg> {}.style(boxed(10, 100, 100, 40)).hover_background(vector::Color { 1, 1, 1, 1 }).on_pointer_enter(
                      PMsg { "enter" }) });
  };
  move(10, 20);
  press();
  script().pass();
  move(205, 20);
  script().pass();
  release();
  script().pass();
  move(50, 110);  // an update without a press, which would end the selection
  script().pass();
  std::optional<std::string> published;
  std::optional<text::ByteRange> range;
  std::size_t boxes = 0;
  script().call([&] { published = quorvel_ui::texto_seleccionado(); });
  ctrl_c();
  std::vector<std::string> clipboard;
  inspect = [&](auto& rt) {
    clipboard = script().clipboard();
    const auto& st = *rt.state();
    ASSERT_TRUE(st.selection && st.core.frame.current());
    range = st.selection->range.byte_range();
    const auto& frame = *st.core.frame.current();
    boxes = quorvel_ui::selection_boxes(*st.typesetter, *st.selection, frame.mounted, frame.layout).size();
  };
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter" }));
  EXPECT_EQ(published, c.copied);
  EXPECT_EQ(clipboard, (std::vector<std::string> { c.copied }));
  EXPECT_TRUE(journal().keys.empty());
  ASSERT_TRUE(range);
  EXPECT_EQ(range->start, 0u);
  EXPECT_EQ(range->end, c.end);
  EXPECT_EQ(boxes, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortenedSelection,
    ::testing::Values(Shortened { "Letters", "ab", "ab", 2 },
                      // The old end, byte 6, falls inside the accent of the last "e\u0301".
                      Shortened { "AccentAcrossTheOldEnd", "abcde\u0301", "abcd", 4 }),
    [](const ::testing::TestParamInfo<Shortened>& info) { return std::string(info.param.name); });

}  // namespace
