/*
 * Checks the way from text and options to a finished layout: family stacks, the layout cache,
 * clamping, measuring, coloured ranges and measurements asked for over the wire. The helpers fix
 * most arguments so that a call varies only what its test is about. Cache tests count hits and
 * misses on a fresh `Typesetter`, so the order of their calls matters. Several expected sizes come
 * from other layouts of the same typesetter rather than from fixed numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorvel_text/typesetter.hpp"
#include <quorvel_wire_escena/medida.hpp>

namespace {

using quorvel_text::PlainLayout;
using quorvel_text::Typesetter;

// Calls with equal arguments build equal cache keys, which the cache tests depend on.
PlainLayout plain(Typesetter& ts, std::string_view s, float size = 14, std::optional<float> max_width = std::nullopt,
                  std::optional<std::string_view> family = std::nullopt, float letter_spacing = 0) {
  return ts.layout(s, size, max_width, 0, 1.2f, false, family, 400, false, false, letter_spacing, 0);
}

// Gives a different text for each index, such as a0 and a1, so that each one adds a cache entry. A
// second prefix keeps a later batch from hitting the first.
std::string numbered(char prefix, int i) {
  std::string s(1, prefix);
  s += std::to_string(i);
  return s;
}

// Uses the same size and style arguments as `plain`, so the two results can be compared directly.
PlainLayout clamped(Typesetter& ts, std::string_view s, float max_width, std::optional<std::uint32_t> lines,
                    bool ellipsis, bool break_anywhere = false) {
  return ts.layout_clamped(s, 14, max_width, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0, break_anywhere,
                           "", "", 100, lines, ellipsis);
}

TEST(Typesetter, FontsAreSetUpInOrder) {
  Typesetter ts;
  for (const char* family : { "Inter", "DejaVu Sans", "Liberation Mono" }) EXPECT_TRUE(ts.hay_familia(family)) << family;
  // Looking up a family ignores case.
  EXPECT_TRUE(ts.hay_familia("inter"));
  const auto sans = ts.font_context_mut().generic_families(text::GenericFamily::SansSerif);
  ASSERT_GE(sans.size(), 2u);
  EXPECT_EQ(sans[0], "Inter");
  EXPECT_EQ(sans[1], "DejaVu Sans");
  // Zyyy is the script code for characters shared between scripts, such as punctuation.
  EXPECT_EQ(ts.font_context_mut().fallback_families("Zyyy"), std::vector<std::string> { "DejaVu Sans" });
  const auto names = ts.familias_disponibles();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list duplicates are neighbours, so finding no equal pair proves the names unique.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  bool nerd = false;
  for (const auto& n : names) nerd = nerd || n.find("Nerd Font") != std::string::npos;
  // Installed fonts differ between machines; the bare stack is expected only where no Nerd Font is
  // listed.
  if (!nerd) {
    EXPECT_EQ(ts.monospace_stack(), "Liberation Mono");
  }
}

TEST(Typesetter, MonospaceStackPrefersMonoNerdFonts) {
  // Liberation Mono comes first, followed by at most one Nerd Font. A name ending in Mono wins
  // wherever it stands in the list, then one without Propo, and a Propo one is the last resort.
  // Ties go to the alphabetically first: A before B, Y before Z. DejaVu Sans Mono is no Nerd Font
  // and adds nothing.
  struct Case {
    std::vector<std::string> families;
    const char* stack;
  } cases[] = {
    { {}, "Liberation Mono" },
    { { "Inter", "DejaVu Sans Mono" }, "Liberation Mono" },
    { { "Hack Nerd Font", "Fira Nerd Font Propo", "Hack Nerd Font Mono" }, "Liberation Mono, Hack Nerd Font Mono" },
    { { "B Nerd Font", "A Nerd Font", "A Nerd Font Propo" }, "Liberation Mono, A Nerd Font" },
    { { "Z Nerd Font Propo", "Y Nerd Font Propo" }, "Liberation Mono, Y Nerd Font Propo" },
  };
  for (const Case& k : cases) EXPECT_EQ(quorvel_text::monospace_stack_for(k.families), k.stack);
}

// Once the system's fonts are listed; before, a text Liberation Mono draws whole keeps the one
// family, which lays it out in the same faces.
TEST(Typesetter, LiberationMonoIsReplacedByTheStackOnlyWhenSpelledExactly) {
  Typesetter ts { text::SystemFonts::Load };
  const PlainLayout exact = plain(ts, "code", 14, std::nullopt, "Liberation Mono");
  EXPECT_EQ(exact->styles[0].families, text::parse_family_list(ts.monospace_stack()));
  const PlainLayout lower = plain(ts, "code", 14, std::nullopt, "liberation mono");
  // The requested name is kept as written and alone, although font lookup itself ignores case.
  EXPECT_EQ(lower->styles[0].families, (text::FamilyList { text::Family { "liberation mono", {} } }));
}

TEST(ShapeCache, EqualKeysHitAndFloatBitsTell) {
  Typesetter ts;
  const PlainLayout a = plain(ts, "Hello", 14.0f);
  EXPECT_EQ(ts.cache().misses, 1u);
  EXPECT_EQ(ts.cache().hits, 0u);
  const PlainLayout b = plain(ts, "Hello", 14.0f);
  EXPECT_EQ(ts.cache().hits, 1u);
  EXPECT_EQ(a.get(), b.get());  // a hit shares the layout
  (void)plain(ts, "Hello", 14.000001f);
  (void)plain(ts, "Hello", 14.0f, std::nullopt, std::nullopt, -0.0f);  // -0.0 is another key
  // One miss for the first call and one for each changed float. 14.000001f is the next float after
  // 14, and -0.0 compares equal to 0.0 but has another sign bit, so comparing values would have
  // made it a hit.
  EXPECT_EQ(ts.cache().misses, 3u);
  EXPECT_EQ(ts.cache().current.size(), 3u);
}

TEST(ShapeCache, RotationKeepsRecentLayoutsForOneMoreGeneration) {
  Typesetter ts;
  // A reference, so the counters and sizes below are read live after each call.
  const auto& c = ts.cache();
  (void)plain(ts, "kept");
  (void)plain(ts, "dropped");
  // The loop stops on the size of the generation, not on `i`: "kept" and "dropped" are already in
  // it, so 510 numbered texts fill it.
  for (int i = 0; c.current.size() < 512; ++i) (void)plain(ts, numbered('a', i));
  (void)plain(ts, "first rotation");
  // The 513th text finds the generation full: the 512 layouts become `previous` and the new one
  // starts an empty `current`.
  EXPECT_EQ(c.current.size(), 1u);
  EXPECT_EQ(c.previous.size(), 512u);
  auto misses = c.misses;
  (void)plain(ts, "kept");  // promoted from previous
  EXPECT_EQ(c.misses, misses);
  // Promotion moves the entry: `current` holds "first rotation" and "kept", and `previous` goes
  // from 512 to 511.
  EXPECT_EQ(c.current.size(), 2u);
  EXPECT_EQ(c.previous.size(), 511u);
  for (int i = 0; c.current.size() < 512; ++i) (void)plain(ts, numbered('b', i));
  (void)plain(ts, "second rotation");
  // This rotation throws away the old `previous`, with "dropped" still in it. "kept" was promoted
  // in time, so it now sits in `previous` and can still be found without a miss.
  misses = c.misses;
  (void)plain(ts, "kept");
  EXPECT_EQ(c.misses, misses);
  (void)plain(ts, "dropped");  // two rotations without use: laid out again
  EXPECT_EQ(c.misses, misses + 1);
}

TEST(Typesetter, FontContextMutEmptiesTheCache) {
  Typesetter ts;
  (void)plain(ts, "x");
  (void)ts.font_context_mut();
  // Asking for the mutable context is enough to clear both generations, even if nothing is changed
  // through it. Layouts made with the earlier fonts can then no longer be served.
  EXPECT_TRUE(ts.cache().current.empty());
  EXPECT_TRUE(ts.cache().previous.empty());
}

TEST(LayoutClamped, LimitsLinesAndEndsInAnEllipsis) {
  Typesetter ts;
  const std::string_view s = "aa bb cc";
  // Room for "aa…" and a little more, but not for two words, so the unclamped text takes three
  // lines.
  const float width = plain(ts, "aa\u2026")->width + 1;
  const PlainLayout whole = plain(ts, s, 14, width);
  ASSERT_EQ(whole->lines.size(), 3u);
  struct Case {
    std::optional<std::uint32_t> lines;
    bool ellipsis;
    std::size_t lines_out;
    // Length in bytes, with the ellipsis counting as 3: "aa…" is 2 + 3 = 5. "aa bb…" is 5 + 3 = 8,
    // the same as the whole text, so only the line count tells those two apart.
    std::size_t text_length;
  } cases[] = {
    { std::nullopt, true, 3, 8 },
    { 0, true, 3, 8 },         // a count of 0 returns the whole text
    { 3, true, 3, 8 },         // fits
    { 1, false, 1, 2 },        // "aa"
    { 1, true, 1, 5 },         // "aa…"
    { 2, true, 2, 8 },         // "aa bb…"
  };
  for (const Case& k : cases) {
    const PlainLayout l = clamped(ts, s, width, k.lines, k.ellipsis);
    // In the failure message 99 stands for no limit.
    EXPECT_EQ(l->lines.size(), k.lines_out) << (k.lines ? *k.lines : 99) << k.ellipsis;
    EXPECT_EQ(l->text_length, k.text_length) << (k.lines ? *k.lines : 99) << k.ellipsis;
  }
  // With nothing to clamp, the result is the same object that `plain` got, not just an equal one.
  EXPECT_EQ(clamped(ts, s, width, 0, true).get(), whole.get());
}

TEST(LayoutClamped, AWordTooWideStaysOneLine) {
  Typesetter ts;
  // The word has no place to break, so it overflows its single line and still meets the limit: all
  // 11 bytes stay and no ellipsis is added.
  const PlainLayout one = clamped(ts, "unbreakable", 10, 1, true);
  EXPECT_EQ(one->lines.size(), 1u);
  EXPECT_EQ(one->text_length, 11u);
  // Broken anywhere, nothing but the ellipsis fits on the line.
  const PlainLayout dots = clamped(ts, "unbreakable", 10, 1, true, true);
  EXPECT_EQ(dots->lines.size(), 1u);
  EXPECT_EQ(dots->text_length, 3u);  // "…" alone
}

TEST(TextWidth, MeasuresOneLineAndEmptyIsZero) {
  EXPECT_EQ(quorvel_text::text_width("", 14), 0.0f);
  const float w = quorvel_text::text_width("Hello world", 14);
  // Wide bounds catch a wrong unit or scale without tying the test to exact glyph widths.
  EXPECT_GT(w, 40);
  EXPECT_LT(w, 120);
  Typesetter ts;
  // The function that takes no typesetter must agree with the one given its own.
  EXPECT_FLOAT_EQ(quorvel_text::text_width_with(ts, "Hello world", 14), w);
  EXPECT_FLOAT_EQ(quorvel_text::text_width("Hello world   ", 14), w);  // trailing white space not counted
  EXPECT_GT(quorvel_text::text_width("Hello world", 28), w);
}

TEST(Typesetter, MeasureGivesWidthAndHeightOfTheBlock) {
  Typesetter ts;
  quorvel_text::TextBlock block;
  block.text = "one two three";
  block.size = 16;
  const auto [w, h] = ts.measure(block);
  EXPECT_FLOAT_EQ(w, plain(ts, "one two three", 16)->width);
  // Half the natural width forces a wrap: the block must get narrower than the limit and taller
  // than before.
  block.max_width = w / 2;
  const auto [w2, h2] = ts.measure(block);
  EXPECT_LE(w2, w / 2);
  EXPECT_GT(h2, h);
}

TEST(Typesetter, SpansAndRunsColourTheirRanges) {
  Typesetter ts;
  const quorvel_text::RunBrush red { 1, 0, 0, 1 };
  const quorvel_text::RunBrush black {};
  // Only the first span is usable. It covers "def", bytes 4 to 7; the other two ask for size 40,
  // so applying either would show in the sizes or the splits.
  std::vector<quorvel_text::TextSpan> spans(3);
  spans[0].start = 4;
  spans[0].end = 7;
  spans[0].brush = red;
  spans[0].size = 20;
  spans[0].underline = true;
  spans[1].start = 5;  // reversed: ignored
  spans[1].end = 2;
  spans[1].size = 40;
  spans[2].start = 0;  // past the end: ignored
  spans[2].end = 99;
  spans[2].size = 40;
  const auto l = ts.layout_spans("abc def ghi", 14, black, 400, 1.2f, false, std::nullopt, false, false, spans,
                                 std::nullopt, 0);
  // The text before "def", "def" itself and the text after it.
  ASSERT_EQ(l->lines[0].runs.size(), 3u);
  const text::Run& mid = l->lines[0].runs[1];
  EXPECT_EQ(mid.text_start, 4u);
  EXPECT_FLOAT_EQ(mid.font_size, 20);
  EXPECT_EQ(l->styles[mid.style].brush, (text::Brush { 1, 0, 0, 1 }));
  EXPECT_TRUE(l->styles[mid.style].underline);
  EXPECT_FALSE(l->styles[l->lines[0].runs[0].style].underline);

  // The second range is empty and must colour nothing; the first covers "abc".
  const std::vector<quorvel_text::ColourRun> runs { { 0, 3, red }, { 8, 8, red } };
  const auto r = ts.layout_runs("abc def\nghi jkl", 14, black, runs, 0, 1.2f, 400, false, false, std::nullopt);
  ASSERT_EQ(r->lines.size(), 2u);  // only the hard break
  EXPECT_EQ(r->styles[r->lines[0].runs[0].style].brush, (text::Brush { 1, 0, 0, 1 }));
  // " def" lies outside the ranges and falls back to the base brush, which equals a default one.
  EXPECT_EQ(r->styles[r->lines[0].runs[1].style].brush, (text::Brush {}));
}

TEST(Typesetter, EmojiTakeTheEmojiFamily) {
  Typesetter ts;
  // Depends on the fonts of the machine, so it is skipped rather than failed.
  if (!ts.hay_fuente_de_emoji()) GTEST_SKIP() << "no emoji font installed";
  const PlainLayout l = plain(ts, "ok \U0001F600");
  const text::Run& last = l->lines[0].runs.back();
  // No span was passed, yet the emoji starts a run of its own at byte 3, after "ok ".
  EXPECT_EQ(last.text_start, 3u);
  EXPECT_EQ(l->styles[last.style].families,
            (text::FamilyList { text::Family { .name = {}, .generic = text::GenericFamily::Emoji } }));
}

}  // namespace

namespace {

TEST(Typesetter, WireMeasureRequestsTakeSpansOrClamping) {
  Typesetter ts;
  quorvel_wire_escena::PeticionMedida p;
  p.texto = "aa bb cc";
  p.tamano = 14;
  const float width = plain(ts, "aa\u2026")->width + 1;
  // Without ranges: the clamped layout, so the line limit and ellipsis apply.
  p.max_lineas = 1;
  p.elipsis = true;
  const auto [w1, h1] = ts.medir_peticion(p, width);
  const PlainLayout one = clamped(ts, "aa bb cc", width, 1, true);
  EXPECT_FLOAT_EQ(w1, one->width);
  EXPECT_FLOAT_EQ(h1, one->height);
  // With ranges: the spanned layout, where a larger range makes the text taller.
  p.max_lineas.reset();
  // An empty list that is present already picks the spanned path, and must measure like plain
  // text.
  p.rangos = std::vector<quorvel_wire_escena::RangoWire>{};
  const auto [w2, h2] = ts.medir_peticion(p, std::nullopt);
  EXPECT_FLOAT_EQ(w2, plain(ts, "aa bb cc")->width);
  p.rangos->push_back({.inicio = 0, .fin = 2, .familia = std::nullopt, .tamano = 40.0f, .peso = std::nullopt,
                       .cursiva = std::nullopt, .subrayado = std::nullopt, .tachado = std::nullopt});
  p.rangos->push_back({.inicio = 5, .fin = 999, .familia = std::nullopt, .tamano = 80.0f, .peso = std::nullopt,
                       .cursiva = std::nullopt, .subrayado = std::nullopt, .tachado = std::nullopt});  // ignored
  const auto [w3, h3] = ts.medir_peticion(p, std::nullopt);
  EXPECT_GT(w3, w2);
  EXPECT_GT(h3, h2);
  // Had the range ending at 999 been cut to the text's 8 bytes instead of dropped, its size of 80
  // would have made the line this tall.
  EXPECT_LT(h3, plain(ts, "aa bb cc", 80)->height);
}

}  // namespace
