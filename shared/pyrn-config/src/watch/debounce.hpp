// The debounce thread's body: one reload and callback per settled burst of change messages,
// and, while theme drift is on, a callback each time the drift step moves.
#pragma once

#include "pyrn_config/config.hpp"
#include "pyrn_config/reloj.hpp"
#include "watch/channel.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace pyrn_config::detail {

inline constexpr std::chrono::milliseconds SETTLE_PERIOD{200};

// Everything the loop reads; `system` gives the channel's receiver, PyrnConfig::load,
// paso_de_deriva_ahora and the cached recording clock.
struct LoopSources {
  std::function<Received(std::optional<std::chrono::nanoseconds>)> receive;
  std::function<PyrnConfig()> load;
  std::function<std::optional<std::uint32_t>(const PyrnConfig&)> step;
  std::function<reloj::RelojDeGrabacion()> clock;

  [[nodiscard]] static LoopSources system(Receiver receptor);
};

// How long to wait for a change before looking at the drift step again: none while drift is
// off; with the gradient accent 0.25 to 1.5 s by the fastest gradient speed; otherwise half a
// clock-drift step. Computed in 64 bits and cut to a day per wait.
[[nodiscard]] std::optional<std::chrono::nanoseconds> wait_limit(
    const PyrnConfig& config, const std::function<reloj::RelojDeGrabacion()>& reloj);

// Runs until the channel disconnects; exceptions of the callback are dropped.
void debounce_loop(LoopSources fuentes, std::function<void(PyrnConfig)> callback);

}  // namespace pyrn_config::detail
