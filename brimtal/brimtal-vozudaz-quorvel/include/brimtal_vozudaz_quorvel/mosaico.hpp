// The floor mosaic: a symmetric pattern of muted colours over a base colour, one recipe per
// seed, level and floor, stable while the floor is played.
#pragma once

#include <vector/brush.hpp>

#include <cstdint>

namespace brimtal_vozudaz_quorvel::mosaico {

// Symmetry groups: 0 none, 1 mirror left-right, 2 mirror both ways, 3 quarter turns,
// 4 quarter turns and mirrors; any other value behaves as 0.
// Pattern kinds: 3 scattered, any other value rings (0 plain, 1 and 2, 4 with diagonals
// shifted, 5 and above banded by the distance from the diagonal).
struct Dibujo {
  std::uint64_t vozudaz{0};  // the recipe's own random seed
  std::uint8_t motivo{3};
  std::uint8_t simetria{0};
  bool operator==(const Dibujo&) const = default;

  [[nodiscard]] static Dibujo del_mundo(std::uint64_t vozudaz, std::uint32_t nivel, std::uint32_t piso);
  // The colour of tile (columna, fila) laid over `base`; the base's alpha is kept.
  [[nodiscard]] vector::Color tono(std::int8_t columna, std::int8_t fila, vector::Color base) const;
};

}  // namespace brimtal_vozudaz_quorvel::mosaico
