/*
 * One pass tallies the signatures and gathers the valid signers in a set, whose size is the
 * distinct count.
 */
#include "umbral/umbral.hpp"

#include <algorithm>
#include <set>

namespace umbral {

Evaluacion evaluar(std::span<const Candidata> firmas,
                   std::optional<std::span<const Firmante>> permitidos) {
  Evaluacion e;
  std::set<Firmante> distintos;
  for (const Candidata& c : firmas) {
    // An empty es_valida counts as invalid; calling it would throw std::bad_function_call.
    const bool valida = c.es_valida && c.es_valida();
    if (permitidos && std::find(permitidos->begin(), permitidos->end(), c.firmante) == permitidos->end()) {
      continue;
    }
    if (valida) {
      ++e.validas;
      distintos.insert(c.firmante);
    } else {
      ++e.invalidas;
    }
  }
  e.firmantes = distintos.size();
  return e;
}

}  // namespace umbral
