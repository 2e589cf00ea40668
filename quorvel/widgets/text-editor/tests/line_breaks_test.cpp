#include "line_breaks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using quorvel_widget_text_editor::line_breaks::any_besides_lf;

using quorvel_widget_text_editor::line_breaks::OtherBreak;

// Byte by byte from the start, the plain way the block scan must agree with.
std::vector<OtherBreak> breaks_byte_by_byte(std::string_view text) {
  std::vector<OtherBreak> out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (const std::size_t n = quorvel_widget_text_editor::line_breaks::break_besides_lf_at(text, i)) out.push_back({i, n});
  return out;
}

TEST(LineBreaks, WhichBreaksCount) {
  struct Case {
    std::string text;
    bool other_break;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"a\nb\n", false},
      {"a\r\nb\r\n", false},
      {"a\rb", true},
      {"ends in a lone CR\r", true},
      {"a\vb", true},
      {"a\fb", true},
      {"next line \xC2\x85", true},
      {"no-break space \xC2\xA0 is no break", false},
      {"line separator \xE2\x80\xA8", true},
      {"paragraph separator \xE2\x80\xA9", true},
      {"euro \xE2\x82\xAC and en dash \xE2\x80\x93 are no breaks", false},
      {"cut short \xE2\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(any_besides_lf(c.text), c.other_break) << c.text;
}

// A break that starts in one block of the scan and ends in the next, at every place around the
// first block boundaries.
TEST(LineBreaks, BreaksAcrossTheScansBlocks) {
  for (const std::string brk : {"\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    for (std::size_t at = 56; at < 136; ++at) {
      const std::string text = std::string(at, 'a') + brk + std::string(3, 'b');
      EXPECT_TRUE(any_besides_lf(text)) << at;
      EXPECT_FALSE(any_besides_lf(std::string(at, 'a') + "\r\n" + std::string(70, 'b'))) << at;
    }
  }
}

// Random texts of breaks, near-breaks and plain bytes: the block scan finds the breaks a scan
// byte by byte finds, CR LF pairs cut by a block's end included.
TEST(LineBreaks, BlockScanAgreesWithAByteByByteScan) {
  const std::vector<std::string> pieces = {"a", "bcdefgh", "\n", "\r\n", "\r", "\v", "\f", "\xC2\x85",
                                           "\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x82\xAC",
                                           "\xC3\xA9", std::string(70, 'x')};
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    std::mt19937_64 rng(seed);
    std::string text;
    const std::size_t count = rng() % 40;
    for (std::size_t i = 0; i < count; ++i) {
      // Breaks are rare, so that many texts have none.
      const std::size_t k = rng() % 8 == 0 ? rng() % pieces.size() : (rng() % 2 == 0 ? 0 : 13);
      text += pieces[k];
    }
    const std::vector<OtherBreak> want = breaks_byte_by_byte(text);
    ASSERT_EQ(any_besides_lf(text), !want.empty()) << "seed " << seed;
    ASSERT_EQ(quorvel_widget_text_editor::line_breaks::breaks_besides_lf(text), want) << "seed " << seed;
  }
}

}  // namespace
