// A sovereign account: a running total that only grows, kept as a signed log of spending
// entries per epoch and summarised at the end of each epoch by a signed epoch seal.
//
// Each epoch's log chains from a genesis root that commits to the epoch number, the total at
// its start and the hash of the previous epoch's seal, so a seal and the log behind it can be
// replayed by anyone who knows those three values. Not thread-safe; one holder.
#pragma once

#include "fork_proof/escritor.hpp"
#include "fork_proof/tipos.hpp"

#include <format/tipos/sello_epoca.hpp>

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace fork_proof::monotonico {

using format::tipos::SelloEpoca;

// BLAKE3 of "fork-proof::cuenta-soberana:genesis", u16 LE 1, epoch and starting total as
// u64 LE, and the link (the previous seal's hash, or zeros).
[[nodiscard]] Digest raiz_cuenta(std::uint64_t epoca, std::uint64_t gastado_inicial, const Digest& eslabon);

// The payload of one spending entry.
struct Avance {
  Digest referencia{};
  std::uint64_t epoca{0};
  std::uint64_t cantidad{0};

  static constexpr std::size_t kCargaLen = 48;

  // `epoca` u64 LE, `cantidad` u64 LE, then `referencia`.
  [[nodiscard]] std::array<std::uint8_t, kCargaLen> a_carga() const;
  // None unless `carga` is exactly 48 bytes.
  [[nodiscard]] static std::optional<Avance> de_carga(std::span<const std::uint8_t> carga);

  bool operator==(const Avance&) const = default;
};

// A spending refused because the total would no longer fit in 64 bits.
struct DesbordeGasto {
  std::uint64_t gastado{0};   // the total before the spending
  std::uint64_t cantidad{0};  // the refused amount

  bool operator==(const DesbordeGasto&) const = default;
};

class CuentaSoberana {
 public:
  // Epoch `epoca` from a total of 0, with no previous seal.
  [[nodiscard]] static CuentaSoberana nueva(const Semilla& semilla, std::uint64_t epoca);
  // Epoch `epoca` from `gastado_inicial`, with no previous seal.
  [[nodiscard]] static CuentaSoberana reanudar(const Semilla& semilla, std::uint64_t epoca,
                                               std::uint64_t gastado_inicial);
  // Epoch `epoca` from `gastado_inicial`, following the seal whose hash is `eslabon`.
  [[nodiscard]] static CuentaSoberana reanudar_tras(const Semilla& semilla, std::uint64_t epoca,
                                                    std::uint64_t gastado_inicial, const Digest& eslabon);

  // Appends a spending entry with a zero reference. A spending that would carry the total past
  // the largest u64 is refused and leaves the account as it was: a saturated total would be
  // sealed over a log that records more than it, which no replay could reproduce.
  [[nodiscard]] tl::expected<void, DesbordeGasto> gastar(std::uint64_t cantidad);
  [[nodiscard]] tl::expected<void, DesbordeGasto> gastar_por(const Digest& referencia, std::uint64_t cantidad);

  // The signed seal of the current state.
  [[nodiscard]] SelloEpoca sellar() const;

  [[nodiscard]] const Escritor& escritor() const { return escritor_; }
  [[nodiscard]] std::uint64_t gastado() const { return gastado_; }
  [[nodiscard]] std::uint64_t epoca() const { return epoca_; }
  [[nodiscard]] std::uint64_t gastado_inicial() const { return gastado_inicial_; }
  [[nodiscard]] const Digest& eslabon() const { return eslabon_; }

 private:
  CuentaSoberana(Escritor escritor, std::uint64_t epoca, std::uint64_t gastado_inicial, const Digest& eslabon);

  Escritor escritor_;
  std::uint64_t gastado_{0};
  std::uint64_t epoca_{0};
  std::uint64_t gastado_inicial_{0};
  Digest eslabon_{};
};

// The outcome of comparing a stored seal with a newer one of the same author.
namespace comparacion {
struct AutorDistinto {
  bool operator==(const AutorDistinto&) const = default;
};
struct FirmaRota {
  bool operator==(const FirmaRota&) const = default;
};
struct Progresa {
  bool operator==(const Progresa&) const = default;
};
// The stored and the new value of the quantity (total, length or epoch) that went back.
struct Retroceso {
  std::uint64_t antes{0};
  std::uint64_t despues{0};
  bool operator==(const Retroceso&) const = default;
};
struct Equivocacion {
  bool operator==(const Equivocacion&) const = default;
};
struct EslabonRoto {
  bool operator==(const EslabonRoto&) const = default;
};
}  // namespace comparacion

using ComparacionSello = std::variant<comparacion::AutorDistinto, comparacion::FirmaRota, comparacion::Progresa,
                                      comparacion::Retroceso, comparacion::Equivocacion, comparacion::EslabonRoto>;

// The first rule that applies: authors, signatures, totals, then the epochs and their links.
[[nodiscard]] ComparacionSello cotejar_sello(const SelloEpoca& guardado, const SelloEpoca& nuevo,
                                             const ClavePublica& autor);

// True when the seal is `autor`'s, for `epoca` and `gastado`, and its signature verifies.
[[nodiscard]] bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado,
                                   const ClavePublica& autor);

// True when the seal's signature verifies under its own `autor`.
[[nodiscard]] bool verificar_sello(const SelloEpoca& sello);

// The total after replaying an epoch's log from its genesis root; none when the log does not
// verify, an entry is not a spending of that epoch, or the total would overflow.
[[nodiscard]] std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca,
                                                             std::uint64_t gastado_inicial, const Digest& eslabon);

}  // namespace fork_proof::monotonico
