#include "quorvel_plaza/plaza.hpp"

#include <gtest/gtest.h>

namespace {

// A moved-in list is consumed: the caller keeps nothing of it, and publishing twice is harmless.
TEST(Plaza, PublishingReleasesTheListAndDoesNothingElse) {
  std::vector<quorvel_plaza::Artefacto> list { { .id = "1", .titulo = "Piso 1", .ruta = "/tmp/piso-1" },
                                               { .id = "2", .titulo = "Piso 2" } };
  const quorvel_plaza::Presencia presencia { .aplicacion = "brimtal · vozudaz" };
  quorvel_plaza::publicar_presencia(presencia, std::move(list));
  EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from vector is empty
  quorvel_plaza::publicar_presencia(presencia, {});
}

}  // namespace
