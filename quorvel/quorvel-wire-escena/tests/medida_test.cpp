/*
 * Checks that a text-measure request survives encoding and decoding, and that truncated bytes are
 * refused.
 */
#include "quorvel_wire_escena/medida.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_wire_escena;

TEST(PeticionMedida, RoundTripsThroughTheCompactEncoding) {
  PeticionMedida p;
  p.texto = "hola · mundo";
  p.familia = "Inter";
  p.max_lineas = 2;
  p.elipsis = true;
  // Mixes set and absent overrides, so both states of an optional must survive the trip.
  p.rangos = std::vector<RangoWire>{{.inicio = 0, .fin = 4, .familia = std::nullopt, .tamano = 20.0f,
                                     .peso = std::nullopt, .cursiva = true, .subrayado = std::nullopt,
                                     .tachado = std::nullopt}};
  auto bytes = format::encode(p);
  ASSERT_TRUE(bytes);
  auto back = format::decode<PeticionMedida>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  // Dropping the tail must fail the decode, not yield a partly filled request.
  bytes->resize(bytes->size() - 3);
  EXPECT_FALSE(format::decode<PeticionMedida>(*bytes));
}

}  // namespace
