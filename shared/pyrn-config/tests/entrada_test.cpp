#include "pyrn_config/entrada.hpp"

#include <gtest/gtest.h>

namespace pyrn_config {
namespace {

TEST(Entrada, NaturalOnlyForTheLowerCaseWordTrimmedOfWhiteSpace) {
  struct Case {
    const char* word;
    bool natural;
  };
  const Case cases[] = {
      {"natural", true},
      {"   natural", true},
      {"natural\n", true},
      {"\tnatural\t", true},
      {"\xC2\xA0natural\xC2\xA0", true},        // no-break space
      {"\xE3\x80\x80natural\xE2\x80\x83", true},  // ideographic space, em space
      {"\xC2\x85natural", true},                // next line
      {"Natural", false},
      {"NATURAL", false},
      {"natural!", false},
      {"naturales", false},
      {"na tural", false},
      {"reverso", false},
      {"invertido", false},
      {"", false},
      {"\xE2\x80\x8Bnatural", false},  // zero-width space is not White_Space
  };
  for (const Case& c : cases) {
    EntradaConfig mouse{.rueda_raton = c.word, .rueda_touchpad = ""};
    EXPECT_EQ(mouse.raton_natural(), c.natural) << c.word;
    EXPECT_FALSE(mouse.touchpad_natural());
    EntradaConfig pad{.rueda_raton = "", .rueda_touchpad = c.word};
    EXPECT_EQ(pad.touchpad_natural(), c.natural) << c.word;
    EXPECT_FALSE(pad.raton_natural());
    EXPECT_EQ(mouse.rueda_raton, c.word);  // the stored text is left as it was
  }
}

}  // namespace
}  // namespace pyrn_config
