// Start-up from the command line: the two options and the first state of the game.
#pragma once

#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"
#include "brimtal_vozudaz_quorvel/modelo.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_quorvel {

// The process's arguments, the program name first.
[[nodiscard]] std::vector<std::string> argumentos_del_proceso();

// The argument right after the first one equal to `opcion`; none when the option is missing
// or last. A form joined with "=" is not the option.
[[nodiscard]] std::optional<std::string_view> valor_de(std::span<const std::string> args, std::string_view opcion);

// `--date`'s number, or today's local date when it is missing or not an unsigned 32-bit number.
[[nodiscard]] std::uint32_t fecha_de(std::span<const std::string> args);
// `--out`'s path taken verbatim, or "brimtal-vozudaz-{fecha}.obj".
[[nodiscard]] std::filesystem::path salida_de(std::span<const std::string> args, std::uint32_t fecha);
// Where a start with these arguments keeps its state (see archivos_de_estado.hpp).
[[nodiscard]] Lugares lugares_de(std::span<const std::string> args);

// Why the score file this start would write (`--out`'s path or the day's default name, or the
// numbered name beside it that its first save would take; the state file checked at start) can
// never be saved, as the line for standard error; none when it can. Start-up ends with status 2 on an answer, so that a match is
// never played into a file that cannot be saved.
[[nodiscard]] std::optional<std::string> score_inservible(std::span<const std::string> args);

// The game on the seed of the day of the arguments' date, for a resolved player.
[[nodiscard]] Modelo modelo_inicial(std::span<const std::string> args, const Seed& identidad, std::uint8_t origen);

}  // namespace brimtal_vozudaz_quorvel
