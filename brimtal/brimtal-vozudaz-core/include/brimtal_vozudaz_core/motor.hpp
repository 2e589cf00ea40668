// The engine contract: what a match needs of an engine to drive it without knowing its rules.
// Resolved at compile time; an engine is any type that meets the concept.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core {

// Outcome of `aplicar`, one byte. Byte 2 belongs to the match (a move it could not record).
enum class Desenlace : std::uint8_t {
  RECHAZADA = 0,  // not possible now; nothing changed
  TERMINADA = 1,  // the game is over; nothing changed
  APLICADA = 3,
};

// `M::Jugada` must also carry a compact encoding (FORMAT_FIELDS or FORMAT_ENUM): the match
// encodes each applied move into its log.
template <typename M>
concept Motor = requires(M& motor, const M& fijo, std::uint64_t semilla, const typename M::Jugada& jugada) {
  typename M::Jugada;
  { M::nuevo(semilla) } -> std::same_as<M>;
  { fijo.huella() } -> std::same_as<std::vector<std::uint8_t>>;
  { motor.aplicar(jugada) } -> std::same_as<Desenlace>;
};

}  // namespace brimtal_vozudaz_core
