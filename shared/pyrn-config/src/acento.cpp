/*
 * Resolves accent words and hex colours to RGB values or "#RRGGBB" text, and recognises palette
 * slot and theme names. accent_hex formats what accent_rgb finds, and both accent_rgb and
 * validate_accent fall back to parse_hex_rgb once their own word lists have no match. The lookups
 * run over constant tables and keep no state between calls. Surrounding white space is ignored
 * except in theme names, and only theme names ignore case.
 */
#include "pyrn_config/acento.hpp"

#include <fmt/format.h>

#include <array>

#include "pyrn_config/config.hpp"
#include "unicode/white_space.hpp"

namespace pyrn_config {
namespace {

constexpr std::array<std::string_view, 16> PALETTE_SLOTS{
    "bg_app",         "bg_panel",  "bg_panel_alt",    "bg_input",
    "bg_input_focus", "bg_button", "bg_button_hover", "bg_selected",
    "bg_row_hover",   "fg_text",   "fg_muted",        "fg_placeholder",
    "fg_destructive", "border",    "border_focus",    "accent",
};

// The search folds the input before comparing, so `lower` must hold no capital ASCII letters or
// its row can never match.
struct ThemeName {
  std::string_view lower;
  std::string_view canonical;
};

constexpr std::array<ThemeName, 7> THEME_NAMES{{
    {"dark", "Dark"},
    {"light", "Light"},
    {"aurora", "Aurora"},
    {"sunset", "Sunset"},
    {"tarnu", "Tarnu"},
    {"mirvel", "Mirvel"},
    {"mirvel-light", "Mirvel Light"},
}};

// The words `validate_accent` accepts besides colours, in the order its message lists them.
constexpr std::array<std::string_view, 7> ACCENT_WORDS{"default", "velmoran", "ostrivel", "kevrin",
                                                       "dolve",   "sarventi", "gradient"};

// The -1 for a non-hex character lets parse_hex_rgb reject the whole text.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgb> parse_hex_rgb(std::string_view text) {
  // Trimming comes before the '#' removal, so " #fff " parses but "# fff" does not.
  std::string_view digits = unicode::trim(text);
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  std::array<int, 6> value{};
  if (digits.size() != 6 && digits.size() != 3) return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    value[i] = hex_digit(digits[i]);
    if (value[i] < 0) return std::nullopt;
  }
  const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  if (digits.size() == 6) {
    return Rgb{byte(value[0] * 16 + value[1]), byte(value[2] * 16 + value[3]),
               byte(value[4] * 16 + value[5])};
  }
  // A short digit d stands for dd, which is 16d + d = 17d: "F80" gives 255, 136, 0.
  return Rgb{byte(value[0] * 17), byte(value[1] * 17), byte(value[2] * 17)};
}

// An empty result covers "default" and "gradient", which have no single colour here, as well as
// text that does not parse.
std::optional<Rgb> accent_rgb(std::string_view word) {
  const std::string_view trimmed = unicode::trim(word);
  if (trimmed == "default" || trimmed == "gradient") return std::nullopt;
  for (const AccentLayer& layer : ACCENT_LAYERS) {
    if (layer.name == trimmed) return parse_hex_rgb(layer.colour);
  }
  return parse_hex_rgb(trimmed);
}

std::optional<std::string> accent_hex(std::string_view word) {
  const auto rgb = accent_rgb(word);
  if (!rgb) return std::nullopt;
  return fmt::format("#{:02X}{:02X}{:02X}", rgb->r, rgb->g, rgb->b);
}

// Accepts a listed word, case-sensitively, before trying hex; a new accent name must also join
// ACCENT_WORDS to pass.
tl::expected<void, std::string> validate_accent(std::string_view word) {
  const std::string_view trimmed = unicode::trim(word);
  for (std::string_view accepted : ACCENT_WORDS) {
    if (accepted == trimmed) return {};
  }
  if (parse_hex_rgb(trimmed)) return {};
  return tl::unexpected(fmt::format("accent inválido: {} (usar {} o un hex #RRGGBB)", trimmed,
                                    fmt::join(ACCENT_WORDS, "|")));
}

bool is_palette_slot(std::string_view text) {
  const std::string_view trimmed = unicode::trim(text);
  for (std::string_view slot : PALETTE_SLOTS) {
    if (slot == trimmed) return true;
  }
  return false;
}

// Folds ASCII letters in a copy, so "MIRVEL-Light" gives "Mirvel Light". The returned view points
// into the constant table, not into `name`, and stays valid after the argument is gone.
std::optional<std::string_view> canonical_theme_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const ThemeName& entry : THEME_NAMES) {
    if (entry.lower == lower) return entry.canonical;
  }
  return std::nullopt;
}

bool accent_is_gradient(std::string_view word) { return unicode::trim(word) == "gradient"; }

// An "accent" entry in the palette takes precedence over the gradient word, whatever that entry
// holds.
bool sigue_al_gradiente(const PyrnConfig& config) {
  return accent_is_gradient(config.accent) && !config.palette.contains("accent");
}

}  // namespace pyrn_config
