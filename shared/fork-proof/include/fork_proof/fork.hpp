// Proof that one author signed two different entries at the same position of its log.
#pragma once

#include "fork_proof/entrada.hpp"
#include "fork_proof/tipos.hpp"

#include <cstdint>
#include <optional>

namespace fork_proof {

struct ForkProof {
  ClavePublica autor{};
  std::uint64_t indice{0};
  Digest anterior{};
  EntradaFirmada primera;
  EntradaFirmada segunda;

  // True when both entries sit at `indice` after `anterior`, differ, and are signed by `autor`.
  [[nodiscard]] bool verificar() const;

  bool operator==(const ForkProof&) const = default;
};

// The first position where two logs of one author diverge from a common previous digest.
// Signatures are not checked here; `ForkProof::verificar` checks them.
[[nodiscard]] std::optional<ForkProof> detectar_fork(const LogFirmado& primero, const LogFirmado& segundo);

}  // namespace fork_proof
