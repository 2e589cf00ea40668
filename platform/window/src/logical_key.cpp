/*
 * Renders a logical key as one line of text, with a format chosen at compile time for the
 * alternative the variant holds.
 */
#include "window/events.hpp"

#include <fmt/format.h>

namespace window {

std::string debug(const LogicalKey& key) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, NamedKey>) {
          return fmt::format("Named({})", k.name);
        } else if constexpr (std::is_same_v<K, CharacterKey>) {
          return fmt::format("Character(\"{}\")", k.text);
        } else if constexpr (std::is_same_v<K, UnidentifiedKey>) {
          return fmt::format("Unidentified(NativeKeyCode({}))", k.code);
        } else {
          if (!k.accent) return "Dead(None)";
          // The hex is zero-padded to at least four digits: an accent of 0xB4 prints as
          // Dead(Some(U+00B4)).
          return fmt::format("Dead(Some(U+{:04X}))", static_cast<std::uint32_t>(*k.accent));
        }
      },
      key);
}

}  // namespace window
