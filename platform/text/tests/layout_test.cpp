#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "fixture.hpp"
#include "text/layout.hpp"

namespace {

using text::Alignment;
using text_test::Fonts;
using text_test::line_texts;

float width_of(Fonts& f, std::string_view s) { return f.lay(s).width; }

TEST(LineBreaking, BreaksAtOpportunitiesWithinTheWidth) {
  Fonts f;
  const std::string_view s = "hello world again";
  const float whole = width_of(f, s);
  const float two_words = width_of(f, "hello world");
  struct Case {
    std::optional<float> max_width;
    std::vector<std::string> lines;
  } cases[] = {
    { std::nullopt, { "hello world again" } },
    { whole, { "hello world again" } },                       // exactly its own width fits
    { whole + 10, { "hello world again" } },
    { two_words + 1, { "hello world ", "again" } },          // forces two lines
    { width_of(f, "hello") + 1, { "hello ", "world ", "again" } },
    { 1.0f, { "hello ", "world ", "again" } },               // words wider than the width stay whole
  };
  for (const Case& k : cases) {
    const text::Layout l = f.lay(s, k.max_width);
    EXPECT_EQ(line_texts(l, s), k.lines) << (k.max_width ? *k.max_width : -1);
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
      EXPECT_FLOAT_EQ(l.lines[i].top, i == 0 ? 0 : l.lines[i - 1].top + l.lines[i - 1].height);
    }
  }
}

TEST(LineBreaking, HardBreaksAndEmptyLines) {
  Fonts f;
  struct Case {
    std::string_view text;
    std::optional<float> max_width;
    std::vector<std::string> lines;
  } cases[] = {
    { "ab\ncd", std::nullopt, { "ab\n", "cd" } },
    { "ab\ncd", 1000.0f, { "ab\n", "cd" } },
    { "ab\r\ncd", std::nullopt, { "ab\r\n", "cd" } },
    { "ab\n", std::nullopt, { "ab\n", "" } },
    { "a\n\nb", std::nullopt, { "a\n", "\n", "b" } },
    { "", std::nullopt, { "" } },
    { "no max width never wraps even when long", std::nullopt, { "no max width never wraps even when long" } },
  };
  for (const Case& k : cases) {
    const text::Layout l = f.lay(k.text, k.max_width);
    EXPECT_EQ(line_texts(l, k.text), k.lines) << k.text;
    for (const auto& line : l.lines) EXPECT_GT(line.height, 0) << k.text;
  }
}

TEST(LineBreaking, BreakAnywhereCutsAWordTooWide) {
  Fonts f;
  const std::string_view word = "incomprehensibilities";
  text::RangedStyles anywhere;
  anywhere.defaults.overflow_wrap = text::OverflowWrap::Anywhere;
  const float max = 40;
  const text::Layout normal = f.lay(word, max);
  ASSERT_EQ(normal.lines.size(), 1u);
  EXPECT_GT(normal.lines[0].advance, max);
  const text::Layout cut = f.lay(word, max, Alignment::Start, anywhere);
  ASSERT_GT(cut.lines.size(), 2u);
  std::string joined;
  for (const auto& line : cut.lines) {
    EXPECT_LE(line.advance, max);
    joined += word.substr(line.text_start, line.text_end - line.text_start);
  }
  EXPECT_EQ(joined, word);
  EXPECT_EQ(cut.lines[0].break_reason, text::BreakReason::Emergency);
}

TEST(Widths, TrailingWhiteSpaceCountsOnlyInTheFullWidth) {
  Fonts f;
  const float word = width_of(f, "hello");
  const text::Layout l = f.lay("hello   ");
  EXPECT_FLOAT_EQ(l.width, word);
  EXPECT_GT(l.full_width, word + 5);
  EXPECT_FLOAT_EQ(l.lines[0].advance, word);
  EXPECT_FLOAT_EQ(l.lines[0].full_advance, l.full_width);
  // A wrapped line's trailing space is not counted either.
  const text::Layout wrapped = f.lay("hello world", word + 2);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_FLOAT_EQ(wrapped.lines[0].advance, word);
  EXPECT_GT(wrapped.lines[0].full_advance, word);
}

TEST(Alignment, PlacesLinesWithinTheContainer) {
  Fonts f;
  const float w = width_of(f, "hi");
  struct Case {
    Alignment alignment;
    float offset;
  } cases[] = {
    { Alignment::Start, 0 },
    { Alignment::Middle, (200 - w) / 2 },
    { Alignment::End, 200 - w },
    { Alignment::Justified, 0 },  // a last line is not justified
  };
  for (const Case& k : cases) {
    const text::Layout l = f.lay("hi", 200.0f, k.alignment);
    ASSERT_EQ(l.lines[0].runs.size(), 1u);
    EXPECT_NEAR(l.lines[0].runs[0].offset, k.offset, 1e-3) << static_cast<int>(k.alignment);
    EXPECT_NEAR(l.lines[0].runs[0].clusters[0].x, k.offset, 1e-3);
  }
  // Without a maximum width the container is the widest line.
  const text::Layout two = f.lay("a\nwide line", std::nullopt, Alignment::End);
  EXPECT_NEAR(two.lines[0].runs[0].offset + two.lines[0].advance, two.width, 1e-3);
  // An overflowing line is not aligned.
  const text::Layout over = f.lay("overflowing", 10.0f, Alignment::End);
  EXPECT_FLOAT_EQ(over.lines[0].runs[0].offset, 0);
}

TEST(Alignment, JustifiedLinesFillTheWidthExceptTheLast) {
  Fonts f;
  const std::string_view s = "one two three four five six seven";
  const float max = 120;
  const text::Layout l = f.lay(s, max, Alignment::Justified);
  ASSERT_GE(l.lines.size(), 2u);
  for (std::size_t i = 0; i + 1 < l.lines.size(); ++i) {
    const text::Line& line = l.lines[i];
    EXPECT_NEAR(line.advance, max, 1e-2) << i;
    const text::Cluster& last = line.runs.back().clusters.back();
    // The last visible cluster ends at the container's edge (trailing space after it).
    float right = 0;
    for (const auto& c : line.runs.back().clusters) {
      if (!c.whitespace) right = c.x + c.advance;
    }
    EXPECT_NEAR(right, max, 1e-2) << i;
    (void)last;
  }
  const text::Line& final_line = l.lines.back();
  EXPECT_LT(final_line.advance, max);
  EXPECT_FLOAT_EQ(final_line.runs[0].offset, 0);
}

const text::Run& run_covering(const text::Layout& l, std::size_t byte) {
  for (const auto& line : l.lines) {
    for (const auto& run : line.runs) {
      if (run.text_start <= byte && byte < run.text_end) return run;
    }
  }
  static const text::Run none;
  ADD_FAILURE() << "no run covers byte " << byte;
  return none;
}

TEST(Fallback, CharactersInterLacksComeFromDejaVuSans) {
  Fonts f;
  const std::string_view s = "a\u2603b";  // snowman
  const text::Layout l = f.lay(s);
  EXPECT_EQ(run_covering(l, 0).font.data, f.inter);
  const text::Run& snow = run_covering(l, 1);
  EXPECT_EQ(snow.font.data, f.dejavu);
  ASSERT_EQ(snow.glyphs.size(), 1u);
  EXPECT_NE(snow.glyphs[0].id, 0u);
  EXPECT_EQ(run_covering(l, 4).font.data, f.inter);  // back to the first choice
  EXPECT_EQ(l.lines[0].runs.size(), 3u);
}

TEST(Fallback, AScriptsOwnListComesBeforeCommon) {
  Fonts f;
  const std::string_view s = "a\u05D0";  // Hebrew alef: not in Inter
  EXPECT_EQ(run_covering(f.lay(s), 1).font.data, f.dejavu);  // from the Common list
  f.collection.set_fallback_families("Hebr", { "Liberation Mono" });
  EXPECT_EQ(run_covering(f.lay(s), 1).font.data, f.mono);
  // A generic family list can be changed too.
  f.collection.set_generic_families(text::GenericFamily::SansSerif, { "DejaVu Sans" });
  EXPECT_EQ(run_covering(f.lay(s), 0).font.data, f.dejavu);
}

TEST(Fallback, EmojiClusterTakesTheEmojiFamily) {
  Fonts f;
  if (!f.emoji) GTEST_SKIP() << "no colour emoji font installed";
  const std::string_view s = "hi \U0001F469\u200D\U0001F4BB!";  // a ZWJ sequence is one cluster
  text::RangedStyles styles;
  text::StylePatch emoji;
  emoji.families = text::parse_family_list("emoji");
  styles.push(emoji, 3, 14);
  const text::Layout l = f.lay(s, std::nullopt, Alignment::Start, styles);
  const text::Run& run = run_covering(l, 3);
  EXPECT_EQ(run.font.data, f.emoji);
  EXPECT_EQ(run.text_start, 3u);
  EXPECT_EQ(run.text_end, 14u);
  ASSERT_EQ(run.clusters.size(), 1u);
  EXPECT_EQ(run_covering(l, 0).font.data, f.inter);
}

TEST(Bidi, RightToLeftTextIsOrderedVisually) {
  Fonts f;
  const std::string_view s = "abc \u05D0\u05D1\u05D2 def";  // Hebrew alef bet gimel
  const text::Layout l = f.lay(s);
  EXPECT_EQ(l.direction, text::Direction::LeftToRight);
  ASSERT_EQ(l.lines.size(), 1u);
  const auto& runs = l.lines[0].runs;
  ASSERT_GE(runs.size(), 3u);
  float x = -1;
  std::vector<std::size_t> starts;
  for (const auto& run : runs) {
    EXPECT_GT(run.offset, x);
    x = run.offset;
    for (const auto& c : run.clusters) starts.push_back(c.start);
  }
  // Visually: "abc ", then gimel, bet, alef, then " def".
  const std::vector<std::size_t> expected { 0, 1, 2, 3, 8, 6, 4, 10, 11, 12, 13 };
  EXPECT_EQ(starts, expected);
  const text::Run& hebrew = run_covering(l, 4);
  EXPECT_EQ(hebrew.bidi_level, 1);
  EXPECT_TRUE(hebrew.clusters[0].rtl);

  // A paragraph that starts right-to-left starts at the right.
  const text::Layout rtl = f.lay("\u05D0\u05D1 ab", 300.0f);
  EXPECT_EQ(rtl.direction, text::Direction::RightToLeft);
  float right = 0;
  for (const auto& run : rtl.lines[0].runs) right = std::max(right, run.offset + run.advance);
  EXPECT_NEAR(right, 300, 1e-2);
}

TEST(Shaping, FeaturesReachHarfBuzz) {
  Fonts f;
  text::RangedStyles plain;
  text::RangedStyles slashed;
  slashed.defaults.features = text::parse_features("'zero' 1");
  const text::Layout a = f.lay("0", std::nullopt, Alignment::Start, plain);
  const text::Layout b = f.lay("0", std::nullopt, Alignment::Start, slashed);
  ASSERT_EQ(a.lines[0].runs[0].glyphs.size(), 1u);
  ASSERT_EQ(b.lines[0].runs[0].glyphs.size(), 1u);
  EXPECT_NE(a.lines[0].runs[0].glyphs[0].id, b.lines[0].runs[0].glyphs[0].id);
  // And a feature over a range changes only that range.
  text::RangedStyles ranged;
  text::StylePatch zero;
  zero.features = text::parse_features("zero");
  ranged.push(zero, 1, 2);
  const text::Layout c = f.lay("00", std::nullopt, Alignment::Start, ranged);
  ASSERT_EQ(c.lines[0].runs.size(), 2u);
  EXPECT_EQ(c.lines[0].runs[0].glyphs[0].id, a.lines[0].runs[0].glyphs[0].id);
  EXPECT_EQ(c.lines[0].runs[1].glyphs[0].id, b.lines[0].runs[0].glyphs[0].id);
}

TEST(Styles, RangesSplitRunsAndCarryTheirProperties) {
  Fonts f;
  const std::string_view s = "plain big plain";
  text::RangedStyles styles;
  styles.defaults.underline = true;
  text::StylePatch big;
  big.size = 32;
  big.brush = text::Brush { 1, 0, 0, 1 };
  big.families = text::parse_family_list("Liberation Mono");
  styles.push(big, 6, 9);
  styles.push(text::StylePatch {}, 9, 3);   // reversed: ignored
  styles.push(text::StylePatch {}, 2, 99);  // past the end: ignored
  const text::Layout l = f.lay(s, std::nullopt, Alignment::Start, styles);
  ASSERT_EQ(l.lines[0].runs.size(), 3u);
  const text::Run& mid = l.lines[0].runs[1];
  EXPECT_EQ(mid.text_start, 6u);
  EXPECT_EQ(mid.text_end, 9u);
  EXPECT_FLOAT_EQ(mid.font_size, 32);
  EXPECT_EQ(mid.font.data, f.mono);
  EXPECT_EQ(l.styles[mid.style].brush, (text::Brush { 1, 0, 0, 1 }));
  EXPECT_TRUE(l.styles[mid.style].underline);
  EXPECT_LT(mid.decorations.underline_offset, 0);  // below the baseline
  EXPECT_GT(mid.decorations.underline_thickness, 0);
  EXPECT_GT(mid.decorations.strikethrough_offset, 0);
  EXPECT_EQ(l.lines[0].runs[0].font.data, f.inter);
  // The tallest run sets the line box.
  EXPECT_GE(l.lines[0].height, std::floor(32 * 1.2f));
}

TEST(Styles, LetterAndWordSpacingWidenTheText) {
  Fonts f;
  const float base = width_of(f, "a b");
  text::RangedStyles letters;
  letters.defaults.letter_spacing = 2;
  text::RangedStyles words;
  words.defaults.word_spacing = 5;
  EXPECT_NEAR(f.lay("a b", std::nullopt, Alignment::Start, letters).width, base + 3 * 2, 1e-3);
  EXPECT_NEAR(f.lay("a b", std::nullopt, Alignment::Start, words).width, base + 5, 1e-3);
}

TEST(Glyphs, PositionsAdvanceAlongTheRun) {
  Fonts f;
  const text::Layout l = f.lay("Hello");
  const text::Run& run = l.lines[0].runs[0];
  ASSERT_EQ(run.glyphs.size(), 5u);
  float x = 0;
  for (const auto& g : run.glyphs) {
    EXPECT_NEAR(g.x, x, 1e-3);
    EXPECT_NE(g.id, 0u);
    x += g.advance;
  }
  EXPECT_NEAR(run.advance, x, 1e-3);
  EXPECT_FLOAT_EQ(run.font_size, 16);
  EXPECT_TRUE(run.coords.empty());  // a static face has no variation coordinates
  EXPECT_EQ(l.lines[0].baseline, std::round(l.lines[0].baseline));
  EXPECT_GT(l.lines[0].baseline, 0);
  EXPECT_FLOAT_EQ(l.height, l.lines[0].height);
}

// Each cluster names the glyphs that show it, and together they are the run's glyphs in
// order: a ligature is one glyph of several characters, a base with its marks several glyphs
// of one cluster, a line break none.
TEST(Glyphs, ClustersNameTheGlyphsThatShowThem) {
  Fonts f;
  struct Case {
    std::string_view text;
    std::size_t cluster_start;  // the cluster the case is about
    std::size_t cluster_end;
    std::uint32_t glyphs;       // how many glyphs show it
  } cases[] = {
    { "q\u0301x", 0, 3, 2 },                  // a base and a mark no font composes
    { "a\u0323\u0302b", 0, 5, 1 },           // a base and marks the font has composed
    { "x\u0323\u0302b", 0, 5, 3 },           // a base and two marks of its own
    { "\u0644\u0627 \u0628", 0, 4, 1 },     // lam and alef joined into one glyph
    { "ab\ncd", 2, 3, 0 },                    // a line break shows nothing
    { "a\tb", 1, 2, 0 },                      // nor does a tab, which no font has a glyph for
    { "\u05E9\u05B8\u05DC", 0, 4, 2 },      // a Hebrew letter with its point
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const text::Layout l = f.lay(k.text);
    bool found = false;
    for (const text::Line& line : l.lines) {
      for (const text::Run& run : line.runs) {
        std::uint32_t next = 0;
        for (const text::Cluster& c : run.clusters) {
          EXPECT_EQ(c.glyph_begin, next) << "bytes " << c.start << ".." << c.end;
          EXPECT_GE(c.glyph_end, c.glyph_begin);
          next = c.glyph_end;
          if (c.start == k.cluster_start && c.end == k.cluster_end) {
            found = true;
            EXPECT_EQ(c.glyph_end - c.glyph_begin, k.glyphs);
          }
        }
        EXPECT_EQ(next, run.glyphs.size());
      }
    }
    EXPECT_TRUE(found);
  }
  // The tab still takes its room.
  EXPECT_GT(f.lay("a\tb").width, f.lay("ab").width + 4);
}

TEST(Robustness, InvalidUtf8AndControlsDoNotBreakTheLayout) {
  Fonts f;
  const std::string bad = std::string("ab\xFF\xC3") + "cd\x01\t";
  const text::Layout l = f.lay(bad, 30.0f);
  ASSERT_FALSE(l.lines.empty());
  EXPECT_EQ(l.lines.front().text_start, 0u);
  EXPECT_EQ(l.lines.back().text_end, bad.size());
  // Sizes and spacings that are no number, negative or huge lay out without harm.
  for (float v : { std::nanf(""), -5.0f, 1e30f, INFINITY }) {
    text::RangedStyles odd;
    odd.defaults.size = v;
    odd.defaults.line_height = v;
    odd.defaults.letter_spacing = v;
    odd.defaults.weight = v;
    const text::Layout l = f.lay("odd sizes", 50.0f, Alignment::Justified, odd);
    EXPECT_FALSE(l.lines.empty()) << v;
    EXPECT_TRUE(std::isfinite(l.height)) << v;
    const text::Layout w = f.lay("odd widths", v, Alignment::Middle);
    ASSERT_FALSE(w.lines.empty());
    ASSERT_FALSE(w.lines[0].runs.empty());
    EXPECT_TRUE(std::isfinite(w.lines[0].runs[0].offset)) << v;
  }
  text::FontCollection empty { text::SystemFonts::Skip };
  text::LayoutContext ctx;
  const text::Layout none = text::layout(ctx, empty, "no fonts at all", {});
  ASSERT_EQ(none.lines.size(), 1u);
  EXPECT_EQ(none.lines[0].text_end, 15u);
}

}  // namespace

namespace {

std::shared_ptr<const text::FontData> read_data_file(const char* name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return text::font_data_owned(
      std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

TEST(Shaping, VariationsAndWeightReachHarfBuzz) {
  Fonts f;
  // A weight axis from 100 to 900 around 400; "A" is 600 units wide, 1000 at full weight.
  ASSERT_EQ(f.collection.register_font(read_data_file("variable-test.ttf")),
            std::vector<std::string> { "Variable Test" });
  struct Case {
    float weight;
    const char* variations;
    std::int16_t coord;
    float advance;
  } cases[] = {
    { 400, "", 0, 9.6f },
    { 900, "", 16384, 16.0f },              // the style's weight drives the axis
    { 400, "'wght' 900", 16384, 16.0f },    // an explicit setting wins
    { 900, "\"wght\" 650", 8192, 12.8f },
  };
  for (const Case& k : cases) {
    text::RangedStyles styles;
    styles.defaults.families = text::parse_family_list("Variable Test");
    styles.defaults.weight = k.weight;
    styles.defaults.variations = text::parse_variations(k.variations);
    const text::Layout l = f.lay("A", std::nullopt, Alignment::Start, styles);
    const text::Run& run = l.lines[0].runs[0];
    EXPECT_EQ(run.coords, std::vector<std::int16_t> { k.coord }) << k.weight << " " << k.variations;
    EXPECT_NEAR(run.advance, k.advance, 0.05) << k.weight << " " << k.variations;
    EXPECT_FALSE(run.synthesis.embolden);  // the axis does the bolding
  }
}

}  // namespace
