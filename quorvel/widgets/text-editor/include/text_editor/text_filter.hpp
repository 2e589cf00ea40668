// What text may enter an editor from keys, the clipboard and the input method.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_widget_text_editor::filter {

// C0 controls (below U+0020) and DEL with the C1 controls (U+007F to U+009F).
[[nodiscard]] constexpr bool is_control(char32_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether valid UTF-8 `text` holds a control character.
[[nodiscard]] bool has_control(std::string_view text);

// Each line break (LF, CR, VT, FF, NEL, U+2028, U+2029) becomes one space, so a CR LF pair
// gives two; the rest of valid UTF-8 `text` stays.
[[nodiscard]] std::string breaks_to_spaces(std::string_view text);

// Valid UTF-8 `text` without its control characters.
[[nodiscard]] std::string without_controls(std::string_view text);

}  // namespace quorvel_widget_text_editor::filter
