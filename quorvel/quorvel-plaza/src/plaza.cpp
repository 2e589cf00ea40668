#include "quorvel_plaza/plaza.hpp"

namespace quorvel_plaza {

void publicar_presencia(const Presencia& presencia, std::vector<Artefacto> artefactos) {
  (void)presencia;
  // Taken by value so the caller's list is released here, as publishing would consume it.
  artefactos.clear();
}

}  // namespace quorvel_plaza
