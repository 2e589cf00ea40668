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

// A kept selection is clamped to a text that changed under it: an end past the text to its
// end, an end inside a character or a cluster back to the cluster's start, so that what is
// copied never cuts an accent off its letter.
TEST(Selection, ClampingStopsAtClusterBoundaries) {
  const std::string accented = "abcde\u0301";  // the accent's two bytes are 5 and 6
  struct Case {
    const char* name;
    std::string text;
    std::size_t anchor;
    std::size_t focus;
    std::size_t anchor_after;
    std::size_t focus_after;
  };
  const std::vector<Case> cases = {
      {"inside the text", accented, 1, 4, 1, 4},
      {"past the end", "ab", 0, 6, 0, 2},
      {"between a letter and its accent", accented, 0, 5, 0, 4},
      {"inside the accent's bytes", accented, 0, 6, 0, 4},
      {"a reversed selection", accented, 6, 1, 4, 1},
      {"both ends in one cluster", accented, 5, 6, 4, 4},
      {"inside a character", "a\u00e9", 2, 0, 1, 0},
      {"inside a joined emoji", "\U0001F468\u200D\U0001F469x", 0, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::Selection range { {c.anchor, text::Affinity::Downstream}, {c.focus, text::Affinity::Downstream} };
    const bool moved = quorvel_ui::clamp_to_text(range, c.text);
    EXPECT_EQ(range.anchor.index, c.anchor_after);
    EXPECT_EQ(range.focus.index, c.focus_after);
    EXPECT_EQ(moved, c.anchor != c.anchor_after || c.focus != c.focus_after);
    EXPECT_TRUE(quorvel_ui::text_of_range(c.text, range.byte_range()).has_value());
  }
}

}  // namespace
