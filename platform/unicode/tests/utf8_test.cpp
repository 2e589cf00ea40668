#include "unicode/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Utf8Case {
  std::string in;
  bool valid;
  std::string repaired;
};

TEST(Utf8, ValidationAndRepair) {
  const std::vector<Utf8Case> cases = {
      {"plain", true, "plain"},
      {"\u00e9\u20ac\U0001F600", true, "\u00e9\u20ac\U0001F600"},
      {"a\xC3", false, "a\uFFFD"},
      {"\xC0\xAF", false, "\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82x", false, "\uFFFDx"},              // truncated, one maximal subpart
      {"\xF0\x9F\x98", false, "\uFFFD"},
      {"\x80z", false, "\uFFFDz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(unicode::utf8::is_valid(c.in), c.valid);
    EXPECT_EQ(unicode::utf8::to_valid(c.in), c.repaired);
  }
}

// Decoding any text: each character, or each maximal invalid subpart as U+FFFD, in turn.
TEST(Utf8, DecodeStepsOverCharactersAndInvalidSubparts) {
  struct Step {
    char32_t cp;
    std::size_t len;
    bool valid;
  };
  struct Case {
    std::string in;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"a\u00e9", {{'a', 1, true}, {0xE9, 2, true}}},
      {"\u20ac\U0001F600", {{0x20AC, 3, true}, {0x1F600, 4, true}}},
      {"\xE2\x82x", {{0xFFFD, 2, false}, {'x', 1, true}}},
      {"\xC0\xAF", {{0xFFFD, 1, false}, {0xFFFD, 1, false}}},
      {"\xF0\x9F\x98", {{0xFFFD, 3, false}}},
      {"\xFF", {{0xFFFD, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::size_t at = 0;
    for (const Step& want : c.steps) {
      ASSERT_LT(at, c.in.size());
      const unicode::utf8::Decoded got = unicode::utf8::decode(c.in, at);
      EXPECT_EQ(got.cp, want.cp);
      EXPECT_EQ(got.len, want.len);
      EXPECT_EQ(got.valid, want.valid);
      at += got.len;
    }
    EXPECT_EQ(at, c.in.size());
  }
  std::string out;
  for (char32_t c : {U'a', char32_t(0xE9), char32_t(0x1F600), char32_t(0xD800), char32_t(0x110000)}) {
    unicode::utf8::append(out, c);
  }
  EXPECT_EQ(out, "a\u00e9\U0001F600\uFFFD\uFFFD");
}

// Counting, which reads eight bytes at a time, agrees with a count byte by byte for characters of
// every length at every place around the eight-byte steps, invalid bytes included (a stray
// continuation byte is no character; a lead byte without its continuations is one).
TEST(Utf8, CountingAgreesWithAByteByByteCountAtEveryOffset) {
  using namespace unicode::utf8;
  const auto by_bytes = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !is_continuation(c); }));
  };
  for (const std::string piece : {"\u00e9", "\u20ac", "\U0001F600", "\x80", "\xC3", "\xFF"}) {
    for (std::size_t before = 0; before < 20; ++before) {
      const std::string text = std::string(before, 'a') + piece + std::string(before % 7, 'b') + piece;
      for (std::size_t n = 0; n <= text.size(); ++n)
        EXPECT_EQ(count_chars(std::string_view(text).substr(0, n)), by_bytes(std::string_view(text).substr(0, n)))
            << before << " " << n;
    }
  }
}

// Character positions in text with characters of every length: counting, finding a character's
// byte, telling boundaries and stepping back to one.
TEST(Utf8, CharacterPositions) {
  using namespace unicode::utf8;
  const std::string text = "a\u00e9\u20ac\U0001F600z";  // bytes 0, 1, 3, 6, 10; 11 in all
  const std::vector<std::size_t> starts = {0, 1, 3, 6, 10, 11};
  EXPECT_EQ(count_chars(text), 5u);
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(byte_of_char(text, i), starts[i]) << i;
  EXPECT_EQ(byte_of_char(text, 99), text.size());
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size() + 1; ++at) {
    const bool is_start = std::find(starts.begin(), starts.end(), at) != starts.end();
    if (is_start) start = at;
    EXPECT_EQ(is_boundary(text, at), is_start) << at;
    EXPECT_EQ(char_start(text, at), std::min(start, text.size())) << at;
  }
  EXPECT_TRUE(is_boundary("", 0));
  EXPECT_EQ(char_start("", 0), 0u);
  // A stray continuation byte at the start is no boundary; stepping back stops at the text's start.
  EXPECT_FALSE(is_boundary("\x80" "a", 0));
  EXPECT_EQ(char_start("\x80\x80" "a", 1), 0u);
}

}  // namespace
