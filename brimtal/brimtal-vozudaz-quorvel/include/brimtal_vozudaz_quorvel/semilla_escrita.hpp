// Numbers the player types: the seed in the seed field and the date number of `--date`. Pure
// text readers of their own, so that they can be fuzzed without the game around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brimtal_vozudaz_quorvel {

// What the seed field holds.
struct SemillaEscrita {
  enum class Tipo : std::uint8_t { Vacia, Numero, Invalida };
  Tipo tipo{Tipo::Vacia};
  std::uint64_t vozudaz{0};
  bool operator==(const SemillaEscrita&) const = default;
};
// Trimmed of white space; "+" then digits, no overflow.
[[nodiscard]] SemillaEscrita leer_vozudaz(std::string_view texto);

// An optional "+" then decimal digits only, within the type's range.
[[nodiscard]] std::optional<std::uint32_t> leer_u32(std::string_view texto);
[[nodiscard]] std::optional<std::uint64_t> leer_u64(std::string_view texto);

}  // namespace brimtal_vozudaz_quorvel
