/*
 * Checks from_glyph, which turns a short UTF-8 text into the icon it stands for, or into nothing.
 * A table lists the characters of each icon; one test walks the table forwards, and another feeds
 * in every Unicode scalar value and compares totals, so together they catch both missing and
 * surplus mappings. The remaining tests cover white space, variation selectors and malformed
 * bytes. A change to the mapping therefore has to be made in the table, in the totals and, when an
 * icon gains its first glyph or loses its last, in the list of unreached names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quorvel_icons/icon.hpp"

namespace quorvel_icons {
namespace {

// Encodes one code point by length class, with a lead byte followed by groups of six bits. For
// U+2702, 0x2702 >> 12 is 2, the middle six bits are 0x1C and the low six are 0x02, which gives E2
// 9C 82. Surrogates and values above U+10FFFF are not refused, so callers must not pass them.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Four bytes carry 3 + 6 + 6 + 6 bits, enough for the highest code point, U+10FFFF.
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// One icon with the characters that select it. A u32string holds one element per code point, so a
// range-for yields whole characters even above U+FFFF.
struct Group {
  Icon icon;
  std::u32string glyphs;
};

// Written with eight-digit escapes so that each character is unambiguous in the source, however an
// editor draws it.
const std::vector<Group> kTable {
      { Icon::file, U"\U00002399\U0001F5A8" },
      { Icon::folder, U"\U0001F4C1\U0001F4C2" },
      { Icon::save, U"\U0001F4BE" },
      { Icon::plus, U"\U0000002B\U00002795" },
      { Icon::x, U"\U000000D7\U00002715\U00002716\U00002717" },
      { Icon::check, U"\U00002713\U00002714" },
      { Icon::edit, U"\U0000270E\U0000270F\U0001F589" },
      { Icon::trash, U"\U0001F5D1" },
      { Icon::chevron_up, U"\U000025B2\U000025B3" },
      { Icon::chevron_down, U"\U000025BC\U000025BD" },
      { Icon::chevron_left, U"\U00002039\U000025C0\U000025C1" },
      { Icon::chevron_right, U"\U0000203A\U000025B7\U000025B8\U0000276D\U0000276F\U000027E9" },
      { Icon::search, U"\U0001F50D\U0001F50E" },
      { Icon::info, U"\U00002139\U000024D8" },
      { Icon::warning, U"\U000026A0" },
      { Icon::bell, U"\U0001F514" },
      { Icon::settings, U"\U00002699\U0001F527\U0001F6E0" },
      { Icon::more, U"\U00002026\U000022EF" },
      { Icon::play, U"\U000023F5\U000025B6\U000025BA" },
      { Icon::pause, U"\U000023F8" },
      { Icon::stop, U"\U000023F9\U000025A0" },
      { Icon::skip_back, U"\U000023EA\U000023EE" },
      { Icon::skip_forward, U"\U000023E9\U000023ED" },
      { Icon::volume, U"\U0001F508\U0001F509\U0001F50A" },
      { Icon::volume_mute, U"\U0001F507" },
      { Icon::repeat, U"\U0001F501\U0001F502" },
      { Icon::shuffle, U"\U0001F500" },
      { Icon::record, U"\U000023FA\U000025C9\U000025CF\U000026AB" },
      { Icon::equalizer, U"\U0001F39A\U0001F39B" },
      { Icon::camera, U"\U0001F4F7\U0001F4F8" },
      { Icon::image, U"\U0001F5BC" },
      { Icon::music, U"\U0000266A\U0000266B\U0001F3B5\U0001F3B6" },
      { Icon::film, U"\U0001F39E\U0001F3AC\U0001F4FD" },
      { Icon::archive, U"\U000026C1\U0001F4E6\U0001F5DC" },
      { Icon::code, U"\U00002317\U000025AB\U000025AD" },
      { Icon::file_text, U"\U0001F4C3\U0001F4C4\U0001F4DD" },
      { Icon::link, U"\U000026D3\U0001F517" },
      { Icon::grid, U"\U0000229E\U000025A4\U000025A6\U00010A55" },
      { Icon::rows, U"\U00002261\U00002263\U00002630\U0001D362" },
      { Icon::globe, U"\U0001F30D\U0001F30E\U0001F30F\U0001F310" },
      { Icon::user, U"\U0001F464\U0001F64D\U0001F9D1" },
      { Icon::clock, U"\U0000231A\U000023F0\U000025F4\U000025F5\U000025F6\U000025F7\U0001F550\U0001F552" },
      { Icon::power, U"\U000023FB\U000023FC\U00002B58" },
      { Icon::mail, U"\U00002709\U0001F4E7\U0001F4E8\U0001F4E9" },
      { Icon::keyboard, U"\U00002328" },
      { Icon::palette, U"\U0001F3A8" },
      { Icon::lock, U"\U0001F50F\U0001F510\U0001F512" },
      { Icon::key, U"\U0001F511\U0001F5DD" },
      { Icon::monitor, U"\U0001F4BB\U0001F5A5\U0001F5B3" },
      { Icon::sparkle, U"\U00002605\U00002606\U00002726\U00002727\U00002728\U00002729\U00002735\U00002736\U00002737\U00002747\U00002748\U0000274B" },
      { Icon::mic, U"\U0001F399\U0001F3A4" },
      { Icon::mouse, U"\U0001F5B1" },
      { Icon::cloud, U"\U00002601" },
      { Icon::moon, U"\U000025D0\U0000263E\U0001F319\U0001F31A" },
      { Icon::refresh, U"\U000021B6\U000021BA\U000021BB\U0000238C\U000027F3\U00002941\U0001F503\U0001F504" },
      { Icon::puzzle, U"\U0001F9E9" },
      { Icon::copy, U"\U00002398\U000029C9\U0001F4CB" },
      { Icon::eraser, U"\U00002326\U0000232B" },
      { Icon::layers, U"\U000025C6\U000025C7\U000025C8" },
      { Icon::expand, U"\U00002197\U000021F1\U000026F6" },
      { Icon::scissors, U"\U00002701\U00002702\U00002703\U00002704" },
      { Icon::duplicate, U"\U00002389" },};

TEST(FromGlyph, EveryListedCharacterGivesItsIcon) {
  for (const Group& g : kTable) {
    for (const char32_t c : g.glyphs) {
      EXPECT_EQ(from_glyph(utf8(c)), g.icon) << std::hex << static_cast<std::uint32_t>(c);
      // The three added bytes are U+FE0F in UTF-8, the selector that asks for emoji presentation;
      // it must not change the result.
      EXPECT_EQ(from_glyph(utf8(c) + "\xEF\xB8\x8F"), g.icon) << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(FromGlyph, NothingOutsideTheTableMaps) {
  // Every scalar value: exactly the listed 170 characters map, onto 62 icons, none of them one
  // of the icons that no glyph reaches.
  const std::set<std::string_view> unreached { "folder_open", "open", "minus", "home", "error", "rewind",
    "fast_forward", "gauge", "font", "table", "columns", "mountain", "leaf", "droplet", "move", "eyedropper",
    "marquee", "bucket", "brush", "gradient", "wand", "lasso", "polygon", "type", "stamp", "bandage", "pen",
    "select_all", "contract", "paste", "crop", "trim", "mask", "invert", "mirror", "mirror_v", "square",
    "circle", "rounded_square", "star", "hexagon", "line", "flatten", "rotate_cw", "rotate_ccw", "shadow",
    "brightness", "contrast", "color_wheel", "blur", "levels", "curve", "segment", "heart", "upscale",
    "list_prev", "list_next", "eye" };
  // A set drops repeated names, so this catches a name entered twice. Together with the 62 reached
  // icons the 58 names account for all 120 icons.
  ASSERT_EQ(unreached.size(), 58u);
  std::size_t mapped = 0;
  std::set<Icon> reached;
  // The upper bound is inclusive, and char32_t has room to step past it, so the loop ends.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no valid UTF-8 form; the helper would emit
    // malformed bytes for them.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (const auto icon = from_glyph(utf8(c))) {
      ++mapped;
      reached.insert(*icon);
      // Shows which icon was reached unexpectedly, where the totals below would only show that a
      // number is off.
      EXPECT_FALSE(unreached.contains(name(*icon))) << name(*icon);
    }
  }
  // Counts characters, not icons. The table test shows that the listed ones map, so an equal total
  // leaves no room for an unlisted one.
  EXPECT_EQ(mapped, 170u);
  EXPECT_EQ(reached.size(), 62u);
}

TEST(FromGlyph, TrimmingAndSelectors) {
  struct Case {
    const char* text;
    std::optional<Icon> want;
  };
  // The order of the two steps shows in these cases: outer white space goes first, then trailing
  // U+FE0F, however many there are. White space uncovered by removing a selector is not trimmed
  // again, a leading selector is kept, and what remains must be exactly one known character, so a
  // doubled plus gives nothing.
  const Case cases[] = {
    { "\u2702", Icon::scissors },
    { "\u2702\uFE0F", Icon::scissors },
    { "\u2702\uFE0F\uFE0F", Icon::scissors },
    { "  \u2702 ", Icon::scissors },
    { "\t\u3000\u2702\u00A0\n", Icon::scissors },        // Unicode white space, not only ASCII
    { " \u2702\uFE0F ", Icon::scissors },                // trimmed first, then the selector goes
    { "\u2702\uFE0E", std::nullopt },                    // text presentation selector stays
    { "\u2702 \uFE0F", std::nullopt },                   // the space before the selector stays
    { "\uFE0F\u2699", std::nullopt },
    { "\u2699\uFE0F", Icon::settings },
    { "", std::nullopt },
    { "   ", std::nullopt },
    { "\uFE0F", std::nullopt },
    { "\uFE0F\uFE0F", std::nullopt },
    { "+", Icon::plus },
    { "++", std::nullopt },
    { "\U0001F4C1\uFE0F", Icon::folder },
    { "\u21A9", std::nullopt },
    { "\u21AA", std::nullopt },
    { "\u2750", std::nullopt },
    { "\u2713", Icon::check },
    { "\u29C9", Icon::copy },
    { "\u2717", Icon::x },
    { "\u2713\u2713", std::nullopt },
    { "a", std::nullopt },
  };
  for (const Case& c : cases) EXPECT_EQ(from_glyph(c.text), c.want) << c.text;
}

TEST(FromGlyph, InvalidUtf8GivesNoIcon) {
  // The overlong forms matter because a lax decoder would accept them: C0 AB carries the bits of
  // 0x2B, the plus sign, which does have an icon. The entries with a zero byte pass an explicit
  // length, since construction from a plain literal would stop at that byte and test an empty
  // string or a lone plus instead.
  const std::string cases[] = {
    "\xE2\x9C",          // truncated U+2702
    "\x9C\x82",          // continuation bytes only
    "\xC0\xAB",          // overlong '+'
    "\xE0\x80\xAB",      // overlong '+'
    "\xED\xA0\x80",      // surrogate
    "\xF4\x90\x80\x80",  // beyond U+10FFFF
    "\xFF",
    std::string("\0", 1),
    std::string("+\0", 2),
  };
  // Malformed input must give an empty result, neither an exception nor a partial match.
  for (const std::string& s : cases) EXPECT_EQ(from_glyph(s), std::nullopt);
}

}  // namespace
}  // namespace quorvel_icons
