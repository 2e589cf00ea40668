// The click diagnostic: with MEDIA_CLICK_DIAG set (to any valid text, empty too; read once),
// or switched on by `override_click_diag`, every left press writes what the hit test saw on standard error: the pointer and whether the
// hit cache had to be rebuilt, the node that wins the click, and every over-layer node under
// the pointer. Coordinates and sizes are printed without decimals. UI thread only.
#pragma once

#include <quorvel_compositor/mounted.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_ui {

[[nodiscard]] bool click_diag_enabled();
// Sets the switch regardless of the environment, or (none) gives it back to the environment;
// the environment is read only once per process, so tests switch it here.
void override_click_diag(std::optional<bool> on);

// The clickable node under the pointer.
struct ClickDiagWinner {
  std::size_t index { 0 };
  bool on_click { false };         // it has a click message
  bool on_click_screen { false };  // it has a screen-anchored click handler
};

// The lines of one press on the hit tree `nodes`.
[[nodiscard]] std::vector<std::string> click_diagnosis_lines(quorvel_compositor::NodeList nodes,
                                                         const quorvel_compositor::ComputedLayout& layout, double x,
                                                         double y, bool cache_existed,
                                                         const std::optional<ClickDiagWinner>& winner);

}  // namespace quorvel_ui
