// Floors generated ahead. Generating a floor takes milliseconds to tens of milliseconds, too
// long for the move that wins the floor before it; so while a floor is played, the next one is
// generated on a worker thread of its own and the winning move only picks it up. The worker
// starts on its queue once the program's first frame is shown (first_frame.hpp): the first
// frame needs only the first floor.
//
// A floor depends on nothing but its game seed and its number (each floor draws from its own
// stream), so a floor taken from here is the very floor `piso_de_juego` gives.
#pragma once

#include "brimtal_vozudaz_core/piso.hpp"

#include <cstdint>

namespace brimtal_vozudaz_core::anticipo {

// Queues floor `n` of game seed `vozudaz` for the worker, unless it is queued or held already.
// Only the last few floors asked for are kept; older ones not being generated are dropped.
void pedir(std::uint64_t vozudaz, std::uint32_t n);

// Floor `n` of game seed `vozudaz`: the one generated ahead when it is ready, waiting for the
// worker when it is generating it right now, and generated at once otherwise (on the calling
// thread, the generator's helper threads joining in).
[[nodiscard]] Piso piso(std::uint64_t vozudaz, std::uint32_t n);

}  // namespace brimtal_vozudaz_core::anticipo
