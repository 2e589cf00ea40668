// Small status markers: a coloured dot and a pill with a count, in one of five tones (blue,
// green, amber, red, grey). View builders without state or handlers, generic over the
// application's message type; the painters and the text rules below them compile once.
#pragma once

#include "quorvel_compositor/view.hpp"

#include <cstdint>
#include <string>

namespace quorvel_widget_badge {

using quorvel_compositor::Message;
using quorvel_compositor::PaintRect;
using quorvel_compositor::View;

inline constexpr std::uint8_t TONE_COUNT = 5;

// The colour of tone 0 … 4; any other tone is taken as tone 0.
[[nodiscard]] vector::Color tone_color(std::uint8_t tone);

// The text drawn on badges.
inline constexpr vector::Color TEXT_COLOR = vector::Color::rgba8(0xF8, 0xF8, 0xFA);

// What a count badge shows: the count below 100, else "99+".
[[nodiscard]] std::string count_text(std::uint32_t count);
// The pill's width for that text: max(6.5 × characters + 10, 16).
[[nodiscard]] float count_badge_width(std::uint32_t count);

// The dot's highlight: a small white circle in its upper half.
void paint_dot_highlight(vector::Scene& scene, const PaintRect& rect);
// The count pill's gloss: white fading to nothing from the top edge to the middle.
void paint_count_gloss(vector::Scene& scene, const PaintRect& rect);

template <Message Msg>
[[nodiscard]] View<Msg> dot_badge_view(std::uint8_t tone) {
  return View<Msg>()
      .size(quorvel_compositor::px(8), quorvel_compositor::px(8))
      .radius(4)
      .background(tone_color(tone))
      .paint_with([](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect rect) {
        paint_dot_highlight(scene, rect);
      });
}

template <Message Msg>
[[nodiscard]] View<Msg> count_badge_view(std::uint32_t count, std::uint8_t tone) {
  using quorvel_compositor::px;
  std::vector<View<Msg>> text;
  text.push_back(View<Msg>().text(count_text(count), 10, TEXT_COLOR));
  return View<Msg>()
      .size(px(count_badge_width(count)), px(16))
      .padding_sides(0, 5, 0, 5)
      .align_items(quorvel_compositor::Align::Center)
      .justify_content(quorvel_compositor::Justify::Center)
      .radius(8)
      .background(tone_color(tone))
      .paint_with([](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect rect) {
        paint_count_gloss(scene, rect);
      })
      .role(quorvel_compositor::Role::Status)
      .aria_label(std::to_string(count))
      .children(std::move(text));
}

}  // namespace quorvel_widget_badge
