// The SDL layer's translations that need no display: key symbols into logical keys and the
// input method's cursor into byte offsets.
#include "sdl_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace window;

SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k {};
  k.sym = sym;
  k.mod = mod;
  return k;
}

// A key that typed no text gives the character its key code names, encoded whole; a code that
// is no scalar value gives U+FFFD rather than broken bytes.
TEST(SdlTranslation, KeyCodesBecomeTheirCharacters) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    std::string text;
  };
  const std::vector<Case> cases = {
      {'a', KMOD_NONE, "a"},
      {'a', KMOD_LSHIFT, "A"},
      {'a', KMOD_CAPS, "A"},
      {'a', KMOD_LSHIFT | KMOD_CAPS, "a"},
      {0xE9, KMOD_NONE, "\u00e9"},
      {0x20AC, KMOD_NONE, "\u20ac"},
      {0x1F600, KMOD_NONE, "\U0001F600"},
      {0xD800, KMOD_NONE, "\uFFFD"},
      {0x110000, KMOD_NONE, "\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sym);
    const LogicalKey key = sdl::logical_key(keysym(c.sym, c.mod), std::nullopt);
    const auto* ch = std::get_if<CharacterKey>(&key);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->text, c.text);
  }
  // Typed text wins over the key code.
  const LogicalKey typed = sdl::logical_key(keysym('a'), std::string("\u00e4"));
  ASSERT_NE(std::get_if<CharacterKey>(&typed), nullptr);
  EXPECT_EQ(std::get<CharacterKey>(typed).text, "\u00e4");
}

// The composition's cursor comes in characters and leaves in bytes, over characters of every
// length; positions past the end clamp to it and negative ones to the start.
TEST(SdlTranslation, PreeditCursorInBytes) {
  using Range = std::pair<std::size_t, std::size_t>;
  const std::string text = "a\u00e9\u20ac\U0001F600";  // characters at bytes 0, 1, 3, 6; 10 in all
  struct Case {
    int start;
    int length;
    Range bytes;
  };
  const std::vector<Case> cases = {
      {0, 0, {0, 0}},  {0, 1, {0, 1}},  {1, 1, {1, 3}},   {2, 1, {3, 6}},   {3, 1, {6, 10}},
      {4, 0, {10, 10}}, {1, 3, {1, 10}}, {2, 99, {3, 10}}, {99, 5, {10, 10}}, {-3, 2, {0, 3}},
      {1, -4, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
    EXPECT_EQ(sdl::preedit_cursor(text, c.start, c.length), std::optional<Range>(c.bytes));
  }
  EXPECT_EQ(sdl::preedit_cursor("", 0, 1), std::nullopt);
  // Bytes that are no UTF-8 never take the cursor past the text.
  const auto broken = sdl::preedit_cursor("\xE2\x82", 0, 5);
  ASSERT_TRUE(broken.has_value());
  EXPECT_LE(broken->second, 2u);
}

}  // namespace
