/*
 * Checks the hex codec in both directions: encoding yields lower-case digits, while decoding takes
 * mixed case and refuses malformed text or a buffer of the wrong size.
 */
#include "hex/hex.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xab, 0xff};
  EXPECT_EQ(hex::encode(bytes), "000fabff");
  EXPECT_EQ(hex::decode("000FabFF"), bytes);
  EXPECT_EQ(hex::decode(""), std::vector<std::uint8_t>{});
  for (const char* bad : {"0", "0g", "zz", "0 ", "\xc3\xa9"}) EXPECT_FALSE(hex::decode(bad).has_value()) << bad;
  std::array<std::uint8_t, 2> two{};
  EXPECT_TRUE(hex::decode_into("beef", two));
  EXPECT_EQ(two, (std::array<std::uint8_t, 2>{0xbe, 0xef}));
  EXPECT_FALSE(hex::decode_into("bee", two));
  // Six digits make three bytes, so a two-byte buffer is refused.
  EXPECT_FALSE(hex::decode_into("beefee", two));
}

}  // namespace
