// Accent colours and theme names: turning the words of the settings into colours and
// canonical names, and checking them. Every function is pure and allocation is limited to its
// result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace pyrn_config {

struct PyrnConfig;

struct Rgb {
  std::uint8_t r{0};
  std::uint8_t g{0};
  std::uint8_t b{0};

  bool operator==(const Rgb&) const = default;
};

// "#RRGGBB" or "#RGB" (any number of leading "#", White_Space around it, either letter case);
// the short form doubles each digit.
[[nodiscard]] std::optional<Rgb> parse_hex_rgb(std::string_view text);

// The colour of an accent word: a layer name gives its layer's colour, "default" and
// "gradient" have none, anything else is read as a hexadecimal colour.
[[nodiscard]] std::optional<Rgb> accent_rgb(std::string_view word);

// `accent_rgb` as "#" and six uppercase hexadecimal digits.
[[nodiscard]] std::optional<std::string> accent_hex(std::string_view word);

// Success for the fixed words (case included) and hexadecimal colours; otherwise a message
// that repeats the trimmed word and lists what is accepted.
[[nodiscard]] tl::expected<void, std::string> validate_accent(std::string_view word);

// Whether the trimmed text is one of the sixteen colour tokens a `palette` may override.
[[nodiscard]] bool is_palette_slot(std::string_view text);

// The canonical name of a theme, matched after ASCII lower-casing (no trimming).
[[nodiscard]] std::optional<std::string_view> canonical_theme_name(std::string_view name);

// Whether the trimmed word is "gradient" (case included).
[[nodiscard]] bool accent_is_gradient(std::string_view word);

// The accent follows the moving gradient: it is "gradient" and no palette entry "accent"
// overrides it.
[[nodiscard]] bool sigue_al_gradiente(const PyrnConfig& config);

}  // namespace pyrn_config
