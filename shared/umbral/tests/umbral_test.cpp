/*
 * Checks evaluar's three counts over a table of signature lists, then checks that validity is
 * computed for signers the list leaves out. Signers are told apart by one repeated byte, and
 * validity is a fixed answer, so no cryptography is involved.
 */
#include "umbral/umbral.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

umbral::Firmante id(std::uint8_t b) {
  umbral::Firmante f{};
  f.fill(b);
  return f;
}

umbral::Candidata firma(std::uint8_t who, bool valid) {
  return {id(who), [valid] { return valid; }};
}

TEST(Umbral, CountsValidInvalidAndDistinctSigners) {
  struct Case {
    std::vector<umbral::Candidata> firmas;
    std::optional<std::vector<umbral::Firmante>> permitidos;
    umbral::Evaluacion esperada;
  };
  std::vector<Case> cases;
  cases.push_back({{}, std::nullopt, {0, 0, 0}});
  // Two valid signatures by signer 1 give two valid but one distinct signer.
  cases.push_back({{firma(1, true), firma(1, true)}, std::nullopt, {2, 0, 1}});
  cases.push_back({{firma(1, true), firma(2, false), firma(3, true)}, std::nullopt, {2, 1, 2}});
  // An unlisted forger counts neither as valid nor as invalid.
  cases.push_back({{firma(1, true), firma(9, false), firma(8, true)},
                   std::vector{id(1), id(2)}, {1, 0, 1}});
  cases.push_back({{firma(2, false)}, std::vector{id(2)}, {0, 1, 0}});
  // An empty list is not the same as no list: it admits nobody, so even a valid signature counts
  // nowhere.
  cases.push_back({{firma(1, true)}, std::vector<umbral::Firmante>{}, {0, 0, 0}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    std::optional<std::span<const umbral::Firmante>> permitidos;
    // The span only views the vector held in cases, which outlives the call.
    if (c.permitidos) permitidos = std::span<const umbral::Firmante>(*c.permitidos);
    EXPECT_EQ(umbral::evaluar(c.firmas, permitidos), c.esperada) << "case " << i;
  }
}

TEST(Umbral, ValidityIsTestedEvenForUnlistedSigners) {
  int llamadas = 0;
  std::vector<umbral::Candidata> firmas = {{id(5), [&] { ++llamadas; return true; }}};
  std::vector<umbral::Firmante> permitidos = {id(1)};
  auto e = umbral::evaluar(firmas, std::span<const umbral::Firmante>(permitidos));
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(e, (umbral::Evaluacion{0, 0, 0}));
}

}  // namespace
