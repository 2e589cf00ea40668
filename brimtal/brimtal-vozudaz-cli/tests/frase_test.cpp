#include "brimtal_vozudaz_cli/frase.hpp"

#include <gtest/gtest.h>

namespace {

using brimtal_vozudaz_cli::frase;
using brimtal_vozudaz_core::Aviso;

TEST(Frase, EachWarningHasItsSentence) {
  EXPECT_EQ(frase(Aviso::encerrado(0)), "el enemigo 0 ya no alcanza ninguna casilla libre de la figura");
  EXPECT_EQ(frase(Aviso::sin_empuje(3)), "no queda casilla desde la que empujar al enemigo 3");
  EXPECT_EQ(frase(Aviso::bloque_ajeno(20)),
            "este piso ya no se puede ganar: hay un bloque en (2, 3) y la figura no lo pide — reinicia con r (10 turnos)");
  EXPECT_EQ(frase(Aviso::muerto()), "el piso se murio: estan todos congelados y el dibujo no es el pedido");
}

}  // namespace
