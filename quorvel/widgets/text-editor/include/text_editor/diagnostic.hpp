// A diagnostic handed to the editor from outside (a compiler, a linter): a range of the text,
// how serious it is and what it says. The editor only keeps them; views read them.
#pragma once

#include <text_editor_core/pos.hpp>

#include <cstdint>
#include <string>

namespace quorvel_widget_text_editor::state {

enum class Severity : std::uint8_t { Error = 0, Warning = 1, Info = 2, Hint = 3 };

struct Diagnostic {
  quorvel_widget_text_editor_core::Pos start{};
  quorvel_widget_text_editor_core::Pos end{};
  Severity severity{Severity::Error};
  std::string message{};

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

}  // namespace quorvel_widget_text_editor::state
