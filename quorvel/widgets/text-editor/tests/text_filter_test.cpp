/*
 * Checks three text filters with a table and with malformed bytes: detecting controls, turning
 * line breaks into spaces, and dropping controls. U+2028 and U+2029 count as breaks but not
 * controls; a tab is a control but not a break.
 */
#include "text_editor/text_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor;

// Breaks and controls beside characters of every length; the characters around them stay whole.
TEST(TextFilter, BreaksAndControlsBesideMultiByteCharacters) {
  struct Case {
    std::string in;
    bool control;
    std::string spaced;
    std::string clean;
  };
  // Breaks are replaced one character at a time, so "\r\n" becomes two spaces.
  const std::vector<Case> cases = {
      {"plain", false, "plain", "plain"},
      {"\u00e9\n\u20ac", true, "\u00e9 \u20ac", "\u00e9\u20ac"},
      {"\U0001F600\r\n\U0001F600", true, "\U0001F600  \U0001F600", "\U0001F600\U0001F600"},
      {"a\u2028b\u2029", false, "a b ", "a\u2028b\u2029"},
      {"\u00e9\u0085\u00e9", true, "\u00e9 \u00e9", "\u00e9\u00e9"},
      {"\u00a0\u009f\u00a0", true, "\u00a0\u009f\u00a0", "\u00a0\u00a0"},
      {"x\x7fy\tz", true, "x\x7fy\tz", "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(filter::has_control(c.in), c.control);
    EXPECT_EQ(filter::breaks_to_spaces(c.in), c.spaced);
    EXPECT_EQ(filter::without_controls(c.in), c.clean);
  }
}

// Bytes that are no UTF-8 never swallow the characters after them.
TEST(TextFilter, InvalidBytesKeepTheirNeighbours) {
  EXPECT_EQ(filter::breaks_to_spaces("\xE2\n\xF0\x9F\n"), "\xE2 \xF0\x9F ");
  // The literal is split because a hex escape takes every hex digit after it, "ab" included.
  EXPECT_EQ(filter::without_controls("\xE2\x82\x01" "ab"), "\xE2\x82" "ab");
  EXPECT_TRUE(filter::has_control("\xF0\x01"));
}

}  // namespace
