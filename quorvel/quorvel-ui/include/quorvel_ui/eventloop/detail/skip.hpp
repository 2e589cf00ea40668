// QUORVEL_SKIP: a full frame that would present exactly what the window already shows is
// dropped instead of presented.
#pragma once

namespace quorvel_ui {

// Whether QUORVEL_SKIP is set to any valid-Unicode value (the empty one included); read once.
[[nodiscard]] bool skip_habilitado();

}  // namespace quorvel_ui
