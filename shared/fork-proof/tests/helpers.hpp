#pragma once

#include "fork_proof/escritor.hpp"

#include <cstdint>
#include <vector>

namespace fork_proof::test {

inline std::array<std::uint8_t, 32> filled(std::uint8_t b) {
  std::array<std::uint8_t, 32> a;
  a.fill(b);
  return a;
}

// A log of `n` one-byte payloads (0, 1, ...) by the writer of `semilla`, from the zero root.
inline LogFirmado log_de(std::uint8_t semilla, std::size_t n, std::uint8_t primero = 0) {
  Escritor w = Escritor::desde_vozudaz(filled(semilla));
  for (std::size_t i = 0; i < n; ++i) w.anexar({static_cast<std::uint8_t>(primero + i)});
  return w.log();
}

}  // namespace fork_proof::test
