/*
 * Checks that a byte offset is moved back to the start of the cluster it falls in, and stays put
 * when it is already on a boundary.
 */
#include "text/clusters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Clusters, BoundaryAtOrBeforeNeverCutsACluster) {
  const std::string accented = "ae\u0301";                         // a, e + combining acute: bytes 0, 1..4
  // Three emoji of 4 bytes and two joiners of 3: offset 14 begins the last emoji, yet the boundary
  // is still 0.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji of 18 bytes
  const std::string flag = "\U0001F1EA\U0001F1F8";                 // two regional indicators
  // Each jamo takes 3 bytes, so offset 6 lies between two whole characters and still inside the
  // cluster.
  const std::string syllable = "\u1100\u1161\u11A8";               // a Hangul syllable of three jamo
  struct Case {
    const char* name;
    std::string text;
    // May lie past the end of the text; the expected boundary is then the text's length.
    std::size_t at;
    std::size_t boundary;
  };
  const std::vector<Case> cases = {
    { "plain letters", "abc", 2, 2 },
    { "the start", accented, 0, 0 },
    { "a letter that takes a mark", accented, 1, 1 },
    { "between a letter and its mark", accented, 2, 1 },
    { "inside the mark's bytes", accented, 3, 1 },
    { "the end", accented, 4, 4 },
    { "past the end", accented, 9, 4 },
    { "inside a joined emoji", family, 7, 0 },
    { "before an emoji's last part", family, 14, 0 },
    { "after a joined emoji", family + "x", 18, 18 },
    { "between the halves of a flag", flag, 4, 0 },
    { "inside a syllable", syllable, 6, 0 },
    { "between carriage return and line feed", "a\r\nb", 2, 1 },
    { "inside a precomposed letter", "a\u00e9", 2, 1 },
    { "after an ill-formed byte", "a\x80" "b", 2, 2 },
    { "on stray continuation bytes", "a\x80\x80" "b", 2, 0 },
    { "an empty text", "", 0, 0 },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::cluster_boundary_at_or_before(c.text, c.at), c.boundary) << c.name;
  }
}

}  // namespace
