#include "unicode/line_break.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(LineBreak, TheSetAndNothingNearIt) {
  for (char32_t c : {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029})
    EXPECT_TRUE(unicode::is_line_break(c)) << std::hex << unsigned(c);
  // White space that ends no line, and the neighbours of the set.
  for (char32_t c : {0x09, 0x0E, 0x20, 0x84, 0x86, 0xA0, 0x2027, 0x202A, 0x202F, 0x3000})
    EXPECT_FALSE(unicode::is_line_break(c)) << std::hex << unsigned(c);
}

TEST(LineBreak, OneFinalBreakGoes) {
  struct Case {
    std::string_view text, body;
  };
  const Case cases[] = {
      {"", ""},           {"ab", "ab"},           {"ab\n", "ab"},         {"ab\r\n", "ab"},
      {"ab\r", "ab"},     {"ab\v", "ab"},         {"ab\f", "ab"},         {"ab\xC2\x85", "ab"},
      {"ab\xE2\x80\xA8", "ab"}, {"ab\xE2\x80\xA9", "ab"},
      {"ab\n\n", "ab\n"},  // one break only
      {"ab\r\r\n", "ab\r"},
      {"a\xE2\x80\xAF", "a\xE2\x80\xAF"},  // U+202F is no break
  };
  for (const Case& c : cases) EXPECT_EQ(unicode::without_final_break(c.text), c.body);
}

}  // namespace
