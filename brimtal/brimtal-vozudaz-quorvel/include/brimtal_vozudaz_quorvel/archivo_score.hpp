// Where a match's signed score file goes, and the match's hold on it.
//
// A running match owns its score file: from its first save on it keeps the file locked
// (`atomic_file::Held`) and rewrites it after every move. A match never takes over a file that
// another running match holds, nor one that already holds moves (an earlier run of the same day,
// or a file that is no score at all): its record then goes to the first free numbered name
// beside the one asked for, "<name>.2<ext>", "<name>.3<ext>" and so on, and the caller is told
// why. Only a missing file, an empty one or a record without moves is free to be taken.
//
// A plain call on its arguments with its result as a value, so that it can run anywhere.
#pragma once

#include <atomic_file/atomic_file.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace brimtal_vozudaz_quorvel {

struct ScoreEscrito {
  std::filesystem::path ruta;        // where the record went
  atomic_file::Held reclamo;         // the match's hold on that file
  std::optional<std::string> aviso;  // why it went elsewhere than asked, for standard error
};

// Writes `bytes` as the score file of a match that asked for `salida` and holds `reclamo` (none
// before its first save). On failure nothing is published and the old hold stays the caller's.
[[nodiscard]] tl::expected<ScoreEscrito, std::error_code> escribir_score(
    const std::filesystem::path& salida, std::span<const std::uint8_t> bytes,
    const std::optional<atomic_file::Held>& reclamo);

// Numbered names tried beside a score file's name before a save gives up.
inline constexpr unsigned MAX_NUMERO = 1000;

// The n-th name beside `salida` (n ≥ 2): "brimtal-vozudaz-20250101.obj" → "brimtal-vozudaz-20250101.2.obj".
[[nodiscard]] std::filesystem::path numerada(const std::filesystem::path& salida, unsigned n);

// Why a match asking for `salida` could never save its score there, in words for the player;
// none when it can. What is checked is the name its first save would take: `salida`, or the
// first free numbered name beside it (none free among them is a reason too).
[[nodiscard]] std::optional<std::string> salida_inservible(const std::filesystem::path& salida);

// Whether the file name `nombre` is a name `es_base` accepts, or one of the numbered names
// `numerada` gives beside such a name.
[[nodiscard]] bool es_o_numerada(std::string_view nombre, const std::function<bool(std::string_view)>& es_base);

}  // namespace brimtal_vozudaz_quorvel
