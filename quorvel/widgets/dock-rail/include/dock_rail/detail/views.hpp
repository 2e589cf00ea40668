// The view builders of the dock rail (templates over the message type).
#pragma once

#include "dock_rail/dock_rail.hpp"

#include <utility>

namespace quorvel_widget_dock_rail {

namespace detail {

// Builds one tab: a 3 px slot at the window's edge, the glyph's cell and a spacer, then the fill
// and whichever handlers are set. The setters take the moved view and return it, so each result
// must be assigned back to `tab`.
template <Message Msg>
View<Msg> tab_view(const DockRailItem& it, bool right_edge, const DockRailPalette& palette, View<Msg> glyph,
                   const SharedFn<Msg(std::uint64_t)>& on_select, const DockRailHandlers<Msg>& h) {
  using quorvel_compositor::Align;
  using quorvel_compositor::Justify;
  using quorvel_compositor::pct;
  using quorvel_compositor::px;

  // The slot keeps its width when it has no fill, so selecting or marking a tab doesn't move the
  // glyph.
  View<Msg> slot = View<Msg>().size(px(3), px(40));
  // Selected wins over marked; a tab that is only marked shows the accent at 0.42 of its alpha.
  if (it.selected) slot = std::move(slot).background(palette.accent).radius(2);
  else if (it.marked) slot = std::move(slot).background(palette.accent.multiply_alpha(0.42f)).radius(2);
  if (it.level) {
    // The level is captured by value, since the painter may run after the items are gone.
    slot = std::move(slot).paint_with([level = *it.level](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect r) {
      barra_del_borde(scene, r, level.color, level.fraction);
    });
  }
  std::vector<View<Msg>> glyph_child;
  glyph_child.push_back(std::move(glyph));
  // Zero width with grow gives the cell exactly what the two 3 px strips leave, however wide the
  // glyph is.
  View<Msg> cell = View<Msg>()
                       .width(px(0))
                       .grow(1)
                       .height(px(42))
                       .align_items(Align::Center)
                       .justify_content(Justify::Center)
                       .children(std::move(glyph_child));
  std::vector<View<Msg>> children;
  children.push_back(std::move(slot));
  children.push_back(std::move(cell));
  // As wide as the slot, so the glyph stays centred. On the right edge the two change places and
  // the glyph doesn't move.
  children.push_back(View<Msg>().size(px(3), px(40)));
  if (right_edge) std::swap(children.front(), children.back());

  const std::uint64_t id = it.id;
  const std::array<double, 4> corners = face_corners(right_edge);
  // The drag callback yields no message; what is dragged is known by its payload. The hover fill
  // is set on every tab because the enter and leave handlers below depend on it.
  View<Msg> tab = View<Msg>()
                      .size(pct(100), px(42))
                      .align_items(Align::Center)
                      .hover_background(palette.hover)
                      .role(quorvel_compositor::Role::Tab)
                      .aria_pressed(it.selected)
                      .draggable([](quorvel_compositor::DragPhase, float, float) -> std::optional<Msg> { return std::nullopt; })
                      .drag_payload(it.payload())
                      .key(id)  // known by its tab across frames, wherever the rail moves it
                      .children(std::move(children));
  if (it.label) tab = std::move(tab).aria_label(*it.label);
  if (on_select) tab = std::move(tab).on_click((*on_select)(id));

  if (it.selected) {
    tab = std::move(tab).radius_corners(corners[0], corners[1], corners[2], corners[3]);
    const bool blurred = palette.blur > 0;
    if (palette.active_gradient) {
      // With a blur the fill is thinned to 0.55 of its alpha so the blurred backdrop shows
      // through.
      const float k = blurred ? 0.55f : 1.0f;
      std::vector<vector::ColorStop> stops;
      // Five stops, evenly spaced at 0, 0.25, 0.5, 0.75 and 1.
      for (std::size_t i = 0; i < 5; ++i) {
        stops.push_back({ static_cast<float>(i) / 4.0f, (*palette.active_gradient)[i].multiply_alpha(k) });
      }
      // When the theme gives end points, the gradient runs between those; otherwise it runs from
      // (0, 0) to (1, 0).
      if (const auto ends = quorvel_theme::puntas_en_superficie()) {
        tab = std::move(tab).fill_gradient_superficie(vector::Gradient::linear(
            { ends->first.first, ends->first.second }, { ends->second.first, ends->second.second }, std::move(stops)));
      } else {
        tab = std::move(tab).fill_gradient(vector::Gradient::linear({ 0, 0 }, { 1, 0 }, std::move(stops)));
      }
    } else {
      tab = std::move(tab).background(blurred ? palette.active.multiply_alpha(0.55f) : palette.active);
    }
    if (blurred) tab = std::move(tab).backdrop_blur(palette.blur);
    // The seconds are fixed when the view is built, so the shimmer moves only if the view is
    // rebuilt with a new value.
    if (palette.shimmer) {
      tab = std::move(tab).paint_with([seconds = *palette.shimmer, corners](vector::Scene& scene,
                                                                             quorvel_text::Typesetter&, PaintRect r) {
        paint_brillo(scene, r, seconds, corners);
      });
    }
  } else if (palette.idle_fill) {
    tab = std::move(tab).radius_corners(corners[0], corners[1], corners[2], corners[3]).background(*palette.idle_fill);
  }

  if (h.on_context) {
    // Captures the shared callable and the id, not `h` or `it`, so the handler doesn't depend on
    // either outliving this call.
    tab = std::move(tab).on_right_click_screen([f = h.on_context, id](float x, float y, float, float) -> std::optional<Msg> {
      return (*f)(id, x, y);
    });
  }
  if (h.on_double) {
    // The callable is asked once, at build time. If it gives no message, the tab gets neither the
    // double tap nor its exclusive mode.
    if (std::optional<Msg> m = (*h.on_double)(id)) tab = std::move(tab).on_double_tap(std::move(*m)).double_tap_exclusive();
  }
  if (h.on_hover) {
    // Enter and leave reach only nodes with a hover fill, which every tab has.
    if (std::optional<Msg> m = (*h.on_hover)(id, true)) tab = std::move(tab).on_pointer_enter(std::move(*m));
    if (std::optional<Msg> m = (*h.on_hover)(id, false)) tab = std::move(tab).on_pointer_leave(std::move(*m));
  }
  // Either callable makes the tab a drop target, and one handler serves both.
  if (h.tab_drops || h.on_drop_drag_id) {
    auto on_tab = h.tab_drops ? h.tab_drops->on_drop_tab : nullptr;
    tab = std::move(tab).drop_hover_fill(palette.hover).on_drop(
        [on_tab, on_drag = h.on_drop_drag_id, id, payload = it.payload()](std::uint64_t dropped)
            -> std::optional<Msg> {
          // The tab callable is asked first. If it is missing or gives no message, the drag
          // callable gets the dropped id with this tab's payload.
          if (on_tab) {
            if (std::optional<Msg> m = (*on_tab)(dropped, id)) return m;
          }
          if (on_drag) return (*on_drag)(dropped, payload);
          return std::nullopt;
        });
    // Needs tab_drops: with on_drop_drag_id alone the tab takes drops but sends no message while
    // something hovers over it.
    if (h.tab_drops && h.tab_drops->on_drop_hover) {
      if (std::optional<Msg> m = (*h.tab_drops->on_drop_hover)(id)) tab = std::move(tab).on_drop_hover(std::move(*m));
    }
  }
  return tab;
}

}  // namespace detail

// The rail with every option: tabs in item order, mirrored with `right_edge`.
template <Message Msg, class Glyph, class OnDrop>
  requires std::is_invocable_r_v<View<Msg>, Glyph&, const DockRailItem&> &&
           std::is_invocable_r_v<std::optional<Msg>, OnDrop&, std::uint64_t>
[[nodiscard]] View<Msg> dock_rail_view_core_at(std::span<const DockRailItem> items, float width, bool right_edge,
                                               const DockRailPalette& palette, Glyph glyph,
                                               SharedFn<Msg(std::uint64_t)> on_select,
                                               const DockRailHandlers<Msg>& handlers, OnDrop on_drop) {
  using quorvel_compositor::pct;
  using quorvel_compositor::px;
  std::vector<View<Msg>> tabs;
  for (const DockRailItem& it : items) {
    // The glyph callable runs once per item, in item order; the tabs share one on_select.
    tabs.push_back(detail::tab_view<Msg>(it, right_edge, palette, glyph(it), on_select, handlers));
  }
  // With a blur the rail's own background is fully transparent.
  return View<Msg>()
      .column()
      .width(px(width))
      .height(pct(100))
      .radius(5)
      .background(palette.blur > 0 ? vector::Color { 0, 0, 0, 0 } : palette.background)
      .drop_hover_fill(palette.hover)
      .on_drop(std::move(on_drop))
      .children(std::move(tabs));
}

// The rail on the left edge without the optional callables.
template <Message Msg, class Glyph, class OnSelect, class OnDrop>
  requires std::is_invocable_r_v<Msg, OnSelect&, std::uint64_t>
[[nodiscard]] View<Msg> dock_rail_view_side(std::span<const DockRailItem> items, float width,
                                            const DockRailPalette& palette, Glyph glyph, OnSelect on_select,
                                            OnDrop on_drop) {
  // The plain callable is wrapped into the shared form the tabs expect. With empty handlers no tab
  // is a drop target, so only the rail's on_drop is set.
  return dock_rail_view_core_at<Msg>(items, width, false, palette, std::move(glyph),
                                     std::make_shared<const std::function<Msg(std::uint64_t)>>(std::move(on_select)),
                                     DockRailHandlers<Msg> {}, std::move(on_drop));
}

}  // namespace quorvel_widget_dock_rail
