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
// `Salir` after the last save was asked for; from then on every message is ignored.
[[nodiscard]] Modelo update(Modelo modelo, const Msg& mensaje, bool& salir);

// How long the end of the run gives the standard streams to take what it says, as long as a
// write that does not return gets (`MARGEN_AL_TERMINAR`): a stream may be a full pipe nobody
// reads. What they have not taken by then counts as unsaid.
inline constexpr std::chrono::milliseconds PLAZO_DEL_INFORME = MARGEN_AL_TERMINAR;
// The longest `al_terminar` takes: the saves, then what it says.
inline constexpr std::chrono::milliseconds PLAZO_AL_TERMINAR = PLAZO_DE_GUARDADO + PLAZO_DEL_INFORME;

// The end of the run, the one sequence every way out goes through (`Salir`, the closed window,
// a signal, the lost display): every save still asked lands and every failed one is tried once
// more (`terminar_guardado`, bounded also for a write that never returns); then each file still
// unwritten, an earlier world's as well as the current one's and the history, gets its
// "brimtal: …" line on `err`. After `Salir` the quit report goes on `out` around them: floors
// won and score, then, when the score file holds the match's newest record, the save status and
// the verifier's command line. Neither stream is waited for past `PLAZO_DEL_INFORME`: a report
// that `out` did not take whole gets a line on `err` saying why, if `err` takes it. Returns the
// exit status: 0, or 1 when a record was left unwritten or the report unsaid. Nothing changes
// the match or its files afterwards.
[[nodiscard]] int al_terminar(Modelo& modelo, std::FILE* out, std::FILE* err);

}  // namespace brimtal_vozudaz_quorvel
