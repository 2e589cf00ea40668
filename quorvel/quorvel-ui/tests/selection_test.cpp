#include "quorvel_ui/selection.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A selected range gives its text only when it starts and ends between whole characters.
TEST(Selection, RangesCutNoCharacter) {
  const std::string text = "a\u00e9\U0001F600";  // characters at bytes 0, 1, 3; 7 in all
  struct Case {
    std::size_t start;
    std::size_t end;
    std::optional<std::string> got;
  };
  const std::vector<Case> cases = {
      {0, 1, "a"},          {1, 3, "\u00e9"}, {3, 7, "\U0001F600"}, {0, 7, text}, {7, 7, ""},
      {1, 2, std::nullopt}, {3, 5, std::nullopt}, {2, 7, std::nullopt}, {0, 8, std::nullopt},
      {3, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    EXPECT_EQ(quorvel_ui::text_of_range(text, text::ByteRange { c.start, c.end }), c.got);
  }
}

}  // namespace
