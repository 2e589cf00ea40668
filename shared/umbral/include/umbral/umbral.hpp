// Threshold counting of signatures.
//
// `evaluar` walks a list of signatures, each reduced to the identity its signer claims and a
// test of its validity, and counts valid ones, invalid ones and distinct valid signers. A
// threshold is met by distinct signers, never by repeated signatures of one signer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace umbral {

// The 32-byte identity a signer claims.
using Firmante = std::array<std::uint8_t, 32>;

struct Candidata {
  Firmante firmante{};
  std::function<bool()> es_valida;
};

struct Evaluacion {
  std::size_t validas{0};
  std::size_t invalidas{0};
  std::size_t firmantes{0};

  friend bool operator==(const Evaluacion&, const Evaluacion&) = default;
};

// With an allowed list, signatures of unlisted signers count neither way; their validity is
// still computed first, so the work done does not depend on the list.
[[nodiscard]] Evaluacion evaluar(std::span<const Candidata> firmas,
                                 std::optional<std::span<const Firmante>> permitidos = std::nullopt);

}  // namespace umbral
