/*
 * Checks the wheel policy, the sense words, tab navigation and the encoding of events. The policy
 * test works on state shared by the whole process, so it depends on what ran before it and puts
 * the classic senses back at the end. The others build their own values, two of them from tables
 * of inputs and expected results.
 */
#include "quorvel_entrada/entrada.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace quorvel_entrada;

TEST(Entrada, WheelPolicyStartsClassicAndReadsOnlyOneAsNatural) {
  // Holds only while nothing in this process has set the policy yet.
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Clasico, SentidoRueda::Clasico}));
  fijar_politica_rueda(SentidoRueda::Natural, SentidoRueda::Clasico);
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Natural, SentidoRueda::Clasico}));
  fijar_politica_rueda(SentidoRueda::Clasico, SentidoRueda::Natural);
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Clasico, SentidoRueda::Natural}));
  // A value that is no sense at all stores classic: starting from natural, it must change it.
  fijar_politica_rueda(SentidoRueda::Natural, SentidoRueda::Clasico);
  fijar_politica_rueda(static_cast<SentidoRueda>(7), static_cast<SentidoRueda>(1));
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Clasico, SentidoRueda::Natural}));
  // Restores the starting state, so a repeated run in the same process passes the first check
  // again.
  fijar_politica_rueda(SentidoRueda::Clasico, SentidoRueda::Clasico);
}

TEST(Entrada, SenseWordsMatchExactly) {
  const std::pair<const char*, std::optional<SentidoRueda>> cases[] = {
      {"natural", SentidoRueda::Natural},  {"reverso", SentidoRueda::Natural},
      {"invertido", SentidoRueda::Natural}, {"invertida", SentidoRueda::Natural},
      {"clasico", SentidoRueda::Clasico},  {"cl\u00e1sico", SentidoRueda::Clasico},
      {"directo", SentidoRueda::Clasico},  {"no-reverso", SentidoRueda::Clasico},
      {"no_reverso", SentidoRueda::Clasico}, {"Natural", std::nullopt},
      {" natural", std::nullopt},          {"natural ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(wheel_sense_from_word(word), expected) << word;
}

TEST(Entrada, TabRowNavigation) {
  struct Case {
    AtajoDiente atajo;
    std::size_t actual, cantidad;
    std::optional<std::size_t> expected;
  };
  // The last row catches a missing reduction of actual: SIZE_MAX + 3 - 1 would wrap to 1 and give
  // 1, while SIZE_MAX % 3 is 0 for 32 and 64 bits, so the right answer is 2.
  const Case cases[] = {
      {atajo::Siguiente{}, 0, 0, std::nullopt}, {atajo::Ultimo{}, 0, 0, std::nullopt},
      {atajo::Indice{0}, 0, 0, std::nullopt},   {atajo::Siguiente{}, 2, 3, 0},
      {atajo::Anterior{}, 0, 3, 2},             {atajo::Indice{8}, 0, 3, 2},
      {atajo::Indice{1}, 0, 3, 1},              {atajo::Ultimo{}, 1, 3, 2},
      {atajo::Tab{}, 1, 3, std::nullopt},       {atajo::TabAtras{}, 1, 3, std::nullopt},
      {atajo::Siguiente{}, 7, 3, 2},            {atajo::Anterior{}, 7, 3, 0},
      {atajo::Anterior{}, SIZE_MAX, 3, (SIZE_MAX % 3 + 2) % 3},
  };
  for (const auto& c : cases) {
    // The requests have no stream operator, so a failure names the variant index instead, 0 for
    // Siguiente up to 5 for TabAtras.
    EXPECT_EQ(destino_diente(c.atajo, c.actual, c.cantidad), c.expected)
        << c.atajo.index() << " " << c.actual << " " << c.cantidad;
  }
}

TEST(Entrada, EventsRoundTripAndModifiersPrint) {
  KeyEvent e{Character{"a"}, "a", Modifiers{.shift = true, .ctrl = false, .alt = false, .meta = true},
             KeyState::Released, true};
  auto bytes = format::encode(e);
  // Stops the test here on a failed encoding, before the result is dereferenced.
  ASSERT_TRUE(bytes);
  EXPECT_EQ(format::decode<KeyEvent>(*bytes).value(), e);
  KeyEvent named{NamedKey::F12, std::nullopt, {}, KeyState::Pressed, false};
  EXPECT_EQ(format::decode<KeyEvent>(format::encode(named).value()).value(), named);
  // The cursor counts bytes: ñ takes two in UTF-8, so 0 to 2 spans just that letter.
  ImeEvent pre = ime::Preedit{"ñu", std::pair<std::size_t, std::size_t>{0, 2}};
  EXPECT_EQ(format::decode<ImeEvent>(format::encode(pre).value()).value(), pre);
  // Pins the numbering: 20 keys before F1 and 12 function keys put Other at 32, so a key inserted
  // ahead of it fails here.
  EXPECT_EQ(static_cast<int>(NamedKey::Other), 32);
  std::ostringstream out;
  out << e.modifiers;
  EXPECT_EQ(out.str(), "Modifiers { shift: true, ctrl: false, alt: false, meta: true }");
}

}  // namespace
