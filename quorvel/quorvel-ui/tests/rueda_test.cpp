/*
 * Checks the two steps behind the wheel policy without touching the environment or any file:
 * recognising the desktop from a string, and turning a config into a policy.
 */
#include "quorvel_ui/rueda.hpp"

#include <pyrn_config/config.hpp>

#include <gtest/gtest.h>

namespace {

using quorvel_ui::la_sesion_ya_aplica_la_rueda;

TEST(Rueda, TheFamilysDesktopIsRecognisedPerEntry) {
  struct Case {
    std::optional<std::string_view> desktop;
    bool applies;
  };
  // Entries are split at colons, trimmed and compared whole, ignoring case: "KDE: tolsen :x"
  // yields a match, while "tol:sen" splits into two entries that don't.
  const Case cases[] = {
    { std::nullopt, false },      { "", false },           { "tolsen", true },          { "TOLSEN", true },
    { "GNOME:Tolsen", true },     { " tolsen \t", true },  { "KDE: tolsen :x", true },  { "tolsenx", false },
    { "tol:sen", false },         { "xtolsen", false },    { "::", false },             { "GNOME", false },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(la_sesion_ya_aplica_la_rueda(c.desktop), c.applies) << (c.desktop ? *c.desktop : "(unset)");
  }
}

// Padding around the value is ignored, and setting the mouse leaves the touchpad classic.
TEST(Rueda, PolicyFromTheInputSection) {
  pyrn_config::PyrnConfig config;
  EXPECT_EQ(quorvel_ui::de_config(config), (quorvel_entrada::PoliticaRueda {}));
  config.entrada.rueda_raton = " natural ";
  auto p = quorvel_ui::de_config(config);
  EXPECT_EQ(p.raton, quorvel_entrada::SentidoRueda::Natural);
  EXPECT_EQ(p.touchpad, quorvel_entrada::SentidoRueda::Clasico);
}

}  // namespace
