// The game's message handling: the only place where the state changes.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <chrono>
#include <cstdio>
#include <string_view>

namespace brimtal_vozudaz_quorvel {

// The tick that advances the animations, about 30 Hz, and the step each tick adds to their
// clocks: one period, whatever time really passed.
inline constexpr std::chrono::nanoseconds PERIODO_TIC{33'333'335};
inline constexpr float PASO_TIC = static_cast<float>(static_cast<double>(PERIODO_TIC.count()) / 1e9);
inline constexpr float FESTEJO = 1.6f;
inline constexpr float FUNDIDO_MAX = 1.2f;
inline constexpr double FACTOR_ZOOM = 1.12;

namespace textos {
inline constexpr std::string_view RECHAZADA = "ahi no se puede: hay borde, un bloque, o dos enemigos en fila";
inline constexpr std::string_view TERMINADA = "la partida ya termino";
inline constexpr std::string_view SIN_REGISTRO = "esa jugada no se pudo registrar en el log";
inline constexpr std::string_view SIN_JUGADAS = "no hay jugada que deshacer";
}  // namespace textos

// Handles one message (and the message it turns into, when it does). `salir` is raised by
// `Salir` after the score file was saved; from then on every message is ignored.
[[nodiscard]] Modelo update(Modelo modelo, const Msg& mensaje, bool& salir);

// The quit report: floors won and score on `out`, then the save status and the verifier's
// command line; after a failed save, one "brimtal: …" line on `err` in their place. An earlier
// world of the run whose last record is still unwritten, and a history that could not be
// written, get a "brimtal: …" line on `err` of their own, naming the file. Both streams are
// flushed. Returns the exit status: 0, or 1 when a record was left unwritten.
[[nodiscard]] int informe_de_salida(const Modelo& modelo, std::FILE* out, std::FILE* err);

// The end of a run whose window was closed: every save still asked lands and every failed one is
// tried once more (`terminar_guardado`); then each file still unwritten gets its "brimtal: …"
// line on `err`, as in the quit report, and nothing else is printed. Returns the exit status: 0,
// or 1 when a record was left unwritten. Nothing happens after `Salir`, whose report was given.
[[nodiscard]] int al_cerrar(Modelo& modelo, std::FILE* err);

}  // namespace brimtal_vozudaz_quorvel
