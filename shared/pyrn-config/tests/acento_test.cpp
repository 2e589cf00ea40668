/*
 * Checks how accent settings are read: hexadecimal colours, the named accent words, validation
 * with its error text, palette slots, theme names and the test for following the gradient. Most
 * checks run tables of input and expected result, where an empty optional means the input is
 * refused or has no fixed colour.
 */
#include "pyrn_config/acento.hpp"

#include <gtest/gtest.h>

#include "pyrn_config/config.hpp"

namespace pyrn_config {
namespace {

TEST(Acento, ParseHexRgb) {
  struct Case {
    const char* text;
    std::optional<Rgb> rgb;
  };
  // Three digits are doubled, so "#abc" is AA BB CC, or 170, 187, 204. Leading hash signs are
  // optional and may repeat, and outer whitespace is dropped, but a space after the hash is
  // refused, as are lengths other than three or six.
  const Case cases[] = {
      {"##6e8cdc", Rgb{110, 140, 220}},
      {"6E8CDC", Rgb{110, 140, 220}},
      {"#6E8CDC", Rgb{110, 140, 220}},
      {" \t#6E8CDC\n", Rgb{110, 140, 220}},
      {"#abc", Rgb{170, 187, 204}},
      {"000", Rgb{0, 0, 0}},
      {"#abcd", std::nullopt},
      {"#abz", std::nullopt},
      {"#6E8CDC0", std::nullopt},
      {"# abc", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_rgb(c.text), c.rgb) << c.text;
}

TEST(Acento, WordsToColours) {
  struct Case {
    const char* word;
    std::optional<std::string> hex;
  };
  // Results are normalised to a hash and six capital digits. "default" and "gradient" are valid
  // accents without a fixed colour, so they give none.
  const Case cases[] = {
      {"velmoran", "#6E8CDC"},
      {" dolve ", "#E89B6E"},
      {"sarventi", "#8FB58C"},
      {"#abc", "#AABBCC"},
      {"0a0b0c", "#0A0B0C"},
      {"default", std::nullopt},
      {"gradient", std::nullopt},
      // A capital letter makes it neither the word nor a hexadecimal colour.
      {"Gradient", std::nullopt},
      {"Velmoran", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accent_hex(c.word), c.hex) << c.word;
    EXPECT_EQ(accent_rgb(c.word).has_value(), c.hex.has_value()) << c.word;
  }
}

TEST(Acento, Validation) {
  for (const char* ok : {"default", "gradient", "kevrin", " ostrivel ", " #abc ", "6E8CDC"}) {
    EXPECT_TRUE(validate_accent(ok).has_value()) << ok;
  }
  // Validation trims before it looks the word up, and the message quotes the trimmed text.
  const auto bad = validate_accent("  Velmoran ");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(),
            "accent inválido: Velmoran (usar "
            "default|velmoran|ostrivel|kevrin|dolve|sarventi|gradient o un hex #RRGGBB)");
}

TEST(Acento, PaletteSlotsAndThemeNames) {
  EXPECT_TRUE(is_palette_slot(" accent "));
  EXPECT_TRUE(is_palette_slot("bg_button_hover"));
  EXPECT_TRUE(is_palette_slot("fg_destructive"));
  EXPECT_FALSE(is_palette_slot("Accent"));
  EXPECT_FALSE(is_palette_slot("bg"));

  struct Case {
    const char* name;
    std::optional<std::string_view> canonical;
  };
  // Theme names match in any letter case and come back in canonical spelling, but they are not
  // trimmed, and a space does not stand in for the hyphen.
  const Case cases[] = {
      {"MIRVEL-LIGHT", "Mirvel Light"},
      {"Dark", "Dark"},
      {"tArNu", "Tarnu"},
      {"sunset", "Sunset"},
      {" dark", std::nullopt},
      {"", std::nullopt},
      {"mirvel light", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical_theme_name(c.name), c.canonical) << c.name;
}

TEST(Acento, FollowingTheGradient) {
  PyrnConfig config;
  config.accent = " gradient\t";
  EXPECT_TRUE(sigue_al_gradiente(config));
  config.accent = "Gradient";
  EXPECT_FALSE(sigue_al_gradiente(config));
  config.accent = "gradient";
  // An explicit palette accent overrides the gradient, even though the accent word still says
  // "gradient".
  config.palette["accent"] = "#000000";
  EXPECT_FALSE(sigue_al_gradiente(config));
}

}  // namespace
}  // namespace pyrn_config
