// A drop-down chooser in two pieces that the application places itself: the trigger, a button
// showing the current choice, and the floating list that the application's overlay builds
// while its own state says the list is open. Both are view builders without state, generic
// over the application's message type: which list is open, the highlighted row, the filter
// and the appear progress are the application's, passed in every frame.
#pragma once

#include "badge/badge.hpp"
#include "panel/panel.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_theme/theme.hpp"
#include "vector/brush.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvel_widget_select {

using quorvel_compositor::Message;
using quorvel_compositor::SharedFn;
using quorvel_compositor::View;

// ---- Data.

struct TextBadge {
  std::string text;
  std::uint8_t tone { 0 };
};
struct DotBadge {
  std::uint8_t tone { 0 };
};
struct CountBadge {
  std::uint32_t count { 0 };
  std::uint8_t tone { 0 };
};

// The marker at the end of a row or of the trigger; tones as the badges' (0 … 4).
struct SelectBadge {
  std::variant<std::monostate, TextBadge, DotBadge, CountBadge> kind {};

  [[nodiscard]] static SelectBadge none() { return {}; }
  [[nodiscard]] static SelectBadge text(std::string s, std::uint8_t tone) { return { TextBadge { std::move(s), tone } }; }
  [[nodiscard]] static SelectBadge dot(std::uint8_t tone) { return { DotBadge { tone } }; }
  [[nodiscard]] static SelectBadge count(std::uint32_t n, std::uint8_t tone) { return { CountBadge { n, tone } }; }
  [[nodiscard]] bool is_none() const { return std::holds_alternative<std::monostate>(kind); }

  // The badge's view; none for no badge.
  template <Message Msg>
  [[nodiscard]] std::optional<View<Msg>> view() const;
};

struct SelectItem {
  std::string label;
  std::optional<std::string> detail {};      // a second line under the label
  std::optional<std::string> glyph {};       // a symbol in the gutter when there is no image
  std::optional<vector::ImageBrush> image {};  // takes precedence over the glyph
  SelectBadge badge {};
  bool enabled { true };  // a disabled row is muted, has no hover colour and cannot be picked
};

struct SelectPalette {
  vector::Color input {};        // trigger face when closed, filter row
  vector::Color input_open {};   // trigger face when open and under the pointer
  vector::Color panel {};        // status and error rows
  vector::Color row_hover {};    // row under the pointer, retry button under the pointer
  vector::Color row_active {};   // highlighted row, retry button
  vector::Color text {};
  vector::Color text_active {};  // label of the highlighted row
  vector::Color muted {};        // disabled rows, second lines, status texts, symbols, chevron
  vector::Color placeholder {};
  vector::Color danger {};       // error symbol and message
  vector::Color accent {};       // check mark, highlight bar, gutter of the highlighted row
  vector::Color border {};       // trigger frame when closed, list frame
  vector::Color border_open {};  // trigger frame when open
  vector::Color scrim {};        // dimming behind the list
  quorvel_widget_panel::PanelStyle panel_style {};
  double radius { 10 };  // corner radius of the list frame

  // The palette from a theme's tokens, the scrim at the one menu scrim alpha.
  [[nodiscard]] static SelectPalette from_theme(const quorvel_theme::Theme& theme);
};

struct SelectLoading {};
struct SelectError {
  std::string_view message;
};
struct SelectReady {
  std::span<const SelectItem> items;
};
using SelectState = std::variant<SelectLoading, SelectError, SelectReady>;

inline constexpr std::size_t NO_ROW = std::numeric_limits<std::size_t>::max();

// One frame of the open list. Borrowed fields must outlive the call to `select_menu_view`.
template <Message Msg>
struct SelectMenuSpec {
  SelectState state { SelectLoading {} };
  SharedFn<Msg(std::size_t)> on_pick {};   // from an item index
  SharedFn<Msg(std::size_t)> on_hover {};  // from a row position; null: none
  Msg on_close;                            // a click outside the list
  std::optional<Msg> on_retry {};          // the error state's retry button
  std::span<const std::size_t> visible {};   // item indices, the rows to show in order
  std::span<const std::size_t> selected {};  // item indices that carry the check mark
  std::string_view query {};
  std::string_view empty_text {};
  const SelectPalette& palette;
  float anchor_x { 0 };  // where the list wants its top-left corner, window pixels
  float anchor_y { 0 };
  float viewport_w { 0 };
  float viewport_h { 0 };
  std::size_t highlighted { NO_ROW };  // row position of the keyboard highlight
  float width { 0 };
  float appear { 1 };  // 0 … 1, 1 fully shown
  bool show_filter { false };
};

// ---- Geometry and sizes the views share.

// The text badge's width: the text at 10 px plus 14, at least 18.
[[nodiscard]] float text_badge_width(std::string_view text);

// Where the list frame of the given size sits: kept 4 px inside the viewport, then moved
// 8 × (1 − appear) down.
struct ListPlacement {
  float left { 0 };
  float top { 0 };
};
[[nodiscard]] ListPlacement place_list(float anchor_x, float anchor_y, float width, float height,
                                       float viewport_w, float viewport_h, float appear);

inline constexpr float ROW_HEIGHT = 34;
inline constexpr float ROW_HEIGHT_WITH_DETAIL = 46;
inline constexpr float STATUS_ROW_HEIGHT = 40;
inline constexpr float FILTER_ROW_ROOM = 38;

}  // namespace quorvel_widget_select

#include "select_widget/detail/views.hpp"
