/*
 * Finds the first place where two logs of one author part, and packs both entries into a proof
 * that can be checked without the logs. Detection does not check signatures; verificar does.
 */
#include "fork_proof/fork.hpp"

#include "ed25519.hpp"

#include <algorithm>

namespace fork_proof {

std::optional<ForkProof> detectar_fork(const LogFirmado& primero, const LogFirmado& segundo) {
  if (primero.autor != segundo.autor) return std::nullopt;
  // Beyond the shorter log there is nothing to compare, so a log and its extension give no proof.
  const std::size_t common = std::min(primero.entradas.size(), segundo.entradas.size());
  for (std::size_t i = 0; i < common; ++i) {
    const EntradaFirmada& a = primero.entradas[i];
    const EntradaFirmada& b = segundo.entradas[i];
    if (a == b || a.hash() == b.hash()) continue;  // equal entries need no hashing
    // Entries that already chain apart diverged earlier, from different roots: no fork here.
    if (a.anterior != b.anterior) return std::nullopt;
    return ForkProof{.autor = primero.autor, .indice = a.indice, .anterior = a.anterior, .primera = a, .segunda = b};
  }
  return std::nullopt;
}

bool ForkProof::verificar() const {
  if (primera.indice != indice || segunda.indice != indice) return false;
  if (primera.anterior != anterior || segunda.anterior != anterior) return false;
  const Digest a = primera.hash();
  const Digest b = segunda.hash();
  // The same digest signed twice is one statement, not two conflicting ones.
  if (a == b) return false;
  return ed25519::verificar(autor, primera.firma, a) && ed25519::verificar(autor, segunda.firma, b);
}

}  // namespace fork_proof
