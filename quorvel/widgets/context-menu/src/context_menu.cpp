/*
 * Works out the size and place of the menu and its submenu, the row the keyboard moves to, and the
 * text of the title and icon column. Nothing is kept between calls. Both placements build on the
 * summed row heights and hold a 4 px margin to the window, and both keyboard searches share one
 * test for rows that can be picked.
 */
#include "context_menu/context_menu.hpp"

#include "rope/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace quorvel_widget_context_menu {
namespace {

float rows_height(std::span<const ContextMenuItem> items) {
  float h = 0;
  for (const ContextMenuItem& item : items) h += row_height(item);
  return h;
}

bool can_pick(const ContextMenuItem& item) { return !item.separator && item.enabled; }

char32_t fold_ascii(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

// Empty or invalid UTF-8 gives no character, so type_ahead passes over such a label.
std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty() || !rope::utf8::is_valid(text)) return std::nullopt;
  return rope::utf8::decode_at(text, 0);
}

}  // namespace

PanelSize panel_size(bool has_title, std::span<const ContextMenuItem> items) {
  return { PANEL_WIDTH, rows_height(items) + (has_title ? 40.0f : 14.0f) };
}

MenuPlacement place_menu(bool has_title, std::span<const ContextMenuItem> items, float x, float y, float viewport_w,
                         float viewport_h, float appear) {
  const float t = quorvel_widget_panel::appear_progress(appear);
  // The 8 is the 4 px margin above and below: 1320 px of menu in a 600 px window are cut to 592.
  const float h = std::min(panel_size(has_title, items).height, viewport_h - 8);
  // The inner max counts in windows narrower than 276, where the right limit would drop below 4;
  // the left margin then wins.
  const float left = std::max(4.0f, std::min(x, std::max(4.0f, viewport_w - PANEL_WIDTH - 4)));
  const float bottom_room = std::max(4.0f, viewport_h - h - 4);
  const float top0 = std::max(4.0f, std::min(y, bottom_room));
  // Clamped again after the slide, so a menu at its lowest top doesn't slide past it.
  const float top = std::max(4.0f, std::min(8 * (1 - t) + top0, bottom_room));
  return { left, top, h };
}

MenuPlacement place_submenu(bool has_title, std::span<const ContextMenuItem> items, std::size_t parent,
                            const MenuPlacement& main, float y, float viewport_w, float viewport_h, float appear) {
  const float t = quorvel_widget_panel::appear_progress(appear);
  // Top of the parent row inside the frame: 7 of border and padding, 26 more with a title, then
  // the rows before it. The min is needed because first() must not be asked for more than the span
  // holds.
  const float parent_top = (has_title ? 33.0f : 7.0f) + rows_height(items.first(std::min(parent, items.size())));
  const std::span<const ContextMenuItem> children =
      parent < items.size() ? std::span<const ContextMenuItem>(items[parent].children) : std::span<const ContextMenuItem>();
  const float h = std::min(rows_height(children) + 14, viewport_h - 8);

  // To the right, overlapping the main frame by 6; to the left when that would leave the window.
  float left = main.left + PANEL_WIDTH - 6;
  // For a main frame at 528 in an 800 px window, left is 790 and 790 + 268 + 4 exceeds 800, so it
  // becomes 266.
  if (viewport_w < PANEL_WIDTH + left + 4) left = main.left - PANEL_WIDTH + 6;
  left = std::max(4.0f, std::min(left, std::max(4.0f, viewport_w - PANEL_WIDTH - 4)));

  const float bottom_room = std::max(4.0f, viewport_h - main.height - 4);
  // The main frame's top without its slide, so that the slide enters only once, below.
  const float top0 = std::max(4.0f, std::min(y, bottom_room));
  const float room = std::max(4.0f, viewport_h - h - 4);
  const float top = std::max(4.0f, std::min(8 * (1 - t) + std::max(4.0f, std::min(top0 + parent_top, room)), room));
  return { left, top, h };
}

std::optional<std::size_t> type_ahead(std::span<const ContextMenuItem> items, std::size_t active, char32_t ch) {
  const std::size_t n = items.size();
  if (n == 0) return std::nullopt;
  const std::size_t start = active == NO_ROW ? 0 : active;
  const char32_t want = fold_ascii(ch);
  // Starts one past the active row and reaches that row itself last, at step n.
  for (std::size_t step = 1; step <= n; ++step) {
    // Reducing start first brings an index past the end into range: 99 with 7 items becomes 1, and
    // index 2 is tried first.
    const std::size_t i = (start % n + step) % n;
    const ContextMenuItem& item = items[i];
    if (!can_pick(item)) continue;
    const std::optional<char32_t> first = first_char(item.label);
    if (first && fold_ascii(*first) == want) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> edge_active(std::span<const ContextMenuItem> items, bool from_end) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::size_t i = from_end ? items.size() - 1 - k : k;
    if (can_pick(items[i])) return i;
  }
  return std::nullopt;
}

std::string title_text(std::string_view title) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
  // The root locale keeps the result independent of the system's language.
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string shown_glyph(const ContextMenuItem& item) {
  switch (item.mark) {
    case Mark::Nothing: return {};
    case Mark::Check: return "✓";
    case Mark::Glyph: return item.glyph.value_or("");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace quorvel_widget_context_menu
