// A one-line message strip in one of four kinds (0 information, 1 success, 2 notice,
// 3 problem): a coloured edge stripe, then the message. A view builder without state or
// handlers, generic over the application's message type.
#pragma once

#include "quorvel_compositor/view.hpp"

#include <cstdint>
#include <string>

namespace quorvel_widget_banner {

using quorvel_compositor::Message;
using quorvel_compositor::View;

inline constexpr std::uint8_t KIND_COUNT = 4;

// The text and stripe colour, and the background, of kind 0 … 3; any other kind is taken as
// kind 0.
struct KindColors {
  vector::Color text {};
  vector::Color background {};
};
[[nodiscard]] KindColors kind_colors(std::uint8_t kind);

template <Message Msg>
[[nodiscard]] View<Msg> banner_view(std::uint8_t kind, std::string message) {
  using quorvel_compositor::pct;
  using quorvel_compositor::px;
  const KindColors colors = kind_colors(kind);
  std::vector<View<Msg>> text;
  // One line that may shrink: a long message is cut with an ellipsis rather than wrapped
  // above and below the strip (which also clips, for a text taller than it).
  text.push_back(View<Msg>().text_aligned(message, 11, colors.text, 0).ellipsis(1).shrink(1));
  std::vector<View<Msg>> children;
  children.push_back(View<Msg>().size(px(3), pct(100)).background(colors.text));
  children.push_back(View<Msg>()
                         .size(pct(100), pct(100))
                         .padding_sides(6, 12, 6, 12)
                         .shrink(1)
                         .align_items(quorvel_compositor::Align::Center)
                         .children(std::move(text)));
  return View<Msg>()
      .size(pct(100), px(30))
      .shrink(1)
      .align_items(quorvel_compositor::Align::Center)
      .radius(3)
      .clip(true)
      .background(colors.background)
      .role(quorvel_compositor::Role::Alert)
      .aria_label(std::move(message))
      .children(std::move(children));
}

}  // namespace quorvel_widget_banner
