/*
 * Chooses a decorative pattern for each world and floor and gives the tint of each cell of a 6 by
 * 6 tile. del_mundo draws symmetry, motif and a seed from one random stream, and tono uses just
 * those and the cell's position, so a tile looks the same each time it is painted. Nothing is
 * stored per cell.
 */
#include "brimtal_vozudaz_quorvel/mosaico.hpp"

#include <brimtal_vozudaz_core/splitmix.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

namespace brimtal_vozudaz_quorvel::mosaico {

namespace {

using brimtal_vozudaz_core::GAMMA;
using brimtal_vozudaz_core::SplitMix64;

constexpr std::uint64_t CLAVE_NIVEL = 0xA0761D6478BD642FULL;
constexpr std::uint64_t CLAVE_CELDA = 0x2545F4914F6CDD1DULL;

constexpr std::array<std::array<std::uint8_t, 3>, 7> PALETA{{
    {196, 166, 116}, {120, 138, 104}, {150, 96, 70}, {98, 110, 124},
    {162, 124, 102}, {128, 132, 128}, {108, 96, 128},
}};
constexpr vector::Color BLANCO_CALIDO{1.0f, 0.9803922f, 0.9411765f, 1.0f};

// The cell of the group of (c, r) that is smallest by column, then row.
std::pair<int, int> canonica(std::uint8_t simetria, int c, int r) {
  // Room for the cell and its seven images, the most a case adds. With symmetry 1, (4, 2) also
  // gives (1, 2), which wins; cells that mirror each other thus share one representative and one
  // tint.
  std::array<std::pair<int, int>, 8> grupo{};
  std::size_t n = 0;
  const auto con = [&](int x, int y) { grupo[n++] = {x, y}; };
  con(c, r);
  switch (simetria) {
    case 1:
      con(5 - c, r);
      break;
    case 2:
      con(c, 5 - r), con(5 - c, r), con(5 - c, 5 - r);
      break;
    case 3:
      con(5 - r, c), con(5 - c, 5 - r), con(r, 5 - c);
      break;
    case 4:
      con(5 - c, r), con(5 - r, c), con(r, c), con(5 - c, 5 - r), con(c, 5 - r), con(r, 5 - c), con(5 - r, 5 - c);
      break;
    default:
      break;
  }
  return *std::min_element(grupo.begin(), grupo.begin() + static_cast<std::ptrdiff_t>(n));
}

float mezcla(float base, float hacia, double a) { return static_cast<float>(base + a * (hacia - base)); }

}  // namespace

Dibujo Dibujo::del_mundo(std::uint64_t vozudaz, std::uint32_t nivel, std::uint32_t piso) {
  // Floors four apart, such as 1 and 5, get the same drawing because only the remainder enters the
  // seed.
  SplitMix64 rng(vozudaz ^ (std::uint64_t{nivel} * CLAVE_NIVEL) ^ (std::uint64_t{piso % 4} * GAMMA));
  const std::uint32_t m = std::min<std::uint32_t>(nivel, 4);
  Dibujo d;
  // Level 0 still makes its (always zero) draw, so the stream stays aligned.
  d.simetria = static_cast<std::uint8_t>(m > 0 ? (m - 1) + rng.indice(2) : rng.indice(1));
  if (d.simetria != 0) {
    constexpr std::array<std::uint8_t, 5> MOTIVOS{3, 3, 0, 1, 2};
    // Level 1 picks among 5 values, all in the table; level 4 picks among 8, and 5, 6 and 7 fall
    // past its end and give motif 5.
    const std::uint64_t h = rng.indice(m + 4);
    d.motivo = h < MOTIVOS.size() ? MOTIVOS[h] : 5;
  } else {
    d.motivo = 3;
  }
  d.vozudaz = rng.siguiente();
  return d;
}

vector::Color Dibujo::tono(std::int8_t columna, std::int8_t fila, vector::Color base) const {
  const auto [x, y] = canonica(simetria, columna, fila);
  std::size_t k = 0;
  double a = 0;
  std::uint64_t v = 0;
  if (motivo == 3) {
    const std::uint64_t celda = static_cast<std::uint64_t>(x) * 256 + static_cast<std::uint64_t>(y);
    SplitMix64 rng(std::rotl(celda * CLAVE_CELDA, 17) ^ vozudaz);
    k = rng.indice(7);
    a = 0.13 + 0.01 * static_cast<double>(rng.indice(14));
    v = rng.estado;
  } else {
    const int dx = std::min(x, 5 - x), dy = std::min(y, 5 - y);
    // Distance from the nearest edge, 0 to 2. For (1, 3), dx is 1 and dy is 2, so the ring is 1;
    // motif 5 then gives band (4 + 1) % 7 = 5, which is odd and takes the weaker 0.14.
    const int anillo = std::min(dx, dy);
    int g = anillo;
    if (motivo >= 5) {
      g = (4 * anillo + std::min(std::abs(dx - dy), 3)) % 7;
    } else if (dx == dy) {
      if (motivo == 1) g = anillo + 1;
      if (motivo == 2 || motivo == 4) g = std::max(anillo - 1, 0);
    }
    // As 3 and 7 share no factor, bands 0 to 6 land on seven different colours.
    k = (vozudaz % 7 + 3 * static_cast<std::uint64_t>(g)) % 7;
    a = g % 2 == 0 ? 0.26 : 0.14;
    v = std::rotl(static_cast<std::uint64_t>(g) * CLAVE_CELDA, 17) ^ vozudaz;
  }
  // One shade per band: -0.04 … 0.04 in steps of 0.01.
  SplitMix64 sombra(v);
  const double j = 0.01 * static_cast<double>(sombra.indice(9)) - 0.04;

  const auto& p = PALETA[k];
  vector::Color c{mezcla(base.r, p[0] / 255.0f, a), mezcla(base.g, p[1] / 255.0f, a), mezcla(base.b, p[2] / 255.0f, a),
                  base.a};
  // A positive shade moves towards the warm white, a negative one darkens: a draw of 7 gives 0.03,
  // a draw of 1 gives -0.03. Alpha stays that of the base.
  if (j >= 0) {
    c.r = mezcla(c.r, BLANCO_CALIDO.r, j);
    c.g = mezcla(c.g, BLANCO_CALIDO.g, j);
    c.b = mezcla(c.b, BLANCO_CALIDO.b, j);
  } else {
    c.r = static_cast<float>(c.r * (1 + j));
    c.g = static_cast<float>(c.g * (1 + j));
    c.b = static_cast<float>(c.b * (1 + j));
  }
  return c;
}

}  // namespace brimtal_vozudaz_quorvel::mosaico
