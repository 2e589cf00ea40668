#include <gtest/gtest.h>

#include "fixture.hpp"
#include "text/collection.hpp"

namespace {

using text::GenericFamily;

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
  EXPECT_TRUE(c.has_family("liberation MONO"));
  EXPECT_FALSE(c.has_family("Liberation"));
}

TEST(FontCollection, BytesThatAreNoFontYieldNoFamily) {
  text::FontCollection c { text::SystemFonts::Skip };
  const std::vector<std::uint8_t> junk(64, 0x5A);
  EXPECT_TRUE(c.register_font(text::font_data_owned(junk)).empty());
  EXPECT_TRUE(c.register_font(text::font_data_owned({})).empty());
  EXPECT_TRUE(c.register_font(nullptr).empty());
  EXPECT_TRUE(c.family_names().empty());
}

TEST(FontCollection, GenericAndFallbackListsCanBeChanged) {
  text::FontCollection c { text::SystemFonts::Skip };
  EXPECT_TRUE(c.generic_families(GenericFamily::SansSerif).empty());
  c.set_generic_families(GenericFamily::SansSerif, { "Inter", "DejaVu Sans" });
  EXPECT_EQ(c.generic_families(GenericFamily::SansSerif), (std::vector<std::string> { "Inter", "DejaVu Sans" }));
  c.append_fallback_family("Zyyy", "DejaVu Sans");
  c.append_fallback_family("Zyyy", "Other");
  EXPECT_EQ(c.fallback_families("Zyyy"), (std::vector<std::string> { "DejaVu Sans", "Other" }));
  EXPECT_TRUE(c.fallback_families("Arab").empty());
}

TEST(FontCollection, SystemFontsComeWithGenericFamilies) {
  text::FontCollection c;
  ASSERT_TRUE(c.has_family("DejaVu Sans"));  // installed with the build dependencies
  EXPECT_FALSE(c.generic_families(GenericFamily::SansSerif).empty());
  EXPECT_FALSE(c.generic_families(GenericFamily::Monospace).empty());
  // Only colour or emoji-named families count as emoji fonts.
  for (const std::string& name : c.generic_families(GenericFamily::Emoji)) EXPECT_NE(name, "DejaVu Sans");
}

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
  EXPECT_EQ(text::parse_features("'liga' 0, \"tnum\", zero, ss01 on, bogus entry!!"),
            (std::vector<text::FontFeature> { { make_tag("liga"), 0 }, { make_tag("tnum"), 1 },
                                              { make_tag("zero"), 1 }, { make_tag("ss01"), 1 } }));
  EXPECT_EQ(text::parse_variations("'wght' 650, \"wdth\" 80.5, nonsense"),
            (std::vector<text::FontVariation> { { make_tag("wght"), 650 }, { make_tag("wdth"), 80.5f } }));
  EXPECT_TRUE(text::parse_features("").empty());
}

}  // namespace
