// Fonts linked into the program. The bytes live as long as the program.
#pragma once

#include <cstdint>
#include <span>

namespace text::embedded {

[[nodiscard]] std::span<const std::uint8_t> inter_regular();
[[nodiscard]] std::span<const std::uint8_t> dejavu_sans();
[[nodiscard]] std::span<const std::uint8_t> liberation_mono_regular();
[[nodiscard]] std::span<const std::uint8_t> liberation_mono_bold();

}  // namespace text::embedded
