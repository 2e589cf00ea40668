/*
 * Checks the keyboard rules as functions of their arguments: key conversion, shortcut matching,
 * key repeat, the choice of how long the loop waits, and the diagnostic line. Instants are passed
 * in, so no test sleeps or reads a clock. Repeat is the part with memory: record_repeat arms or
 * clears a RepeatState on each key event, and repeat_step then compares its deadline with the
 * current instant and moves it on.
 */
#include "quorvel_ui/eventloop/detail/keyboard.hpp"
#include "eventloop/keyboard_lines.hpp"

#include <gtest/gtest.h>

using namespace quorvel_ui;
using quorvel_entrada::Character;
using quorvel_entrada::NamedKey;
using namespace std::chrono_literals;

namespace {

// The window side names keys by string and the toolkit by enumerator. Names with no counterpart,
// such as F13, fall back to Other, as do dead and unidentified keys. Super is among them, although
// the logo modifier does set meta.
TEST(Keyboard, WindowKeysConvertToTheToolkitsKeys) {
  struct Case {
    window::LogicalKey in;
    quorvel_entrada::Key out;
  };
  const Case cases[] = {
    { window::CharacterKey { "é" }, Character { "é" } },
    { window::NamedKey { "Enter" }, NamedKey::Enter },
    { window::NamedKey { "Space" }, NamedKey::Space },
    { window::NamedKey { "ArrowLeft" }, NamedKey::ArrowLeft },
    { window::NamedKey { "Control" }, NamedKey::Control },
    { window::NamedKey { "Meta" }, NamedKey::Meta },
    { window::NamedKey { "F12" }, NamedKey::F12 },
    { window::NamedKey { "Super" }, NamedKey::Other },
    { window::NamedKey { "F13" }, NamedKey::Other },
    { window::NamedKey { "AltGraph" }, NamedKey::Other },
    { window::UnidentifiedKey { 9 }, NamedKey::Other },
    { window::DeadKey {}, NamedKey::Other },
  };
  for (const Case& c : cases) EXPECT_EQ(tecla_de_ventana(c.in), c.out) << window::debug(c.in);
  // The logo key sets meta.
  EXPECT_TRUE(modifiers_from({ .logo = true }).meta);
}

// Case is ignored and the first character decides, so "cx" matches 'c'. A named key does not
// match, even though Enter has letters in its name.
TEST(Keyboard, KeyIsChar) {
  EXPECT_TRUE(key_is_char(Character { "c" }, 'c'));
  EXPECT_TRUE(key_is_char(Character { "C" }, 'c'));
  EXPECT_TRUE(key_is_char(Character { "cx" }, 'c'));
  EXPECT_FALSE(key_is_char(Character { "" }, 'c'));
  EXPECT_FALSE(key_is_char(Character { "x" }, 'c'));
  EXPECT_FALSE(key_is_char(NamedKey::Enter, 'c'));
  EXPECT_TRUE(key_is_char(Character { "+" }, '+'));
}

// One state runs through the whole sequence, so each step starts from what the one before left
// armed or cleared; reordering the steps changes what they prove.
TEST(Keyboard, RepeatBookkeeping) {
  const window::Instant t0 {};
  // The element state is left at its default, which is Pressed.
  auto press = [](window::LogicalKey k, std::optional<std::string> text = std::nullopt) {
    return window::KeyboardInput { .logical_key = std::move(k), .text = std::move(text) };
  };
  auto release = [](window::LogicalKey k) {
    return window::KeyboardInput { .logical_key = std::move(k), .state = window::ElementState::Released };
  };
  const quorvel_entrada::Modifiers none {};
  const quorvel_entrada::Modifiers ctrl { .ctrl = true };

  RepeatState s;
  record_repeat(s, press(window::CharacterKey { "a" }, "a"), none, t0);
  ASSERT_TRUE(s.key_repeat);
  // The first repeat waits 600 ms from the press.
  EXPECT_EQ(s.key_repeat->deadline, t0 + 600ms);
  // Releasing another key leaves it; pressing Shift disarms it.
  record_repeat(s, release(window::CharacterKey { "b" }), none, t0);
  EXPECT_TRUE(s.key_repeat);
  record_repeat(s, press(window::NamedKey { "Shift" }), none, t0);
  EXPECT_FALSE(s.key_repeat);
  // Text with Ctrl held does not repeat; Delete does.
  record_repeat(s, press(window::CharacterKey { "c" }, "c"), ctrl, t0);
  EXPECT_FALSE(s.key_repeat);
  record_repeat(s, press(window::NamedKey { "Delete" }), ctrl, t0);
  // Delete carries no text here, so Ctrl does not hold it back.
  EXPECT_TRUE(s.key_repeat);
  record_repeat(s, release(window::NamedKey { "Delete" }), none, t0);
  EXPECT_FALSE(s.key_repeat);

  // Primed once, delivered on the next pass, then every 40 ms.
  record_repeat(s, press(window::NamedKey { "ArrowUp" }), none, t0);
  EXPECT_EQ(repeat_step(s, t0 + 599ms), RepeatStep::Nothing);
  // The deadline itself counts as reached: 599 ms gives nothing, 600 ms primes.
  EXPECT_EQ(repeat_step(s, t0 + 600ms), RepeatStep::Prime);
  EXPECT_EQ(repeat_step(s, t0 + 601ms), RepeatStep::Deliver);
  // The next 40 ms run from the delivery at 601 ms, giving 641, and not from the old deadline,
  // which would give 640.
  EXPECT_EQ(s.key_repeat->deadline, t0 + 641ms);
}

TEST(Keyboard, IdleWaitChoosesTheEarliestDeadline) {
  const window::Instant t0 {};
  // A true first argument wins over the deadlines, even with all three already due.
  EXPECT_TRUE(std::holds_alternative<window::Poll>(control_flow_for(true, t0, t0, t0)));
  EXPECT_TRUE(std::holds_alternative<window::Wait>(control_flow_for(false, std::nullopt, std::nullopt, std::nullopt)));
  // The earliest deadline is in the middle, so taking simply the first or the last argument would
  // fail.
  auto until = std::get<window::WaitUntil>(control_flow_for(false, t0 + 50ms, t0 + 20ms, t0 + 30ms));
  EXPECT_EQ(until.deadline, t0 + 20ms);
}

TEST(Keyboard, DiagnosticLine) {
  window::KeyboardInput ev { .logical_key = window::CharacterKey { "g" }, .text = "g", .repeat = true };
  EXPECT_EQ(key_line(42, ev, { .shift = true }, false),
            "quorvel-key: t=42 state=Pressed repeat=true logical=Character(\"g\") text=Some(\"g\") text_all_mods=None "
            "mods=Some(Modifiers { shift: true, ctrl: false, alt: false, meta: false })");
  // A focused secret field: neither the text nor the character shows, only the length.
  std::string masked = key_line(42, ev, {}, true);
  // The search includes the quotes because a bare g also occurs in the label "logical".
  EXPECT_EQ(masked.find("\"g\""), std::string::npos) << masked;
  EXPECT_NE(masked.find("text=<1 bytes>"), std::string::npos) << masked;
  EXPECT_TRUE(key_probe_from(""));
  EXPECT_TRUE(key_probe_from("1"));
  // A "0" turns the probe off, just as having no value does.
  EXPECT_FALSE(key_probe_from("0"));
  EXPECT_FALSE(key_probe_from(std::nullopt));
}

}  // namespace
