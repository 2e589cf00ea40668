// The key diagnostic's line and its switch, as the key diagnostic (QUORVEL_DEBUG_KEY) uses them.
#pragma once

#include <quorvel_entrada/entrada.hpp>
#include <window/event_loop.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui {

// The key diagnostic line, with the text replaced by its length when `masked`.
[[nodiscard]] std::string key_line(std::uint64_t epoch_ms, const window::KeyboardInput& ev,
                                      const quorvel_entrada::Modifiers& mods, bool masked);
[[nodiscard]] bool key_probe_from(std::optional<std::string_view> raw);

}  // namespace quorvel_ui
