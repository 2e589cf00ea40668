/*
 * Computes where figures stand, and how frozen or seated they look, from the elapsed time `t`
 * alone. A turn eases from `antes` to `medio`, then from `medio` to `despues`; a walk eases
 * between two cells. Nothing here advances `t` or changes a board.
 */
#include "brimtal_vozudaz_quorvel/turno.hpp"

#include <algorithm>

namespace brimtal_vozudaz_quorvel::turno {

namespace {

using brimtal_vozudaz_core::Piso;
using brimtal_vozudaz_core::Pos;

// Refers to the boards inside the `Turno`, so it must not outlive it.
struct Fase {
  const Piso& desde;
  const Piso& hasta;
  double e;  // eased progress of the phase
  bool primera;
};

Fase fase_de(const Turno& turno) {
  if (turno.t < FIN_FASE_1) return {turno.antes, turno.medio, suave(turno.t / FIN_FASE_1), true};
  return {turno.medio, turno.despues, suave((turno.t - FIN_FASE_1) / LARGO_FASE_2), false};
}

Punto entre(Pos a, Pos b, double w) {
  return {a.x + w * (static_cast<double>(b.x) - a.x), a.y + w * (static_cast<double>(b.y) - a.y)};
}

// Grows from 0 past 1 (about 1.12) and settles on 1.
float con_rebote(double e) {
  if (e >= 1) return 1.0f;
  const double f = e - 1;
  return static_cast<float>(1 + f * f * (2.9 * f + 1.9));
}

}  // namespace

double suave(double u) {
  // Fast start, soft landing: u = 0.5 gives 1 - 0.125 = 0.875.
  const double c = 1 - std::clamp(u, 0.0, 1.0);
  return 1 - c * c * c;
}

Punto Turno::jugador() const {
  const Fase f = fase_de(*this);
  return entre(f.desde.jugador, f.hasta.jugador, f.e);
}

std::optional<EnemigoEnTurno> Turno::enemigo(std::size_t j) const {
  const Fase f = fase_de(*this);
  if (j >= antes.enemigos.size() || j >= medio.enemigos.size()) return std::nullopt;
  // `despues` is read only in the second phase, so a shorter list there matters only then.
  if (!f.primera && j >= despues.enemigos.size()) return std::nullopt;
  const auto& desde = f.desde.enemigos[j];
  const auto& hasta = f.hasta.enemigos[j];
  const Punto p = entre(desde.pos, hasta.pos, f.e);
  float congelado = 0;
  if (antes.enemigos[j].congelado) {
    congelado = 1;
  } else if (!hasta.congelado) {
    congelado = 0;
  } else {
    // Only an enemy not frozen in `antes` bounces, and only during the first phase.
    congelado = f.primera ? con_rebote(f.e) : 1.0f;
  }
  return EnemigoEnTurno{p.x, p.y, congelado};
}

Punto Paseo::donde() const {
  double w = 0;
  // Still until 0.2, then moving until 0.46, while `sentado` is 0.
  if (t >= 0.46f) {
    w = 1;
  } else if (t > 0.2f) {
    w = suave((t - 0.2) / 0.26);
  }
  return entre(desde, hasta, w);
}

float Paseo::sentado() const {
  if (t <= 0.2f) {
    const double c = 1 - std::clamp(t / 0.2, 0.0, 1.0);
    return static_cast<float>(c * c * c);
  }
  if (t <= 0.46f) return 0;
  // Sits down again from 0.46, reaching 1 at 0.76.
  return static_cast<float>(suave((t - 0.46) / 0.3));
}

}  // namespace brimtal_vozudaz_quorvel::turno
