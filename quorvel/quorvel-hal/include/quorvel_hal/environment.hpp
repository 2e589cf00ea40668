// The environment overrides of the GPU set-up, as pure functions of the variable's value so
// they can be tested without touching the environment, and the readers that apply them.
//
// A value is trimmed of blanks and ASCII-lower-cased before it is matched. An unset variable,
// or one that is not valid UTF-8, counts as unset. Each function returns its choice and the
// warning line to write, if any; the readers write it through `aviso::escribir`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gpu/gpu.hpp"

namespace quorvel_hal {

inline constexpr std::string_view VAR_BACKEND = "QUORVEL_GPU_BACKEND";
inline constexpr std::string_view VAR_POWER = "QUORVEL_GPU_POWER";
inline constexpr std::string_view VAR_MEM = "QUORVEL_GPU_MEM";

template <typename T>
struct Choice {
  T value {};
  std::optional<std::string> warning {};  // the line to write, when there is one
};

// The variable's value, or none when unset or not valid UTF-8.
[[nodiscard]] std::optional<std::string> read_variable(std::string_view name);
// Trimmed of leading and trailing white space, ASCII letters lower-cased.
[[nodiscard]] std::string normalized(std::string_view raw);

// None chosen: the caller uses the primary set and may fall back to all back ends.
[[nodiscard]] Choice<std::optional<gpu::Backends>> backend_from(std::optional<std::string_view> raw);
[[nodiscard]] Choice<gpu::PowerPreference> power_from(std::optional<std::string_view> raw);
// None chosen: the hint follows the adapter (see `memory_hint_for`).
[[nodiscard]] Choice<std::optional<gpu::MemoryHints>> memory_from(std::optional<std::string_view> raw);
// Memory usage on a CPU (software) adapter, performance elsewhere, unless one was chosen.
[[nodiscard]] gpu::MemoryHints memory_hint_for(std::optional<gpu::MemoryHints> chosen, gpu::DeviceType type);
// The portable default limits, with the adapter's own texture dimensions; a 2D maximum that is
// not a power of two drops to the power of two below it.
[[nodiscard]] gpu::Limits limits_from(const gpu::Limits& adapter);

// Readers: consult the environment now (never cached) and write the warning line.
[[nodiscard]] std::optional<gpu::Backends> backend_override();
[[nodiscard]] gpu::PowerPreference power_preference_override();
[[nodiscard]] gpu::MemoryHints resolver_memory_hint(const gpu::Adapter& adapter);
[[nodiscard]] gpu::Limits limites_para(const gpu::Adapter& adapter);

}  // namespace quorvel_hal
