/*
 * Checks the White_Space test for single code points and the trimming of UTF-8 texts: first code
 * points in and beside the set, then a table of strings, then where the returned view points. Each
 * table row holds one input with the expected result of the three trims, and is_blank is judged
 * from the same row. Inputs are spelled as raw bytes where needed, so malformed sequences can
 * stand beside real characters.
 */
#include "unicode/white_space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(WhiteSpace, PropertyCoversTheWholeSetAndNothingNearIt) {
  // Ranges are sampled at their ends, with neighbours in the second list: 0x200A must pass and
  // 0x200B must fail, so an upper bound moved by one shows up.
  const char32_t in_set[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,   0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : in_set) EXPECT_TRUE(unicode::is_white_space(c)) << std::hex << unsigned(c);
  // Neighbours and look-alikes that are not White_Space (zero-width space, BOM, NUL...).
  const char32_t not_in_set[] = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1,
                                 0x180E, 0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0x3001, 0xFEFF};
  for (char32_t c : not_in_set) EXPECT_FALSE(unicode::is_white_space(c)) << std::hex << unsigned(c);
}

TEST(WhiteSpace, TrimsBothEnds) {
  struct Case {
    std::string_view input, trimmed, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"natural", "natural", "natural", "natural"},
      {"  natural\n\t", "natural", "natural\n\t", "  natural"},
      {"\xC2\xA0natural\xC2\xA0", "natural", "natural\xC2\xA0", "\xC2\xA0natural"},  // U+00A0
      {"\xC2\x85x\xC2\x85", "x", "x\xC2\x85", "\xC2\x85x"},                          // U+0085
      {"\xE2\x80\x80\xE2\x80\x8Ax\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xE2\x80\x80\xE2\x80\x8Ax"},
      {"\xE1\x9A\x80x\xE2\x80\xAF\xE2\x81\x9F", "x", "x\xE2\x80\xAF\xE2\x81\x9F", "\xE1\x9A\x80x"},
      {" \xE2\x80\xA8\xE2\x80\xA9 ", "", "", ""},
      {"a b", "a b", "a b", "a b"},                       // inner spaces stay
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},                      // U+200B is not White_Space
      {"\xC2", "\xC2", "\xC2", "\xC2"},                   // truncated sequence left alone
      {" \xA0 ", "\xA0", "\xA0 ", " \xA0"},               // stray continuation byte left alone
      {"\xC1\xA0x", "\xC1\xA0x", "\xC1\xA0x", "\xC1\xA0x"},  // overlong encoding is not U+0060
      {"\xE0\x80\xA0x", "\xE0\x80\xA0x", "\xE0\x80\xA0x", "\xE0\x80\xA0x"},  // overlong space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode::trim(c.input), c.trimmed) << c.input;
    EXPECT_EQ(unicode::trim_start(c.input), c.start) << c.input;
    EXPECT_EQ(unicode::trim_end(c.input), c.end) << c.input;
    // A text is blank exactly when trimming leaves nothing, so the expected answer comes from the
    // trimmed column.
    EXPECT_EQ(unicode::is_blank(c.input), c.trimmed.empty()) << c.input;
  }
}

TEST(WhiteSpace, TrimReturnsAViewIntoTheArgument) {
  const std::string text = " \xC2\xA0word\xE3\x80\x80 ";
  const std::string_view view = unicode::trim(text);
  EXPECT_EQ(view, "word");
  // The view must start inside text itself, past one space and the two bytes of U+00A0, which
  // makes 3.
  EXPECT_EQ(view.data(), text.data() + 3);
}

}  // namespace
