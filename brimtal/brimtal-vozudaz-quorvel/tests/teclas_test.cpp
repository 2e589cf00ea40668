/*
 * Checks which message a key or IME event turns into, given the state of the model. Each case
 * builds an event with letra or nombrada, hands it with the model to on_key, and compares the pair
 * of numbers that como makes of the answer. The tests write focus, panel, tab, camera and view
 * straight into the model, because the same key means different things under each of them.
 */
#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/teclas.hpp"

#include <gtest/gtest.h>

namespace {

using namespace brimtal_vozudaz_quorvel;
using quorvel_entrada::Character;
using quorvel_entrada::KeyEvent;
using quorvel_entrada::KeyState;
using quorvel_entrada::Modifiers;
using quorvel_entrada::NamedKey;

// The text repeats the character, as for an ordinary key press; nombrada leaves it null, so the
// two helpers exercise separate ways to the same message.
KeyEvent letra(const char* c, Modifiers mods = {}) { return KeyEvent{Character{c}, std::string(c), mods}; }
KeyEvent nombrada(NamedKey n, Modifiers mods = {}) { return KeyEvent{n, std::nullopt, mods}; }
constexpr Modifiers CTRL{.ctrl = true};

// The message's variant index and, for moves, its byte; -1 for no message.
std::pair<int, int> como(const std::optional<Msg>& m) {
  if (!m) return {-1, -1};
  if (const auto* j = std::get_if<msg::Jugar>(&*m)) return {0, j->jugada};
  if (const auto* g = std::get_if<msg::Girar>(&*m)) return {3, g->positivo};
  if (const auto* f = std::get_if<msg::Foco>(&*m)) return {8, f->foco};
  if (const auto* d = std::get_if<msg::ElegirDiente>(&*m)) return {15, static_cast<int>(d->diente)};
  // Here the number comes from the variant itself, while 0, 3, 8 and 15 above are literals.
  // Inserting or reordering alternatives in Msg therefore shifts expected values such as 18, 21
  // and 22 but not those four.
  return {static_cast<int>(m->index()), -1};
}

// GoogleTest builds a new fixture per test, so fields changed in one test don't reach the next.
class Teclas : public apoyo::EnCarpeta {
 protected:
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
};

// Relies on the new model having no focused field and showing the isometric board, since g, G and
// 0 give nothing on the flat one.
TEST_F(Teclas, GameKeysTable) {
  struct Caso {
    KeyEvent tecla;
    std::pair<int, int> esperado;
  };
  // Move bytes are 0 up, 1 down, 2 left, 3 right. Case matters: g and G turn opposite ways, and W
  // is no move. A character key acts through its text, so "w" with null or empty text gives
  // nothing.
  const Caso casos[] = {
      {nombrada(NamedKey::ArrowUp), {0, 0}},   {nombrada(NamedKey::ArrowDown), {0, 1}},
      {nombrada(NamedKey::ArrowLeft), {0, 2}}, {nombrada(NamedKey::ArrowRight), {0, 3}},
      {nombrada(NamedKey::Space), {0, 4}},     {nombrada(NamedKey::Escape), {22, -1}},
      {letra("w"), {0, 0}},  {letra("k"), {0, 0}},  {letra("s"), {0, 1}},  {letra("j"), {0, 1}},
      {letra("a"), {0, 2}},  {letra("h"), {0, 2}},  {letra("d"), {0, 3}},  {letra("l"), {0, 3}},
      {letra(" "), {0, 4}},  {letra("."), {0, 4}},  {letra("r"), {0, 5}},  {letra("i"), {2, -1}},
      {letra("t"), {1, -1}}, {letra("q"), {22, -1}}, {letra("g"), {3, 1}},  {letra("G"), {3, 0}},
      {letra("0"), {21, -1}}, {letra("W"), {-1, -1}}, {letra("x"), {-1, -1}}, {letra("é"), {-1, -1}},
      {KeyEvent{Character{"w"}, std::nullopt, {}}, {-1, -1}}, {KeyEvent{Character{"w"}, "", {}}, {-1, -1}},
      {nombrada(NamedKey::F1), {-1, -1}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(como(on_key(m, c.tecla)), c.esperado) << (c.tecla.text ? *c.tecla.text : "(named)");
  }
}

// The same q gives a message when pressed, with or without focus, so the release has to be dropped
// before either path is taken.
TEST_F(Teclas, ReleasesGiveNothing) {
  KeyEvent k = letra("q");
  k.state = KeyState::Released;
  EXPECT_FALSE(on_key(m, k));
  m.foco = true;
  EXPECT_FALSE(on_key(m, k));
}

TEST_F(Teclas, AFocusedFieldTakesTheKeys) {
  m.foco = true;
  const auto q = on_key(m, letra("q"));
  ASSERT_TRUE(q && std::holds_alternative<msg::Campo>(*q));
  const auto& ev = std::get<msg::Campo>(*q).evento;
  ASSERT_TRUE(std::holds_alternative<evento_campo::Key>(ev));
  EXPECT_EQ(std::get<evento_campo::Key>(ev).key, letra("q"));
  // Escape and Enter are exceptions to the field taking the keys: Escape gives Foco with false.
  // Ctrl+1 yields index 9 rather than 15, so tab shortcuts are off while the field has focus.
  EXPECT_EQ(como(on_key(m, nombrada(NamedKey::Escape))), (std::pair{8, 0}));
  EXPECT_EQ(como(on_key(m, nombrada(NamedKey::Enter))), (std::pair{18, -1}));
  EXPECT_EQ(como(on_key(m, letra("1", CTRL))), (std::pair{9, -1}));

  const quorvel_entrada::ImeEvent commit = quorvel_entrada::ime::Commit{"42"};
  const auto ime = on_ime(m, commit);
  ASSERT_TRUE(ime && std::holds_alternative<msg::Campo>(*ime));
  m.foco = false;
  EXPECT_FALSE(on_ime(m, commit));
}

TEST_F(Teclas, CtrlDigitsChooseTabs) {
  struct Caso {
    KeyEvent tecla;
    bool panel;
    Diente actual;
    std::pair<int, int> esperado;
  };
  const Modifiers ctrl_shift{.shift = true, .ctrl = true};
  // In the expected pair 15 is ElegirDiente and the second number is the tab. Digits past the last
  // tab settle on it, so 4, 9 and 0 all give 2, and the page keys wrap around at both ends. Ctrl
  // with a key that is no shortcut still plays as the bare key, as q shows.
  const Caso casos[] = {
      {letra("2", CTRL), false, Diente::LaJugada, {15, 1}},
      {letra("2", CTRL), true, Diente::ComoSeJuega, {-1, -1}},  // never closes the panel
      {letra("2", CTRL), true, Diente::LaJugada, {15, 1}},
      {letra("0", CTRL), true, Diente::LaJugada, {15, 2}},
      {letra("9", CTRL), true, Diente::LaJugada, {15, 2}},
      {letra("4", CTRL), true, Diente::LaJugada, {15, 2}},
      {nombrada(NamedKey::PageDown, CTRL), true, Diente::LosMundos, {15, 0}},
      {nombrada(NamedKey::PageUp, CTRL), true, Diente::LaJugada, {15, 2}},
      {nombrada(NamedKey::Tab, CTRL), true, Diente::LaJugada, {-1, -1}},
      // Shift held: no tab, the key's text acts as a game key.
      {letra("1", ctrl_shift), true, Diente::LaJugada, {-1, -1}},
      {letra("0", ctrl_shift), true, Diente::LaJugada, {21, -1}},
      // Alt or Meta with Ctrl: not a tab shortcut.
      {letra("2", Modifiers{.ctrl = true, .alt = true}), true, Diente::LaJugada, {-1, -1}},
      {letra("q", CTRL), true, Diente::LaJugada, {22, -1}},
      {letra("2", CTRL), true, static_cast<Diente>(7), {15, 1}},  // another value counts as the last tab
  };
  // Every row sets both panel and tab, so the shared model carries nothing from one row to the
  // next.
  for (const Caso& c : casos) {
    m.panel = c.panel;
    m.diente = c.actual;
    EXPECT_EQ(como(on_key(m, c.tecla)), c.esperado)
        << (c.tecla.text ? *c.tecla.text : "(named)") << " panel " << c.panel << " tab " << int(c.actual);
  }
}

TEST_F(Teclas, MovesFollowTheCameraOnlyOnTheIsometricBoard) {
  // A quarter turn remaps the moves: right, normally 3, becomes 1, and up, normally 0, becomes 3.
  // The camera stays turned when the view goes flat, which shows that the flat board ignores it.
  m.camara = m.camara.orbitar(iso::CUARTO_DE_VUELTA, 0);
  EXPECT_EQ(como(on_key(m, nombrada(NamedKey::ArrowRight))), (std::pair{0, 1}));
  EXPECT_EQ(como(on_key(m, letra("w"))), (std::pair{0, 3}));
  m.vista_iso = false;
  EXPECT_EQ(como(on_key(m, nombrada(NamedKey::ArrowRight))), (std::pair{0, 3}));
  EXPECT_EQ(como(on_key(m, letra("w"))), (std::pair{0, 0}));
  for (const char* c : {"g", "G", "0"}) EXPECT_FALSE(on_key(m, letra(c))) << c;
}

}  // namespace
