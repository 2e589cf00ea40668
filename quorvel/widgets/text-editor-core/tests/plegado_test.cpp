#include "text_editor_core/plegado.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core;

// Every kind of line break, as lines end in a buffer.
const std::vector<std::string> BREAKS = {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"};

// The lines, each but the last ending in `brk`.
std::vector<std::string> ending_in(std::vector<std::string> lines, const std::string& brk) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) lines[i] += brk;
  return lines;
}

LineAccessor over(const std::vector<std::string>& lines) {
  return [&lines](std::size_t i) -> std::optional<std::string> {
    if (i >= lines.size()) return std::nullopt;
    return lines[i];
  };
}

TEST(Plegado, Sangria) {
  struct Case {
    std::string line;
    std::optional<std::size_t> want;
  };
  std::vector<Case> cases = {
      {"\t  x", 6},
      {"  \tx", 4},
      {"x", 0},
      {"", std::nullopt},
      {"    ", std::nullopt},
      {"\t\tx", 8},
      {"     \tx", 8},
      {"  \xC2\xA0x", 2},  // the no-break space ends the indentation like text
  };
  // A line of blanks, or none, is blank whatever break ends it.
  for (const std::string& brk : BREAKS) {
    cases.push_back({"   " + brk, std::nullopt});
    cases.push_back({brk, std::nullopt});
    cases.push_back({"  x" + brk, 2});
  }
  for (const Case& c : cases) EXPECT_EQ(sangria(c.line), c.want) << ::testing::PrintToString(c.line);
}

TEST(Plegado, RegionFromAHeader) {
  struct Case {
    std::vector<std::string> lines;
    std::size_t header;
    std::optional<Plegable> want;
  };
  std::vector<Case> cases = {
      {{"fn a() {", "    x", "", "    y", "}"}, 0, Plegable{0, 3}},
      {{"a", "", "a"}, 0, std::nullopt},  // same width after a blank line
      {{"a", "  b", "", ""}, 0, Plegable{0, 1}},  // trailing blank lines are not part of it
      {{"a", "  b", "    c", "  d", "e"}, 1, Plegable{1, 2}},
      {{"a", "\tb", "    c"}, 0, Plegable{0, 2}},  // a tab is 4 columns
      {{"a", "  b"}, 5, std::nullopt},
      {{"", "  b"}, 0, std::nullopt},  // a blank line heads nothing
  };
  // A blank line inside the block, of blanks or of nothing, is passed over whatever its break.
  for (const std::string& brk : BREAKS) {
    cases.push_back({ending_in({"fn a() {", "    x", "    ", "    y", "}"}, brk), 0, Plegable{0, 3}});
    cases.push_back({ending_in({"fn a() {", "    x", "", "    y", "}"}, brk), 0, Plegable{0, 3}});
    cases.push_back({ending_in({"  a", "", "  b"}, brk), 0, std::nullopt});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(plegable_desde(c.lines.size(), over(c.lines), c.header), c.want) << ::testing::PrintToString(c.lines);
    EXPECT_EQ(hay_plegable_en(c.lines.size(), over(c.lines), c.header), c.want.has_value());
  }
  // The count bounds the scan even when the accessor has more lines.
  const std::vector<std::string> lines = {"a", "  b", "  c"};
  EXPECT_EQ(plegable_desde(2, over(lines), 0), (Plegable{0, 1}));
  EXPECT_EQ(plegable_desde(1, over(lines), 0), std::nullopt);
  EXPECT_FALSE(hay_plegable_en(1, over(lines), 0));
}

TEST(Plegado, RegionsFromABuffer) {
  const Buffer b = Buffer::from_str("def f():\n    return 1\n\nx = 2\n");
  EXPECT_EQ(plegable_desde(b.len_lines(), lines_of(b), 0), (Plegable{0, 1}));
  EXPECT_FALSE(hay_plegable_en(b.len_lines(), lines_of(b), 3));
}

TEST(Plegado, AllRegions) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<Plegable> want;
  };
  std::vector<Case> cases = {
      {{"a", "  b", "    c", "  d", "e"}, {{0, 3}, {1, 2}}},
      {{}, {}},
      {{"a", "b"}, {}},
      {{"a", "  b", "", "", "c"}, {{0, 1}}},
      {{"a", "  b", "    c", "", "      d"}, {{0, 4}, {1, 4}, {2, 4}}},
      {{"  a", "b", "  c"}, {{1, 2}}},
  };
  for (const std::string& brk : BREAKS)
    cases.push_back({ending_in({"a", "  b", "  ", "", "    c", "d"}, brk), {{0, 4}, {1, 4}}});
  for (const Case& c : cases) EXPECT_EQ(plegables(c.lines), c.want) << ::testing::PrintToString(c.lines);
}

TEST(Plegado, ChainOfBlocks) {
  struct Case {
    std::vector<std::string> lines;
    std::size_t top, max;
    std::vector<std::size_t> want;
  };
  std::vector<Case> cases = {
      {{"fn a() {", "    if x {", "        y", "        z"}, 3, 10, {0, 1}},
      {{"fn a() {", "    if x {", "        y", "        z"}, 3, 2, {1}},  // looks up 2 lines only
      {{"a", "  b", "", "", "    c"}, 2, 10, {0, 1}},  // top blank: the next non-blank decides
      {{"a", "  b", "", "", "    c"}, 2, 2, {}},       // none within `max` lines
      {{"a", "b"}, 1, 10, {}},
      {{"a", "  b"}, 9, 10, {}},
      {{"a", "  b", "  c", "    d", "  e"}, 4, 10, {0}},
  };
  // A blank top and blank lines above it, whatever their break.
  for (const std::string& brk : BREAKS)
    cases.push_back({ending_in({"a", "  b", "  ", "", "    c"}, brk), 2, 10, {0, 1}});
  for (const Case& c : cases)
    EXPECT_EQ(cadena_de_bloques(c.lines.size(), over(c.lines), c.top, c.max), c.want)
        << c.top << "/" << c.max;
}

TEST(Plegado, RegionAtALine) {
  const std::vector<Plegable> regions = {{0, 3}, {1, 2}, {1, 5}};
  EXPECT_EQ(plegable_en(regions, 1), (Plegable{1, 2}));
  EXPECT_EQ(plegable_en(regions, 2), std::nullopt);
  EXPECT_EQ(plegable_en({}, 0), std::nullopt);
}

}  // namespace
