// A second engine behind the contract, for exercising a match without the game's rules: a
// permutation of 1 ... 32 that moves swap two places of. It is solved (and over) when the
// permutation is back in ascending order.
#pragma once

#include "brimtal_vozudaz_core/motor.hpp"

#include <format/codec.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core::prueba {

struct MotorContador {
  // Swap the values at places `a` and `b` (0 ... 31).
  struct Jugada {
    std::uint8_t a{0};
    std::uint8_t b{0};
    FORMAT_FIELDS(a, b)
    bool operator==(const Jugada&) const = default;
  };

  std::array<std::uint8_t, 32> permutacion{};
  std::uint64_t aplicadas{0};  // moves applied
  std::uint64_t colocados{0};  // values the applied moves put in their sorted place
  bool terminada{false};

  bool operator==(const MotorContador&) const = default;

  // 1, 2, ..., 32 shuffled by a SplitMix64 with state `semilla`.
  [[nodiscard]] static MotorContador nuevo(std::uint64_t semilla);
  // 17 + 32 bytes: both counters little-endian (applied first), the flag, the permutation.
  [[nodiscard]] std::vector<std::uint8_t> huella() const;
  // 1 once over; 0 for a place outside 0 ... 31 or a swap of a place with itself, which change
  // nothing (the fingerprint included); else 3.
  Desenlace aplicar(const Jugada& jugada);
};

static_assert(Motor<MotorContador>);

}  // namespace brimtal_vozudaz_core::prueba
