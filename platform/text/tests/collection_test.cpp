/*
 * Tests font registration, the generic and fallback family lists, the CSS-like parsers, and when a
 * collection turns to the system's fonts. The first tests leave system fonts out so that exact
 * lists can be compared. The later ones use a collection that lists them on demand, run one action
 * on it and look at whether the listing is still pending.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "text/collection.hpp"

namespace {

using text::GenericFamily;

// The two Liberation Mono faces join one family, so four registrations give three names, expected
// in alphabetical order.
TEST(FontCollection, RegisteringEmbeddedFontsYieldsTheirFamilies) {
  text::FontCollection c { text::SystemFonts::Skip };
  struct Case {
    std::span<const std::uint8_t> bytes;
    const char* family;
  } cases[] = {
    { text::embedded::inter_regular(), "Inter" },
    { text::embedded::dejavu_sans(), "DejaVu Sans" },
    { text::embedded::liberation_mono_regular(), "Liberation Mono" },
    { text::embedded::liberation_mono_bold(), "Liberation Mono" },
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.register_font(text::font_data_in_place(k.bytes)), std::vector<std::string> { k.family });
  }
  EXPECT_EQ(c.family_names(), (std::vector<std::string> { "DejaVu Sans", "Inter", "Liberation Mono" }));
  // Family lookup ignores case but needs the whole name, as the next check shows.
  EXPECT_TRUE(c.has_family("liberation MONO"));
  EXPECT_FALSE(c.has_family("Liberation"));
}

// Arbitrary bytes, empty data and a null pointer each give an empty result, and none of them
// leaves a family behind.
TEST(FontCollection, BytesThatAreNoFontYieldNoFamily) {
  text::FontCollection c { text::SystemFonts::Skip };
  const std::vector<std::uint8_t> junk(64, 0x5A);
  EXPECT_TRUE(c.register_font(text::font_data_owned(junk)).empty());
  EXPECT_TRUE(c.register_font(text::font_data_owned({})).empty());
  EXPECT_TRUE(c.register_font(nullptr).empty());
  EXPECT_TRUE(c.family_names().empty());
}

// No font is registered here, so the lists must keep names the collection does not hold, in the
// order given.
TEST(FontCollection, GenericAndFallbackListsCanBeChanged) {
  text::FontCollection c { text::SystemFonts::Skip };
  EXPECT_TRUE(c.generic_families(GenericFamily::SansSerif).empty());
  c.set_generic_families(GenericFamily::SansSerif, { "Inter", "DejaVu Sans" });
  EXPECT_EQ(c.generic_families(GenericFamily::SansSerif), (std::vector<std::string> { "Inter", "DejaVu Sans" }));
  c.append_fallback_family("Zyyy", "DejaVu Sans");
  c.append_fallback_family("Zyyy", "Other");
  EXPECT_EQ(c.fallback_families("Zyyy"), (std::vector<std::string> { "DejaVu Sans", "Other" }));
  // Appending for one script leaves the list of another empty.
  EXPECT_TRUE(c.fallback_families("Arab").empty());
}

TEST(FontCollection, SystemFontsComeWithGenericFamilies) {
  text::FontCollection c;
  // Stops the test at once if the font is not installed, since the checks below depend on system
  // fonts.
  ASSERT_TRUE(c.has_family("DejaVu Sans"));  // installed with the build dependencies
  EXPECT_FALSE(c.generic_families(GenericFamily::SansSerif).empty());
  EXPECT_FALSE(c.generic_families(GenericFamily::Monospace).empty());
  // Only colour or emoji-named families count as emoji fonts.
  for (const std::string& name : c.generic_families(GenericFamily::Emoji)) EXPECT_NE(name, "DejaVu Sans");
}

// Quotes make a generic keyword an ordinary family name, while an unquoted one is recognised in
// any case. The empty entry between two commas is dropped.
TEST(FamilyList, ParsesCssLikeLists) {
  using text::Family;
  struct Case {
    const char* source;
    text::FamilyList expected;
  } cases[] = {
    { "Inter", { Family { "Inter", {} } } },
    { " 'Liberation Mono' , monospace", { Family { "Liberation Mono", {} }, Family { "", GenericFamily::Monospace } } },
    { "\"serif\", SANS-SERIF,, emoji",
      { Family { "serif", {} }, Family { "", GenericFamily::SansSerif }, Family { "", GenericFamily::Emoji } } },
    { "", {} },
  };
  for (const Case& k : cases) EXPECT_EQ(text::parse_family_list(k.source), k.expected) << k.source;
}

TEST(Settings, FeaturesAndVariationsParseCssForms) {
  using text::make_tag;
  // A tag without a value, or with `on`, means 1. The malformed entry is dropped without losing
  // those before it.
  EXPECT_EQ(text::parse_features("'liga' 0, \"tnum\", zero, ss01 on, bogus entry!!"),
            (std::vector<text::FontFeature> { { make_tag("liga"), 0 }, { make_tag("tnum"), 1 },
                                              { make_tag("zero"), 1 }, { make_tag("ss01"), 1 } }));
  EXPECT_EQ(text::parse_variations("'wght' 650, \"wdth\" 80.5, nonsense"),
            (std::vector<text::FontVariation> { { make_tag("wght"), 650 }, { make_tag("wdth"), 80.5f } }));
  EXPECT_TRUE(text::parse_features("").empty());
}

}  // namespace

namespace {

// A collection made as the typesetter makes it: the system's fonts on demand, the embedded
// fonts registered, Inter and DejaVu Sans before the system's sans-serif families.
struct OnDemand {
  // Listing is put off until an answer needs it, so each test can see whether its own action set
  // it off.
  text::FontCollection c { text::SystemFonts::OnDemand };
  OnDemand() {
    (void)c.register_font(text::font_data_in_place(text::embedded::inter_regular()));
    (void)c.register_font(text::font_data_in_place(text::embedded::dejavu_sans()));
    (void)c.register_font(text::font_data_in_place(text::embedded::liberation_mono_regular()));
    (void)c.register_font(text::font_data_in_place(text::embedded::liberation_mono_bold()));
    // Neither this call nor the one below may list the system's fonts, or the cases that expect
    // them still pending would fail.
    c.prepend_generic_families(GenericFamily::SansSerif, { "Inter", "DejaVu Sans" });
    c.append_fallback_family("Zyyy", "DejaVu Sans");
  }
};

}  // namespace

// What makes a collection list the system's fonts: a face its own fonts cannot settle (a
// character none of them covers, a weight or slant they have no exact face for, a family they
// do not hold, a generic family's system part) or a question about every family.
TEST(FontCollection, OnDemandListsTheSystemFontsOnlyWhenAnAnswerNeedsThem) {
  struct Case {
    const char* what;
    std::function<void(text::FontCollection&)> act;
    bool lists;
  };
  // Builds an action that lays out a text in a given style. The closure keeps only a view and a
  // pointer, which stay good after `lay` returns because the arguments are string literals.
  const auto lay = [](std::string_view s, const char* family, float weight, bool italic) {
    return [=](text::FontCollection& c) {
      text::LayoutContext ctx;
      text::RangedStyles styles;
      // A null family keeps the default family list.
      if (family) styles.defaults.families = text::parse_family_list(family);
      styles.defaults.weight = weight;
      if (italic) styles.defaults.style = text::FontStyle::Italic;
      (void)text::layout(ctx, c, s, styles);
    };
  };
  const Case cases[] = {
    { "Latin in the default family", lay("semilla 12345 · …", nullptr, 400, false), false },
    { "a chevron Inter lacks and DejaVu Sans has", lay("llano ▾ ▴", nullptr, 400, false), false },
    { "an empty text", lay("", nullptr, 400, false), false },
    { "Liberation Mono, both weights", lay("code", "Liberation Mono", 700, false), false },
    { "a named family held", lay("abc", "Inter", 400, false), false },
    { "CJK", lay("漢字", nullptr, 400, false), true },
    { "emoji", lay("🎲", nullptr, 400, false), true },
    { "a bold Inter", lay("abc", nullptr, 700, false), true },
    { "an italic", lay("abc", nullptr, 400, true), true },
    { "a family not held", lay("abc", "No Such Family", 400, false), true },
    { "a family not held, empty text", lay("", "No Such Family", 400, false), true },
    { "the generic monospace", lay("abc", "monospace", 400, false), true },
    { "has_family of one held", [](text::FontCollection& c) { EXPECT_TRUE(c.has_family("inter")); }, false },
    { "has_family of another", [](text::FontCollection& c) { (void)c.has_family("No Such Family"); }, true },
    { "the fallback lists", [](text::FontCollection& c) { (void)c.fallback_families("Zyyy"); }, false },
    { "the sans-serif list", [](text::FontCollection& c) { (void)c.generic_families(GenericFamily::SansSerif); }, true },
    { "every family", [](text::FontCollection& c) { (void)c.family_names(); }, true },
  };
  // Each case gets a new collection, because one listing would hide what later cases do.
  for (const Case& k : cases) {
    OnDemand f;
    k.act(f.c);
    // Pending is the opposite of listed, hence the negation.
    EXPECT_EQ(f.c.system_fonts_pending(), !k.lists) << k.what;
  }
}

// Weight 600 does not settle although 400 and 700 are held, since neither is exact. An empty text
// needs only the face, and a line break does not count against its coverage.
TEST(FontCollection, SettlesATextOnlyWithAnExactFaceThatCoversIt) {
  struct Case {
    const char* text;
    const char* family;
    float weight;
    text::FontStyle style;
    bool settles;
  } cases[] = {
    { "code", "Liberation Mono", 400, text::FontStyle::Normal, true },
    { "code", "Liberation Mono", 700, text::FontStyle::Normal, true },
    { "", "Liberation Mono", 400, text::FontStyle::Normal, true },
    { "code\n", "Liberation Mono", 400, text::FontStyle::Normal, true },
    { "code", "Liberation Mono", 400, text::FontStyle::Italic, false },  // the system may have the italic
    { "code", "Liberation Mono", 600, text::FontStyle::Normal, false },
    { "漢", "Liberation Mono", 400, text::FontStyle::Normal, false },
    { "code", "No Such Family", 400, text::FontStyle::Normal, false },
  };
  // One collection serves all the cases: asking whether a text settles must not itself list the
  // system's fonts, which the check after the loop confirms.
  OnDemand f;
  for (const Case& k : cases) {
    EXPECT_EQ(f.c.settles(k.family, k.weight, k.style, 100, k.text), k.settles) << k.text << " " << k.family << " " << k.weight;
  }
  EXPECT_TRUE(f.c.system_fonts_pending());
}
