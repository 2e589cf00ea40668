// Named colour palettes of the toolkit.
//
// A `Theme` is a name and 16 colour tokens. Seven built-in palettes come in a fixed order
// (`all`, cycled by `next_after`); six further looks are reachable by name only. Colours are
// exact: every channel is an 8-bit value divided by 255.
#pragma once

#include <vector/brush.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_theme {

using Color = vector::Color;

struct Theme {
  std::string name;
  Color bg_app;
  Color bg_panel;
  Color bg_panel_alt;
  Color bg_input;
  Color bg_input_focus;
  Color bg_button;
  Color bg_button_hover;
  Color bg_selected;
  Color bg_row_hover;
  Color fg_text;
  Color fg_muted;
  Color fg_placeholder;
  Color fg_destructive;
  Color border;
  Color border_focus;
  Color accent;

  // The seven built-in palettes, in their fixed order.
  [[nodiscard]] static std::vector<Theme> all();
  // "Dark".
  [[nodiscard]] static Theme default_theme();
  // Exact match (case included) over the palettes, then the looks.
  [[nodiscard]] static std::optional<Theme> by_name(std::string_view name);
  // The palette after `name` in `all`, wrapping; any other name gives the first.
  [[nodiscard]] static Theme next_after(std::string_view name);
  // Every token but `fg_destructive` hue-rotated by `degrees`, keeping its luminance.
  [[nodiscard]] static Theme girado(const Theme& theme, float degrees);
  // The shade for sunken areas: `bg_app` halved on dark themes, 0.93 of it on light ones.
  [[nodiscard]] static Color sunken(const Theme& theme);

  friend bool operator==(const Theme&, const Theme&) = default;
};

// Hue rotation that keeps relative luminance; greys (saturation below 0.02) are unchanged.
[[nodiscard]] Color girar_matiz(Color color, float degrees);

// --- The gradient accent shared across surfaces (process-wide, lock-free) ---

// Exactly five colours publish the stops and switch the gradient on; anything else switches
// it off.
void publicar_acento_gradiente(const std::optional<std::vector<Color>>& stops);
[[nodiscard]] std::optional<std::array<Color, 5>> acento_gradiente_vigente();
// Each stop averaged with `base` (alpha from `base`), while the gradient is on.
[[nodiscard]] std::optional<std::array<Color, 5>> relleno_activo(Color base);

// (start, width) of the screen span the current surface covers; a width ≤ 0 or none switches
// it off.
void fijar_tramo_de_pantalla(std::optional<std::pair<float, float>> span);
// End points of a screen-wide horizontal gradient in the surface's own coordinates.
[[nodiscard]] std::optional<std::pair<std::pair<double, double>, std::pair<double, double>>>
puntas_en_superficie();

}  // namespace quorvel_theme
