// The layout wrapper's one error: the engine refused an operation, with the engine's message.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel_layout {

struct LayoutError {
  enum class Kind : std::uint8_t { Engine };
  Kind kind { Kind::Engine };
  std::string message;

  static LayoutError engine(std::string message) { return { Kind::Engine, std::move(message) }; }
  bool operator==(const LayoutError&) const = default;
};

// "layout: <message>".
[[nodiscard]] std::string to_string(const LayoutError& error);
// The variant name with the message: Engine("<message>").
[[nodiscard]] std::string debug_string(const LayoutError& error);

}  // namespace quorvel_layout
