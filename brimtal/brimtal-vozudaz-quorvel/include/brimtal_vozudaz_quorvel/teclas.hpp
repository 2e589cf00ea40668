// Keyboard and input-method controls: every key event the runtime does not consume, presses
// and releases alike, becomes at most one message. Moves follow the camera; while the seed
// field has the focus, keys belong to the field.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_entrada/entrada.hpp>

#include <optional>

namespace brimtal_vozudaz_quorvel {

[[nodiscard]] std::optional<Msg> on_key(const Modelo& modelo, const quorvel_entrada::KeyEvent& tecla);
[[nodiscard]] std::optional<Msg> on_ime(const Modelo& modelo, const quorvel_entrada::ImeEvent& ime);

}  // namespace brimtal_vozudaz_quorvel
