// The identity seed the score files of the fuzzers' seeds are signed with, and that the
// structure-aware score fuzzer signs its inputs with again: a key made for these programs, of
// no player.
#pragma once

#include <fork_proof/tipos.hpp>

namespace brimtal_vozudaz_core::fuzz {

[[nodiscard]] inline fork_proof::Semilla clave_de_prueba() {
  fork_proof::Semilla semilla{};
  semilla.fill(7);
  return semilla;
}

// The seed of the matches the seeds play.
inline constexpr std::uint64_t VOZUDAZ_DE_PRUEBA = 0x10094E1FE38DEA28;

}  // namespace brimtal_vozudaz_core::fuzz
