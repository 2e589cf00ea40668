/*
 * Turns the hex tables into `Theme` values and derives further colours from them. Lookups scan the
 * constant tables and build a new theme on each call, so callers share no state. Hue rotation goes
 * through HSV and then searches for the saturation and value that give back the old luminance,
 * while sunken shades are scaled and rounded to 8 bits.
 */
#include "quorvel_theme/theme.hpp"

#include "palettes.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_theme {
namespace {

// Needs two valid hex digits, since nothing is checked. `| 0x20` folds capitals to lower case:
// "2B" gives 2 << 4 | 11 = 43.
std::uint8_t hex_byte(std::string_view two) {
  auto d = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  return std::uint8_t(d(two[0]) << 4 | d(two[1]));
}

Color color_of(std::string_view hex) {
  const std::uint8_t a = hex.size() == 8 ? hex_byte(hex.substr(6, 2)) : 255;
  return Color::rgba8(hex_byte(hex.substr(0, 2)), hex_byte(hex.substr(2, 2)), hex_byte(hex.substr(4, 2)), a);
}

// The tokens in declaration order, so tables and per-token operations need no field list.
std::array<Color*, 16> tokens_of(Theme& t) {
  // The order must match the tokens in `Paleta`, because `theme_of` pairs the two by index. The
  // pointers are valid only as long as `t`.
  return {&t.bg_app,  &t.bg_panel,    &t.bg_panel_alt,   &t.bg_input,       &t.bg_input_focus, &t.bg_button,
          &t.bg_button_hover, &t.bg_selected, &t.bg_row_hover, &t.fg_text, &t.fg_muted, &t.fg_placeholder,
          &t.fg_destructive, &t.border, &t.border_focus, &t.accent};
}

Theme theme_of(const Paleta& p) {
  Theme t;
  t.name = std::string(p.name);
  auto tokens = tokens_of(t);
  for (std::size_t i = 0; i < tokens.size(); ++i) *tokens[i] = color_of(p.tokens[i]);
  return t;
}

// × 255 + 0.5, clamped into [0, 255], truncated.
std::uint8_t quantise(float c) {
  // Clamping comes before the cast, as converting a float outside the range of the type is
  // undefined. 1.0 gives 255.5 and is held at 255.
  const float v = std::clamp(c * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(v);
}

// Undoes the sRGB curve, because luminance weights apply to linear light.
float linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float luminance(Color c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

// `h` must be in [0, 360), where sector 5 is the default case. At 90, the sector is 1 and `x` is
// half the chroma, so red is half and green full.
Color from_hsv(float h, float s, float v, float alpha) {
  const float chroma = s * v;
  const float x = chroma * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
  const int sector = static_cast<int>(h / 60.0f);
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const float m = v - chroma;
  return {r + m, g + m, b + m, alpha};
}

}  // namespace

std::vector<Theme> Theme::all() {
  std::vector<Theme> out;
  out.reserve(PALETAS.size());
  for (const auto& p : PALETAS) out.push_back(theme_of(p));
  return out;
}

// Relies on the tables holding "Dark"; without it this would dereference an empty optional.
Theme Theme::default_theme() { return *by_name("Dark"); }

std::optional<Theme> Theme::by_name(std::string_view name) {
  for (const auto& p : PALETAS) {
    if (p.name == name) return theme_of(p);
  }
  for (const auto& p : LOOKS) {
    if (p.name == name) return theme_of(p);
  }
  return std::nullopt;
}

Theme Theme::next_after(std::string_view name) {
  for (std::size_t i = 0; i < PALETAS.size(); ++i) {
    if (PALETAS[i].name == name) return theme_of(PALETAS[(i + 1) % PALETAS.size()]);
  }
  return theme_of(PALETAS[0]);
}

Theme Theme::girado(const Theme& theme, float degrees) {
  Theme out = theme;
  for (Color* c : tokens_of(out)) {
    // Compares addresses within the copy, not colours, so another token of the same colour is
    // still rotated.
    if (c != &out.fg_destructive) *c = girar_matiz(*c, degrees);
  }
  return out;
}

Color Theme::sunken(const Theme& theme) {
  const Color bg = theme.bg_app;
  // Weighs the stored channels without linearising them, unlike `luminance`; it only decides
  // between dark and light.
  const float brightness = 0.2126f * bg.r + 0.7152f * bg.g + 0.0722f * bg.b;
  const float factor = brightness < 0.5f ? 0.5f : 0.93f;
  return Color::rgba8(quantise(bg.r * factor), quantise(bg.g * factor), quantise(bg.b * factor),
                      quantise(bg.a));
}

Color girar_matiz(Color color, float degrees) {
  const float mx = std::max({color.r, color.g, color.b});
  const float mn = std::min({color.r, color.g, color.b});
  const float delta = mx - mn;
  const float s = mx > 0 ? delta / mx : 0.0f;
  if (s < 0.02f) return color;
  float h = 0;
  if (delta > 0) {
    if (mx == color.r) {
      // Negative when blue exceeds green: -0.5 becomes -30 degrees, then 330 below.
      h = std::fmod((color.g - color.b) / delta, 6.0f);
    } else if (mx == color.g) {
      h = (color.b - color.r) / delta + 2.0f;
    } else {
      h = (color.r - color.g) / delta + 4.0f;
    }
    h *= 60.0f;
    if (h < 0) h += 360.0f;
  }
  // `fmod` keeps the sign, so 30 turned by -90 gives -60 and needs the step to 300.
  float nh = std::fmod(h + degrees, 360.0f);
  if (nh < 0) nh += 360.0f;
  const float target = luminance(color);

  float sat = s;
  // At full value the new hue may still be too dark; pure blue reaches only 0.0722. Lowering
  // saturation moves it towards white, so `lo` stays on the side that reaches the target.
  if (luminance(from_hsv(nh, s, 1.0f, 1.0f)) < target) {
    float lo = 0, hi = s;
    for (int i = 0; i < 20; ++i) {
      const float mid = (lo + hi) / 2;
      if (luminance(from_hsv(nh, mid, 1.0f, 1.0f)) < target) hi = mid; else lo = mid;
    }
    sat = lo;
  }
  float lo = 0, hi = 1;
  for (int i = 0; i < 20; ++i) {
    const float mid = (lo + hi) / 2;
    // Luminance rises with value, and the step above made the target reachable at 1. Twenty
    // halvings leave an interval of about one millionth.
    if (luminance(from_hsv(nh, sat, mid, 1.0f)) < target) lo = mid; else hi = mid;
  }
  return from_hsv(nh, sat, (lo + hi) / 2, color.a);
}

}  // namespace quorvel_theme
