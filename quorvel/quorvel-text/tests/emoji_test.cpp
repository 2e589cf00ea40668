/*
 * Checks emoji handling in three steps: the lookup of a single code point, the search that turns
 * UTF-8 text into merged ranges of emoji clusters, and the push of the generic emoji family over
 * those ranges. Offsets are in bytes, not characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorvel_text/emoji.hpp"

namespace {

using quorvel_text::RangoEmoji;

TEST(PresentacionEmoji, TableEdges) {
  // Neighbouring code points pin the edges of the table: 0x2319 is out, 0x231A and 0x231B are in,
  // 0x231C is out again.
  struct Case {
    char32_t cp;
    bool emoji;
  } cases[] = {
    { 0x0041, false }, { 0x2319, false }, { 0x231A, true },  { 0x231B, true },  { 0x231C, false },
    { 0x23F0, true },  { 0x23F1, false }, { 0x2764, false }, { 0x2B55, true },  { 0x1F004, true },
    { 0x1F1E6, true }, { 0x1F1FF, true }, { 0x1F600, true }, { 0x1F9AF, true }, { 0x1F9B0, false },
    { 0x1F9B3, false }, { 0x1F9B4, true }, { 0x1FAF8, true }, { 0x1FAF9, false }, { 0x10FFFF, false },
    { 0, false },
  };
  for (const Case& k : cases) EXPECT_EQ(quorvel_text::presentacion_emoji(k.cp), k.emoji) << std::hex << static_cast<std::uint32_t>(k.cp);
}

TEST(RangosEmoji, FindsAndMergesEmojiClusters) {
  struct Case {
    const char* name;
    std::string text;
    // Half-open byte ranges. In "a\U0001F600b" the letter takes one byte and the emoji four,
    // giving {1, 5}; the ZWJ sequence is 4 + 3 + 4 = 11 bytes. Three invalid bytes and a space put
    // the last emoji at 4.
    std::vector<RangoEmoji> ranges;
  } cases[] = {
    { "no emoji", "plain text, caf\u00e9", {} },
    { "empty", "", {} },
    { "letter emoji letter", "a\U0001F600b", { { 1, 5 } } },
    { "two in a row merge", "\U0001F600\U0001F601", { { 0, 8 } } },
    { "a space splits", "\U0001F600 \U0001F601", { { 0, 4 }, { 5, 9 } } },
    { "heart is text by default", "\u2764", {} },
    { "heart with emoji selector", "\u2764\uFE0F", { { 0, 6 } } },
    { "text selector wins", "\u231A\uFE0E", {} },
    { "a letter with the emoji selector is still a letter", "A\uFE0F", {} },
    { "a keycap base with the emoji selector is emoji", "1\uFE0F\u20E3", { { 0, 7 } } },
    { "U+1F9B0 is not in the table", "\U0001F9B0", {} },
    { "skin tone modifier stays in the cluster", "x\U0001F44D\U0001F3FD", { { 1, 9 } } },
    { "ZWJ sequence is one cluster", "\U0001F469\u200D\U0001F4BB", { { 0, 11 } } },
    { "flag pair", "\U0001F1EA\U0001F1F8.", { { 0, 8 } } },
    { "invalid bytes are not emoji", "\xF0\x9F\x98 \U0001F600", { { 4, 8 } } },
  };
  for (const Case& k : cases) EXPECT_EQ(quorvel_text::rangos_emoji(k.text), k.ranges) << k.name;
}

TEST(EmpujarFamiliaEmoji, SetsTheEmojiFamilyOverEachRangeOnly) {
  text::RangedStyles none;
  // Text without emoji must leave both the spans and the defaults untouched.
  quorvel_text::empujar_familia_emoji(none, "no emoji here");
  EXPECT_TRUE(none.spans.empty());
  EXPECT_EQ(none.defaults, text::Style {});

  text::RangedStyles styles;
  text::StylePatch mono;
  mono.families = text::parse_family_list("Liberation Mono");
  // "ok " takes 3 bytes, so the first emoji is 3 to 7; " and " adds 5, so the heart with its
  // selector runs from 12 to the end at 18.
  const std::string s = "ok \U0001F600 and \u2764\uFE0F";
  styles.push(mono, 0, s.size());
  quorvel_text::empujar_familia_emoji(styles, s);
  ASSERT_EQ(styles.spans.size(), 3u);
  const text::FamilyList emoji { text::Family { .name = {}, .generic = text::GenericFamily::Emoji } };
  EXPECT_EQ(styles.spans[1].start, 3u);
  EXPECT_EQ(styles.spans[1].end, 7u);
  EXPECT_EQ(styles.spans[2].start, 12u);
  EXPECT_EQ(styles.spans[2].end, s.size());
  // Span 0 is the monospace one pushed first; the emoji spans are appended after it.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(styles.spans[i].patch.families, emoji);
    EXPECT_FALSE(styles.spans[i].patch.size.has_value());  // only the family is set
  }
}

}  // namespace
