/*
 * Checks the palettes against listed colours, then the lookups, the colour arithmetic and the
 * process-wide accent and screen span. Colours are compared as six hex digits, which keeps
 * failures readable but leaves out alpha, so that is checked separately. The last test expects the
 * shared state to be off at its start and switches it off again before it ends.
 */
#include "quorvel_theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace quorvel_theme;

std::string hex_of(Color c) {
  // Rounds to the nearest integer, since a channel divided by 255 and multiplied back may land
  // just below its value.
  auto byte = [](float v) { return unsigned(std::lround(v * 255.0f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

// Keeps declaration order, because tests pick tokens by index: 0 is `bg_app`, 7 is `bg_selected`
// and the last is `accent`.
std::vector<std::string> tokens(const Theme& t) {
  std::vector<std::string> out;
  for (Color c : {t.bg_app, t.bg_panel, t.bg_panel_alt, t.bg_input, t.bg_input_focus, t.bg_button,
                  t.bg_button_hover, t.bg_selected, t.bg_row_hover, t.fg_text, t.fg_muted,
                  t.fg_placeholder, t.fg_destructive, t.border, t.border_focus, t.accent}) {
    out.push_back(hex_of(c));
  }
  return out;
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string w; ss >> w;) out.push_back(w);
  return out;
}

// The game's three outfits list these themes token by token; the palettes must agree.
TEST(Theme, OutfitThemesMatchTheirTokenLists) {
  const std::pair<const char*, const char*> outfits[] = {
      {"Tarnu", "141311 1E1C1A 191816 181715 201E1C 2A2825 383531 1A4A40 282623 E8E6E0 A09A90 706B63 E87461 36332F 2BD9A6 2BD9A6"},
      {"Aurora", "081216 0E1C22 0C181E 0A161C 0E1E26 142C34 1E424E 1E5A64 142E38 D6E8E8 82A8A8 5A7878 DC6E6E 26464E 50C8C8 50C8C8"},
      {"Sunset", "160E0E 221616 1C1212 1C1212 241816 36221C 4E3226 784026 38241C EEDCC8 AE8E78 786050 DC6464 462E24 E88C46 E88C46"},
  };
  for (const auto& [name, list] : outfits) {
    auto t = Theme::by_name(name);
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(tokens(*t), split(list)) << name;
    // Tokens of six digits carry no alpha and must come out opaque.
    for (Color c : {t->bg_app, t->accent, t->border}) EXPECT_EQ(c.a, 1.0f);
  }
}

TEST(Theme, PalettesOrderDefaultAndLookup) {
  auto all = Theme::all();
  std::vector<std::string> names;
  for (const auto& t : all) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Mirvel", "Mirvel Light", "Tarnu", "Dark", "Light", "Aurora", "Sunset"}));
  EXPECT_EQ(tokens(all[0]).front(), "0D0E0F");
  EXPECT_EQ(tokens(all[1]).back(), "0A53D1");
  EXPECT_EQ(tokens(all[4])[7], "A0B4DC");  // Light bg_selected
  EXPECT_EQ(Theme::default_theme().name, "Dark");
  EXPECT_EQ(tokens(Theme::default_theme())[0], "0E1016");

  EXPECT_TRUE(Theme::by_name("Dark"));
  EXPECT_FALSE(Theme::by_name("dark"));
  // The looks are missing from the list above but can still be found by name.
  auto cde = Theme::by_name("CDE");
  ASSERT_TRUE(cde);
  EXPECT_EQ(cde->name, "CDE");
  EXPECT_EQ(tokens(*cde)[0], "2D465A");
  auto mac = Theme::by_name("macOS");
  ASSERT_TRUE(mac);
  // A token with eight digits takes its alpha from the last pair.
  EXPECT_FLOAT_EQ(mac->bg_panel_alt.a, 235.0f / 255.0f);
  EXPECT_EQ(tokens(*Theme::by_name("Win3.1"))[0], "008080");

  // The last palette wraps round to the first.
  EXPECT_EQ(Theme::next_after("Sunset").name, "Mirvel");
  // This name is not in the list of palettes, so the cycle starts over, as it does for "nada".
  EXPECT_EQ(Theme::next_after("Print").name, "Mirvel");
  EXPECT_EQ(Theme::next_after("Mirvel").name, "Mirvel Light");
  EXPECT_EQ(Theme::next_after("nada").name, "Mirvel");
}

TEST(Theme, SunkenQuantisesHalfwayValuesUp) {
  // Light's blue channel lands on exactly 232.5 and rounds to E9.
  EXPECT_EQ(hex_of(Theme::sunken(*Theme::by_name("Light"))), "E3E5E9");
  // 0E1016 is 14, 16 and 22, which halve to exactly 7, 8 and 11.
  EXPECT_EQ(hex_of(Theme::sunken(*Theme::by_name("Dark"))), "07080B");
}

TEST(Theme, HueRotationKeepsGreysLuminanceAndDestructive) {
  // Includes no turn, a negative one and more than a full circle, since angles are wrapped.
  for (float angle : {0.0f, 45.0f, 180.0f, -90.0f, 720.0f}) {
    // Black has no maximum to divide by. The last colour isn't quite grey, but its saturation of
    // 0.005 / 0.505, about 0.0099, is below the 0.02 limit. These come back untouched, so exact
    // equality holds.
    for (Color grey : {Color{0, 0, 0, 1}, Color{0.5f, 0.5f, 0.5f, 1}, Color{0.5f, 0.505f, 0.5f, 0.3f}}) {
      EXPECT_EQ(girar_matiz(grey, angle), grey);
    }
  }
  // Computes luminance apart from the library, so an error there can't hide itself.
  auto lum = [](Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const Color blue{0.2f, 0.494f, 1.0f, 0.8f};
  for (float angle : {30.0f, 120.0f, 200.0f}) {
    Color r = girar_matiz(blue, angle);
    EXPECT_NEAR(lum(r), lum(blue), 1e-4) << angle;
    EXPECT_EQ(r.a, 0.8f);
  }
  // A full turn still goes through the HSV searches, so the colour comes back close but not bit
  // for bit.
  Color full = girar_matiz(blue, 360.0f);
  EXPECT_NEAR(full.r, blue.r, 1e-4);
  EXPECT_NEAR(full.g, blue.g, 1e-4);
  EXPECT_NEAR(full.b, blue.b, 1e-4);

  Theme dark = Theme::default_theme();
  Theme turned = Theme::girado(dark, 90.0f);
  EXPECT_EQ(turned.name, dark.name);
  EXPECT_EQ(turned.fg_destructive, dark.fg_destructive);
  EXPECT_NE(turned.accent, dark.accent);
}

TEST(Theme, GradientAccentAndScreenSpan) {
  EXPECT_FALSE(acento_gradiente_vigente());
  EXPECT_FALSE(relleno_activo(Color{}));
  EXPECT_FALSE(puntas_en_superficie());

  // Channels out of range are clamped when packed: 1.2 becomes 255 and -0.1 becomes 0. 0.5 gives
  // 127.5 + 0.5 = 128.
  std::vector<Color> five(5, Color{1.2f, -0.1f, 0.5f, 1.0f});
  publicar_acento_gradiente(five);
  auto stops = acento_gradiente_vigente();
  ASSERT_TRUE(stops);
  EXPECT_EQ((*stops)[0], Color::rgba8(255, 0, 128, 255));
  auto fill = relleno_activo(Color{0, 0, 0, 0.5f});
  ASSERT_TRUE(fill);
  // Red is the mean of 1 and 0. Alpha is taken from the base; averaging it with the stop's 1.0
  // would give 0.75.
  EXPECT_FLOAT_EQ((*fill)[0].r, 0.5f);
  EXPECT_FLOAT_EQ((*fill)[0].a, 0.5f);
  // Four stops are not merely ignored: they switch off the gradient published before.
  publicar_acento_gradiente(std::vector<Color>(4));
  EXPECT_FALSE(acento_gradiente_vigente());
  publicar_acento_gradiente(std::nullopt);
  EXPECT_FALSE(acento_gradiente_vigente());

  // The surface's own coordinates start at screen x 100, so the gradient begins at -100 and ends
  // at 1920 - 100 = 1820.
  fijar_tramo_de_pantalla(std::pair{100.0f, 1920.0f});
  auto ends = puntas_en_superficie();
  ASSERT_TRUE(ends);
  EXPECT_EQ(ends->first, (std::pair{-100.0, 0.0}));
  EXPECT_EQ(ends->second, (std::pair{1820.0, 0.0}));
  // A width of zero switches the span off, although a valid one was set before.
  fijar_tramo_de_pantalla(std::pair{100.0f, 0.0f});
  EXPECT_FALSE(puntas_en_superficie());
}

}  // namespace
