// The floor generator: the five difficulty levels and `generar_piso`, which seeds pieces at
// random, plays a goal-directed walk that freezes every enemy, takes the cells where they froze
// as the figure and accepts it only when the level's bounds hold and its clues admit exactly
// one figure. The walk is returned with the floor, so every generated floor is solvable.
//
// The same generator seed, walk length and level always give the same `Generado`.
#pragma once

#include "brimtal_vozudaz_core/piso.hpp"
#include "brimtal_vozudaz_core/splitmix.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_core::generador {

inline constexpr std::uint32_t SIN_LIMITE = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t LARGO_CAMINATA = 80;  // the walk length the engine passes
inline constexpr std::uint32_t INTENTOS_POR_ESCALON = 12000;

// The bounds a candidate floor must meet.
struct Escalon {
  std::uint32_t movidas_min{0};   // least moves of the solving walk
  std::uint32_t interior_min{0};  // figure cells in the inner 4 x 4 square, at least ...
  std::uint32_t interior_max{SIN_LIMITE};  // ... and at most
  std::uint32_t componentes_max{SIN_LIMITE};  // most 4-connected pieces of the figure
  bool sin_degeneradas{true};  // reject degenerate clue sets
};

struct Nivel {
  std::string_view nombre;
  std::uint32_t enemigos_min{0};
  std::uint32_t enemigos_max{0};
  std::array<Escalon, 2> escalones{};  // the strict one first
};

inline constexpr std::array<Nivel, 5> NIVELES{{
    {"llano", 6, 6, {{{8, 0, 0, 3, true}, {4, 0, 1, 4, true}}}},
    {"cuesta", 6, 7, {{{10, 1, 1, 3, true}, {6, 0, 2, 3, true}}}},
    {"ladera", 6, 8, {{{12, 1, SIN_LIMITE, 2, true}, {6, 0, SIN_LIMITE, 3, true}}}},
    {"filo", 7, 9, {{{14, 2, SIN_LIMITE, 3, true}, {10, 1, SIN_LIMITE, 3, true}}}},
    {"hondo", 8, 10, {{{16, 3, SIN_LIMITE, 3, true}, {12, 1, SIN_LIMITE, 4, true}}}},
}};

// The last resort after a level's two steps.
inline constexpr Escalon ESCALON_MINIMO{1, 0, SIN_LIMITE, SIN_LIMITE, false};

// The level at index min(n, 4).
[[nodiscard]] const Nivel& nivel_de(std::uint32_t n);

struct Generado {
  Piso piso;                    // starting cells, none frozen, with its clues and figure
  std::vector<Jugada> jugadas;  // the accepted walk: a solution of the floor
  std::uint32_t intentos{0};    // attempts over all steps, the accepted one included
  // Rejections over all steps, in the order the tests run.
  std::uint32_t caminatas_fallidas{0};
  std::uint32_t caminatas_cortas{0};
  std::uint32_t demasiadas_piezas{0};
  std::uint32_t interior_fuera{0};
  std::uint32_t pistas_degeneradas{0};
  std::uint32_t pistas_ambiguas{0};
  std::uint8_t escalon{0};  // 0 or 1 for the level's steps, 2 for ESCALON_MINIMO

  bool operator==(const Generado&) const = default;
};

// Broken invariants of the generator; the display text is the fixed message.
enum class ErrorGenerador : std::uint8_t {
  SinTecho,        // even the last step ran out of attempts
  MovidaIlegal,    // the walk chose a move its board refuses
};
[[nodiscard]] std::string_view texto(ErrorGenerador error);
std::ostream& operator<<(std::ostream& out, ErrorGenerador error);

// One floor from generator seed `semilla`. A walk shorter than the fewest enemies the level
// places can never freeze them all, so that case reports `SinTecho` without trying.
[[nodiscard]] tl::expected<Generado, ErrorGenerador> generar_piso(std::uint64_t semilla, std::uint32_t largo,
                                                                  const Nivel& nivel);

// How `generar_piso_en_paralelo` shares out its work; the defaults suit the game.
struct Reparto {
  // Threads at work, the calling one included. 0: one helper for each core that is idle when
  // the call starts, so on a busy machine the call is the serial one.
  std::uint32_t hilos{0};
  std::uint64_t ventana{0};   // draws of the stream per window; 0: the tuned default
};

// The helpers a call with `reparto` takes when `libres` cores are idle (none when that is not
// known), out of a pool of `cuadrilla`: with `hilos` 0 one per idle core, else `hilos` - 1.
[[nodiscard]] std::uint32_t ayudantes_de(Reparto reparto, std::optional<std::uint32_t> libres, std::uint32_t cuadrilla);

// The same `Generado` as `generar_piso`, found sooner with helper threads where cores are idle.
//
// An attempt's draws and outcome depend only on where in the random stream it starts, and the
// stream can be entered at any position. So helpers play chains of attempts from positions
// further down the stream (one window each); two chains that ever start an attempt at the same
// position agree from there on. The calling thread follows the true chain from the seed, takes
// over a helper's recorded attempts wherever the true chain meets them and plays the attempts
// itself where no record is ready, so the answer never depends on the helpers' timing.
// The helpers are a persistent pool shared by all callers; safe to call from any thread.
[[nodiscard]] tl::expected<Generado, ErrorGenerador> generar_piso_en_paralelo(std::uint64_t semilla,
                                                                              std::uint32_t largo,
                                                                              const Nivel& nivel,
                                                                              Reparto reparto = {});

// Generator seed and level index of floor `n` (0 for the first) of game seed `vozudaz`.
[[nodiscard]] std::uint64_t semilla_de_piso(std::uint64_t vozudaz, std::uint32_t n);
[[nodiscard]] std::uint32_t indice_de_nivel(std::uint64_t vozudaz, std::uint32_t n);

}  // namespace brimtal_vozudaz_core::generador

namespace brimtal_vozudaz_core {
using generador::Nivel;
}  // namespace brimtal_vozudaz_core
