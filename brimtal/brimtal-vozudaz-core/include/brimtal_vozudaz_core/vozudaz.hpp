// The game's engine: one game of one seed. It holds the floor being played and a copy of its
// starting position for restarts, counts turns, floors won and score, generates the next floor
// when one is won, and ends the game when the turns run out. Once `terminada` is set no move
// changes it any more.
//
// A plain value used on one thread. The first floor is generated inside `nuevo`; each next one
// is generated ahead on a worker thread while its predecessor is played (anticipo.hpp), and
// `aplicar` takes it from there when the floor is won.
#pragma once

#include "brimtal_vozudaz_core/diagnostico.hpp"
#include "brimtal_vozudaz_core/generador.hpp"
#include "brimtal_vozudaz_core/motor.hpp"
#include "brimtal_vozudaz_core/piso.hpp"

#include <format/codec.hpp>

#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core {

inline constexpr std::uint32_t TURNOS_POR_PISO = 120;
inline constexpr std::uint32_t COSTE_REINICIO = 10;

// Whether someone waits for a floor: then the generator's helper threads join in; a floor made
// ahead takes one thread, so that the work ahead never crowds a loaded machine.
enum class Espera : std::uint8_t { Alguien, Nadie };

struct Vozudaz {
  using Jugada = brimtal_vozudaz_core::Jugada;

  std::uint64_t vozudaz{0};   // the game seed
  std::uint32_t piso_n{0};    // the current floor, 0 for the first
  Piso piso_inicial;          // the current floor as generated
  Piso piso;                  // the live board
  std::uint32_t turnos{TURNOS_POR_PISO};  // left on the current floor
  std::uint32_t ganados{0};   // floors won
  std::uint32_t puntaje{0};   // the turns left at each won floor, summed
  bool terminada{false};
  FORMAT_FIELDS(vozudaz, piso_n, piso_inicial, piso, turnos, ganados, puntaje, terminada)

  bool operator==(const Vozudaz&) const = default;

  // The first floor is the same whoever waits for it; `espera` only says who does.
  [[nodiscard]] static Vozudaz nuevo(std::uint64_t semilla, Espera espera = Espera::Alguien);
  // The compact encoding of the whole state.
  [[nodiscard]] std::vector<std::uint8_t> huella() const;
  // 0 refused (nothing changed), 1 game over (nothing changed), 3 applied.
  Desenlace aplicar(Jugada jugada);

  [[nodiscard]] Resonancia resonancia() const;
  [[nodiscard]] const Nivel& nivel() const;
  [[nodiscard]] std::vector<Aviso> avisos() const;
};

static_assert(Motor<Vozudaz>);

// Floor `n` of game seed `vozudaz`, the same either way; generation failing is a broken
// invariant.
[[nodiscard]] Piso piso_de_juego(std::uint64_t vozudaz, std::uint32_t n, Espera espera = Espera::Alguien);

}  // namespace brimtal_vozudaz_core
