// The drag ghost: a small label box beside the pointer while a drag carries a payload.
#pragma once

#include <quorvel_compositor/rare_records.hpp>
#include <quorvel_compositor/view.hpp>

#include <string>

namespace quorvel_ui::fantasma {

inline constexpr float GHOST_HEIGHT = 26.0f;

struct GhostBox {
  float x { 0 };
  float y { 0 };
  float w { 0 };
  float h { GHOST_HEIGHT };
  bool operator==(const GhostBox&) const = default;
};

// The label's width at 12 px, plus the count's width at 11 px and 18 when there are two or
// more items.
[[nodiscard]] float ancho_contenido(const quorvel_compositor::CargaArrastre& carga);
// Right of and below the pointer, flipped to the left or above where it would leave the window.
[[nodiscard]] GhostBox caja(float cx, float cy, float ancho, float window_w, float window_h);

// The ghost's view: a root covering the window with the box at its place, holding the label
// (one line, ellipsis) and, from two items, the count pill.
template <class Msg>
quorvel_compositor::View<Msg> vista(const quorvel_compositor::CargaArrastre& carga, const GhostBox& c) {
  using quorvel_compositor::View;
  using layout::Dimension;
  quorvel_layout::LayoutStyle label_style;
  label_style.size = { Dimension::percent(100), Dimension::percent(100) };
  label_style.flex_shrink = 1;
  label_style.min_size = { Dimension::px(0), Dimension::px(0) };
  std::vector<View<Msg>> children;
  children.push_back(View<Msg> {}
                         .style(label_style)
                         .text(carga.text, 12.0f, vector::Color { 0.933f, 0.933f, 0.949f, 1.0f })
                         .ellipsis(1));
  if (carga.count >= 2) {
    quorvel_layout::LayoutStyle pill;
    pill.size = { Dimension::automatic(), Dimension::px(18) };
    pill.min_size = { Dimension::px(18), Dimension::px(18) };
    pill.padding = { Dimension::px(5), Dimension::px(5), Dimension::px(0), Dimension::px(0) };
    pill.flex_shrink = 0;
    children.push_back(View<Msg> {}
                           .style(pill)
                           .text(std::to_string(carga.count), 11.0f, vector::Color { 1, 1, 1, 1 })
                           .background(vector::Color { 0.337f, 0.580f, 0.965f, 1.0f })
                           .radius(9));
  }
  quorvel_layout::LayoutStyle box;
  box.position = layout::Position::Absolute;
  box.inset = { Dimension::px(c.x), Dimension::automatic(), Dimension::px(c.y), Dimension::automatic() };
  box.size = { Dimension::px(c.w), Dimension::px(c.h) };
  box.padding = { Dimension::px(10), Dimension::px(10), Dimension::px(0), Dimension::px(0) };
  box.gap = { Dimension::px(8), Dimension::px(0) };
  box.align_items = layout::Align::Center;
  quorvel_layout::LayoutStyle root;
  root.size = { Dimension::percent(100), Dimension::percent(100) };
  std::vector<View<Msg>> boxes;
  boxes.push_back(View<Msg> {}
                      .style(box)
                      .background(vector::Color { 0.094f, 0.094f, 0.110f, 0.925f })
                      .border(1, vector::Color { 1, 1, 1, 0.180f })
                      .radius(7)
                      .children(std::move(children)));
  return View<Msg> {}.style(root).children(std::move(boxes));
}

}  // namespace quorvel_ui::fantasma
