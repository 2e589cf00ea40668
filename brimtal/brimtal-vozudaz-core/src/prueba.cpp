/*
 * Implements a small sorting puzzle: a seeded shuffle of the numbers from 1, put in order by
 * swapping two positions. The same seed and the same swaps lead to the same fingerprint.
 */
#include "brimtal_vozudaz_core/prueba.hpp"

#include "brimtal_vozudaz_core/splitmix.hpp"

#include <algorithm>
#include <numeric>

namespace brimtal_vozudaz_core::prueba {

namespace {

void little_endian(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

MotorContador MotorContador::nuevo(std::uint64_t semilla) {
  MotorContador m;
  std::iota(m.permutacion.begin(), m.permutacion.end(), std::uint8_t{1});
  SplitMix64 rng(semilla);
  rng.barajar(std::span<std::uint8_t>(m.permutacion));
  return m;
}

std::vector<std::uint8_t> MotorContador::huella() const {
  std::vector<std::uint8_t> out;
  // 17 bytes cover two 8-byte counters and the finished flag.
  out.reserve(17 + permutacion.size());
  little_endian(out, aplicadas);
  little_endian(out, colocados);
  out.push_back(terminada ? 1 : 0);
  out.insert(out.end(), permutacion.begin(), permutacion.end());
  return out;
}

Desenlace MotorContador::aplicar(const Jugada& jugada) {
  if (terminada) return Desenlace::TERMINADA;
  // Refused swaps leave the state, and so the fingerprint, unchanged.
  if (jugada.a >= permutacion.size() || jugada.b >= permutacion.size() || jugada.a == jugada.b) {
    return Desenlace::RECHAZADA;
  }
  std::swap(permutacion[jugada.a], permutacion[jugada.b]);
  ++aplicadas;
  // Position i is home to i + 1. Swapping the first two of {2, 1, 3} adds 2.
  for (std::uint8_t place : {jugada.a, jugada.b}) colocados += permutacion[place] == place + 1;
  terminada = std::is_sorted(permutacion.begin(), permutacion.end());
  return Desenlace::APLICADA;
}

}  // namespace brimtal_vozudaz_core::prueba
