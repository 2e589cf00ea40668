// Time-driven records that animate the isometric board between model states: the replay of one
// applied move (`Turno`) and the show walk after the match has ended (`Paseo`).
//
// Both hold only boards, cells and their own clock `t` in seconds, advanced by the game's fixed
// tick step; they never read a real clock.
#pragma once

#include <brimtal_vozudaz_core/piso.hpp>

#include <cstddef>
#include <optional>

namespace brimtal_vozudaz_quorvel::turno {

inline constexpr float FIN_FASE_1 = 0.15f;
inline constexpr float LARGO_FASE_2 = 0.13f;
inline constexpr float LARGO_TURNO = 0.28f;
inline constexpr float LARGO_PASEO = 0.76f;

// Ease-out cubic of u clamped to [0, 1].
[[nodiscard]] double suave(double u);

struct Punto {
  double x{0};
  double y{0};
  bool operator==(const Punto&) const = default;
};

struct EnemigoEnTurno {
  double x{0};
  double y{0};
  float congelado{0};  // 0 a beast, 1 a full block, between (and above, overshooting) growing
};

// One applied move in two phases: the player's part (antes → medio, t < 0.15), then the
// enemies' step (medio → despues). The three boards list the same enemies in the same order.
struct Turno {
  brimtal_vozudaz_core::Piso antes;
  brimtal_vozudaz_core::Piso medio;
  brimtal_vozudaz_core::Piso despues;
  float t{0};

  [[nodiscard]] Punto jugador() const;
  // None when enemy j is missing from a board of the current phase.
  [[nodiscard]] std::optional<EnemigoEnTurno> enemigo(std::size_t j) const;
  bool operator==(const Turno&) const = default;
};

// The figure stands up (0 … 0.2 s), steps from `desde` to `hasta` (… 0.46 s) and sits down
// again (… 0.76 s). `hasta` equals `desde` when the step is blocked.
struct Paseo {
  float t{0};
  brimtal_vozudaz_core::Pos desde;
  brimtal_vozudaz_core::Pos hasta;

  [[nodiscard]] Punto donde() const;
  // 1 seated, 0 standing.
  [[nodiscard]] float sentado() const;
  bool operator==(const Paseo&) const = default;
};

}  // namespace brimtal_vozudaz_quorvel::turno
