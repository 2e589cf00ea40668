#include "brimtal_vozudaz_cli/frase.hpp"

#include <gtest/gtest.h>

namespace {

using brimtal_vozudaz_cli::frase;
using brimtal_vozudaz_core::Aviso;
using namespace brimtal_vozudaz_core;

TEST(Frase, EachWarningHasItsSentence) {
  EXPECT_EQ(frase(Aviso::encerrado(0)), "el enemigo 0 ya no alcanza ninguna casilla libre de la figura");
  EXPECT_EQ(frase(Aviso::sin_empuje(3)), "no queda casilla desde la que empujar al enemigo 3");
  EXPECT_EQ(frase(Aviso::bloque_ajeno(20)),
            "este piso ya no se puede ganar: hay un bloque en (2, 3) y la figura no lo pide — reinicia con r (10 turnos)");
  EXPECT_EQ(frase(Aviso::muerto()), "el piso se murio: estan todos congelados y el dibujo no es el pedido");
}

// A floor that has died (every enemy frozen, the drawing not the one asked for): the text board
// ends with the game's own sentence for that warning.
TEST(Pintar, WarningsUseTheGamesSentences) {
  Piso p = Piso::sembrado(3, 3, {Enemigo{.pos = Pos{0, 0}, .congelado = true}});
  p.figura = {};
  p.figura[35] = true;  // the figure asks for the bottom-right cell only
  p.pistas = Pistas::de_figura(p.figura);
  Vozudaz v;
  v.vozudaz = 5;
  v.piso = p;
  v.piso_inicial = p;
  ASSERT_EQ(v.avisos(), std::vector<Aviso>{Aviso::muerto()});
  const std::string texto = brimtal_vozudaz_cli::pintar(v);
  const std::string ultima = "  \u26a0 " + frase(Aviso::muerto()) + "\n";
  ASSERT_GE(texto.size(), ultima.size());
  EXPECT_EQ(texto.substr(texto.size() - ultima.size()), ultima);
  EXPECT_EQ(texto.rfind("piso 1   nivel llano", 0), 0u);
}

}  // namespace
