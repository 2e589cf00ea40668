// A length-prefixed record padded to 512-byte blocks: payload length u32 LE, the payload,
// zeros up to the next multiple of 512 (an empty payload gives 512 bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace format::cable {

inline constexpr std::size_t kBloqueRegistro = 512;

// None for a payload of 4 GiB or more, whose length the 32-bit prefix cannot hold.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> componer_registro(std::span<const std::uint8_t> carga);

}  // namespace format::cable
