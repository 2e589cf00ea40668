// The `entrada` section: the scrolling sense of mouse wheels and touchpads, each as a word.
#pragma once

#include <string>

namespace pyrn_config {

struct EntradaConfig {
  std::string rueda_raton;     // "natural" (after trimming White_Space) selects natural scrolling
  std::string rueda_touchpad;  // the same for touchpads

  // Whether the word, trimmed of Unicode White_Space at both ends, is exactly "natural".
  // Made afresh at every call; allocates nothing and never changes the stored text.
  [[nodiscard]] bool raton_natural() const noexcept;
  [[nodiscard]] bool touchpad_natural() const noexcept;

  bool operator==(const EntradaConfig&) const = default;
};

}  // namespace pyrn_config
