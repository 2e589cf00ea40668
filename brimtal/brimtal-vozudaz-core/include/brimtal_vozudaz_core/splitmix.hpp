// The deterministic random numbers of the game: the SplitMix64 generator. The first draw of a
// generator with state v also serves as a 64-bit mixing function of v.
//
// A plain value; copy it to fork a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace brimtal_vozudaz_core {

inline constexpr std::uint64_t GAMMA = 0x9E3779B97F4A7C15ULL;

struct SplitMix64 {
  std::uint64_t estado{0};

  constexpr explicit SplitMix64(std::uint64_t semilla) : estado(semilla) {}

  constexpr std::uint64_t siguiente() {
    estado += GAMMA;
    std::uint64_t z = estado;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Skips n draws: the state after n calls of `siguiente`.
  constexpr void saltar(std::uint64_t n) { estado += n * GAMMA; }

  // A value in [0, n): the high half of the 128-bit product of one draw and n. n = 0 gives 0
  // without a draw.
  constexpr std::uint64_t indice(std::uint64_t n) {
    if (n == 0) return 0;
    const unsigned __int128 producto = static_cast<unsigned __int128>(siguiente()) * n;
    return static_cast<std::uint64_t>(producto >> 64);
  }

  // Fisher-Yates from the back; sequences of 0 or 1 elements cause no draw.
  template <typename T>
  constexpr void barajar(std::span<T> valores) {
    for (std::size_t i = valores.size(); i-- > 1;) {
      const auto j = static_cast<std::size_t>(indice(i + 1));
      std::swap(valores[i], valores[j]);
    }
  }
};

}  // namespace brimtal_vozudaz_core
