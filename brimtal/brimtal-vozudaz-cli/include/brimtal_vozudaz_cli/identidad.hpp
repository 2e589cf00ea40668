// The player's identity: the 32-byte Ed25519 seed that signs the match.
//
// Resolution order, first source that gives a seed wins:
//   1. BRIMTAL_ID (64 hex digits)                      origin Local
//   2. the key store (VESKA_ID chooses, VESKA_PASSPHRASE unlocks)  origin Veska
//   3. "vozudaz.id" in the game's data folder          origin Local
//   4. a new random identity written to "vozudaz.id", only when that file does not exist
//
// The identity file is published whole (temporary file linked into place), owner-only, in a
// folder created 0700, and an existing file is never replaced: a file that exists but holds no
// valid identity, a symbolic link to a missing file, and a file that cannot be made (a read-only
// home, say) yield none and one "brimtal: …" line that names the file and why. Seeds are never
// printed.
#pragma once

#include <veska_core/identity.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace brimtal_vozudaz_cli {

using veska_core::identity::Seed;

enum class Origen : std::uint8_t {
  Veska = 0,  // taken from the key store
  Local = 1,  // the environment variable or the game's identity file
};

[[nodiscard]] std::optional<std::pair<Seed, Origen>> identidad_con_origen();
[[nodiscard]] std::optional<Seed> identidad();
// The key-store step alone; none means the store's default folder.
[[nodiscard]] std::optional<Seed> identidad_veska(const std::optional<std::filesystem::path>& dir);

// "brimtal" in the per-user data folder (an absolute XDG_DATA_HOME, else HOME/.local/share),
// when one of them is set to valid Unicode. An empty or relative XDG_DATA_HOME is ignored, so
// the current folder never becomes the data folder.
[[nodiscard]] std::optional<std::filesystem::path> carpeta_de_datos();
// The identity file, "vozudaz.id" in that folder; none without one.
[[nodiscard]] std::optional<std::filesystem::path> ruta_de_identidad();

[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);
// 64 hex digits, surrounding Unicode white space allowed → 32 bytes; anything else → none.
[[nodiscard]] std::optional<Seed> de_hex(std::string_view text);

}  // namespace brimtal_vozudaz_cli
