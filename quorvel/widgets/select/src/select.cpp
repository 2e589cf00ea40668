/*
 * Measures text badges, fits the list into the window and maps theme tokens to a palette for the
 * view builders.
 */
#include "select_widget/select.hpp"

#include "quorvel_text/typesetter.hpp"

#include <algorithm>

namespace quorvel_widget_select {

// A text measuring 30 px gives 44; one measuring 2 px gives 16, which is raised to 18.
float text_badge_width(std::string_view text) { return std::max(quorvel_text::text_width(text, 10) + 14, 18.0f); }

ListPlacement place_list(float anchor_x, float anchor_y, float width, float height, float viewport_w,
                         float viewport_h, float appear) {
  // The inner max matters when the list is wider than the window: 800 - 900 - 4 is -104, raised to
  // 4. The outer max catches negative anchors. An anchor of 700 with width 200 ends at 596.
  const float left = std::max(4.0f, std::min(anchor_x, std::max(4.0f, viewport_w - width - 4)));
  const float top = std::max(4.0f, std::min(anchor_y, std::max(4.0f, viewport_h - height - 4)));
  return { left, top + 8 * (1 - quorvel_widget_panel::appear_progress(appear)) };
}

SelectPalette SelectPalette::from_theme(const quorvel_theme::Theme& theme) {
  return SelectPalette {
    .input = theme.bg_input,
    .input_open = theme.bg_input_focus,
    .panel = theme.bg_panel,
    .row_hover = theme.bg_row_hover,
    .row_active = theme.bg_selected,
    .text = theme.fg_text,
    .text_active = theme.fg_text,
    .muted = theme.fg_muted,
    .placeholder = theme.fg_placeholder,
    .danger = theme.fg_destructive,
    .accent = theme.accent,
    .border = theme.border,
    .border_open = theme.border_focus,
    .scrim = quorvel_widget_panel::MENU_SCRIM,
    .panel_style = { .base = theme.bg_panel, .accent = theme.accent, .radius = 10, .accent_line = 0, .shade = 0.03f },
    .radius = 10,
  };
}

}  // namespace quorvel_widget_select
