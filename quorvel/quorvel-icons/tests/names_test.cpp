/*
 * Pins the name and numeric position of every icon, so that inserting, reordering or renaming one
 * shows up as a failure. The expected names are one space-separated string, read word by word in
 * step with the icon index.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "quorvel_icons/icon.hpp"

namespace quorvel_icons {
namespace {

// The fixed names in variant order.
constexpr const char* kExpected =
    "file folder folder_open save open plus minus x check edit trash chevron_up chevron_down chevron_left "
    "chevron_right home search info warning error bell settings more play pause stop skip_back skip_forward "
    "rewind fast_forward volume volume_mute repeat shuffle record equalizer camera gauge image music film "
    "archive code file_text link font grid rows table columns globe mountain leaf user droplet clock power "
    "mail keyboard palette lock key monitor sparkle mic mouse cloud moon refresh puzzle copy move eyedropper "
    "marquee bucket brush eraser gradient wand lasso polygon type stamp bandage pen layers select_all expand "
    "contract scissors paste duplicate crop trim mask invert mirror mirror_v square circle rounded_square star "
    "hexagon line flatten rotate_cw rotate_ccw shadow brightness contrast color_wheel blur levels curve "
    "segment heart upscale list_prev list_next eye";

TEST(IconNames, EveryVariantHasItsFixedNameInOrder) {
  std::istringstream words { kExpected };
  std::string word;
  std::size_t i = 0;
  std::set<std::string_view> seen;
  while (words >> word) {
    // More words than icons would push the index out of range, so the test stops here.
    ASSERT_LT(i, kIconCount);
    const std::string_view got = name(static_cast<Icon>(i));
    EXPECT_EQ(got, word) << "variant " << i;
    // insert reports false when the name was already there, which exposes two icons sharing a
    // name.
    EXPECT_TRUE(seen.insert(got).second) << got;
    for (const char c : got) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << got;
    ++i;
  }
  // Catches the opposite case, where the words run out before the icons do.
  EXPECT_EQ(i, kIconCount);
}

TEST(IconNames, AnchorsAndOutOfRange) {
  EXPECT_EQ(name(Icon::file), "file");
  EXPECT_EQ(static_cast<int>(Icon::record), 34);
  EXPECT_EQ(static_cast<int>(Icon::circle), 99);
  EXPECT_EQ(name(Icon::eye), "eye");
  EXPECT_EQ(static_cast<int>(Icon::eye), 119);
  // 120 is the first value after eye; values outside the set give an empty name and an empty path.
  EXPECT_EQ(name(static_cast<Icon>(120)), "");
  EXPECT_EQ(name(static_cast<Icon>(255)), "");
  EXPECT_TRUE(path(static_cast<Icon>(200)).empty());
}

}  // namespace
}  // namespace quorvel_icons
