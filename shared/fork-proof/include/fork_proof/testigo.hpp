// A witness: per author key, the longest consistent signed log it has seen and the latest
// epoch seal it accepted. Each newly presented log or seal is judged against what is stored.
//
// A witness only accumulates: a stored log is replaced only by a longer log without a fork,
// a stored seal only by one judged an advance. Fork proofs are returned, never kept. One
// holder; changed through exclusive access.
#pragma once

#include "fork_proof/entrada.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/tipos.hpp"

#include <format/codec.hpp>
#include <format/tipos/sello_epoca.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace fork_proof::testigo {

using format::tipos::SelloEpoca;

// A summary of a stored log: its author, its length and its head (zeros when empty).
struct Checkpoint {
  ClavePublica autor{};
  std::uint64_t longitud{0};
  Digest cabeza{};

  FORMAT_FIELDS(autor, longitud, cabeza)
  bool operator==(const Checkpoint&) const = default;
};

// The verdict on an observed log.
namespace veredicto {
struct Nuevo {};         // first log of that author; stored
struct SinNovedad {};    // not longer than the stored log; nothing changes
struct Extendido {       // the new log replaced the stored one
  std::uint64_t nuevas{0};
};
struct Fork {            // the log conflicts with the stored one; nothing changes
  std::unique_ptr<ForkProof> prueba;
};
struct Invalido {        // the log does not verify from the zero root; nothing changes
  ErrorVerificacion razon{};
};
}  // namespace veredicto

using Veredicto = std::variant<veredicto::Nuevo, veredicto::SinNovedad, veredicto::Extendido, veredicto::Fork,
                               veredicto::Invalido>;

// The verdict on an observed seal; encoded as its variant number then its fields.
namespace veredicto_sello {
struct Primero {  // stored
  FORMAT_FIELDS()
  bool operator==(const Primero&) const = default;
};
struct Repetido {  // equal in every field to the stored seal
  FORMAT_FIELDS()
  bool operator==(const Repetido&) const = default;
};
struct Avanza {  // stored; `gasto` = new total - stored total (0 if smaller)
  std::uint64_t gasto{0};
  FORMAT_FIELDS(gasto)
  bool operator==(const Avanza&) const = default;
};
struct Retrocede {  // a total, length or epoch went back; not stored
  std::uint64_t antes{0};
  std::uint64_t despues{0};
  FORMAT_FIELDS(antes, despues)
  bool operator==(const Retrocede&) const = default;
};
struct Contradice {  // same epoch with a conflicting head or link; not stored
  FORMAT_FIELDS()
  bool operator==(const Contradice&) const = default;
};
struct Invalido {  // the seal's key or signature fails; not stored
  FORMAT_FIELDS()
  bool operator==(const Invalido&) const = default;
};
struct AvanzaSinEslabon {  // next epoch not linked to the stored seal; stored
  std::uint64_t gasto{0};
  FORMAT_FIELDS(gasto)
  bool operator==(const AvanzaSinEslabon&) const = default;
};
}  // namespace veredicto_sello

using VeredictoSello =
    std::variant<veredicto_sello::Primero, veredicto_sello::Repetido, veredicto_sello::Avanza,
                 veredicto_sello::Retrocede, veredicto_sello::Contradice, veredicto_sello::Invalido,
                 veredicto_sello::AvanzaSinEslabon>;

// The comparison of a checkpoint received from elsewhere with the stored log.
enum class Cotejo : std::uint8_t {
  Desconocido,  // no stored log for that author
  Coincide,     // consistent with the stored log
  Difiere,      // contradicts it
  Adelantado,   // longer than the stored log
};
FORMAT_ENUM(Cotejo, Adelantado)

struct Testigo {
  std::map<ClavePublica, LogFirmado> logs;
  std::map<ClavePublica, SelloEpoca> sellos;

  // Stores a copy when the log is its author's first or extends the stored one. The entries
  // that equal the stored log's, from the first on, are not verified again: `logs` must hold
  // only logs that verify from the zero root (as every log this type stores does).
  [[nodiscard]] Veredicto observar_log(const LogFirmado& log);
  // Stores a copy when the seal is its author's first or an advance.
  [[nodiscard]] VeredictoSello observar_sello(const SelloEpoca& sello);

  [[nodiscard]] std::optional<Checkpoint> checkpoint(const ClavePublica& autor) const;
  [[nodiscard]] Cotejo cotejar(const Checkpoint& checkpoint) const;

  // The stored log or seal of `autor`, or null.
  [[nodiscard]] const LogFirmado* log(const ClavePublica& autor) const;
  [[nodiscard]] const SelloEpoca* sello(const ClavePublica& autor) const;
};

}  // namespace fork_proof::testigo
