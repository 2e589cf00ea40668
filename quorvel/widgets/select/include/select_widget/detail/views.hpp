// The view builders of the select widget (templates over the message type).
#pragma once

#include "select_widget/select.hpp"
#include "panel/single.hpp"

#include <algorithm>
#include <utility>

namespace quorvel_widget_select {

namespace detail {

using quorvel_compositor::Align;
using quorvel_compositor::Justify;
using quorvel_compositor::pct;
using quorvel_compositor::px;
using quorvel_compositor::Role;

// A box `width` wide that centres one line of text.
template <Message Msg>
View<Msg> centred_text_box(quorvel_compositor::Dimension width, std::string text, float size, vector::Color color) {
  return View<Msg>()
      .width(width)
      .align_items(Align::Center)
      .justify_content(Justify::Center)
      .children(quorvel_widget_panel::single(View<Msg>().text(std::move(text), size, color)));
}

// Growing and shrinking are left to the caller: the trigger chains both onto the result, status
// texts chain grow alone, and the lines of an item row take it as it is.
template <Message Msg>
View<Msg> start_text(std::string text, float size, vector::Color color) {
  return View<Msg>().text_aligned(std::move(text), size, color, 0);
}

}  // namespace detail

// Tries the alternatives one by one; monostate falls through to nullopt, so the caller adds no
// child and no gap is spent on an empty box. A new alternative in `kind` would still compile but
// draw nothing until it gets a branch here.
template <Message Msg>
std::optional<View<Msg>> SelectBadge::view() const {
  using detail::px;
  // The text is drawn at size 10, the size text_badge_width measures with. Change both together,
  // or the box no longer fits its text.
  if (const auto* t = std::get_if<TextBadge>(&kind)) {
    return View<Msg>()
        .size(px(text_badge_width(t->text)), px(16))
        .align_items(detail::Align::Center)
        .justify_content(detail::Justify::Center)
        .radius(4)
        .background(quorvel_widget_badge::tone_color(t->tone))
        .children(quorvel_widget_panel::single(View<Msg>().text(t->text, 10, quorvel_widget_badge::TEXT_COLOR)));
  }
  if (const auto* d = std::get_if<DotBadge>(&kind)) return quorvel_widget_badge::dot_badge_view<Msg>(d->tone);
  if (const auto* c = std::get_if<CountBadge>(&kind)) return quorvel_widget_badge::count_badge_view<Msg>(c->count, c->tone);
  return std::nullopt;
}

// The gutter of a row or of the trigger: the image, else the glyph, else nothing.
template <Message Msg>
std::optional<View<Msg>> gutter_view(const SelectItem& item, vector::Color color) {
  using detail::px;
  // Image and glyph both take 22 px, so labels line up whichever an item has. An item with neither
  // gets no gutter child at all, and in a list row its label starts 26 px further left (22 plus
  // the 4 px gap).
  if (item.image) return View<Msg>().size(px(22), px(22)).radius(4).image(*item.image);
  if (item.glyph) return detail::centred_text_box<Msg>(px(22), *item.glyph, 13, color);
  return std::nullopt;
}

namespace detail {

// The row that stands in for items: a symbol box, a text that grows, maybe a button.
template <Message Msg>
View<Msg> status_shell(std::vector<View<Msg>> children, const SelectPalette& palette) {
  // The height must stay STATUS_ROW_HEIGHT, because select_menu_view adds that constant to the
  // list's height without measuring the row.
  return View<Msg>()
      .size(pct(100), px(STATUS_ROW_HEIGHT))
      .padding_sides(0, 10, 0, 8)
      .gap(8)
      .align_items(Align::Center)
      .radius(6)
      .background(palette.panel)
      .children(std::move(children));
}

}  // namespace detail

template <Message Msg>
View<Msg> status_row_view(std::string symbol, std::string text, vector::Color color, const SelectPalette& palette) {
  using detail::px;
  std::vector<View<Msg>> children;
  children.push_back(detail::centred_text_box<Msg>(px(22), std::move(symbol), 14, color));
  // Growing makes the text take the width left beside the 22 px symbol box.
  children.push_back(detail::start_text<Msg>(std::move(text), 12.5f, color).grow(1));
  return detail::status_shell(std::move(children), palette);
}

template <Message Msg>
View<Msg> error_row_view(std::string_view message, const std::optional<Msg>& on_retry, const SelectPalette& palette) {
  using detail::px;
  std::vector<View<Msg>> children;
  children.push_back(detail::centred_text_box<Msg>(px(22), "⚠", 14, palette.danger));
  // The message is a borrowed view, so it is copied into a string that the built row can own.
  // Growing pushes the retry button, if there is one, to the right end.
  children.push_back(detail::start_text<Msg>(std::string(message), 12.5f, palette.danger).grow(1));
  // Without a retry message there is no button, and the text fills the rest of the row.
  if (on_retry) {
    children.push_back(View<Msg>()
                           .size(px(74), px(24))
                           .radius(6)
                           .background(palette.row_active)
                           .hover_background(palette.row_hover)
                           .align_items(detail::Align::Center)
                           .justify_content(detail::Justify::Center)
                           .on_click(*on_retry)
                           .children(quorvel_widget_panel::single(View<Msg>().text("Reintentar", 11.5f, palette.text))));
  }
  return detail::status_shell(std::move(children), palette);
}

// One row of the list: row position `row`, item index `index`.
template <Message Msg>
View<Msg> item_row_view(std::size_t row, std::size_t index, const SelectItem& item, bool highlighted, bool checked,
                        const SelectMenuSpec<Msg>& spec) {
  using detail::pct;
  using detail::px;
  const SelectPalette& p = spec.palette;
  // A highlight on a disabled item is dropped here, so the bar, fill, gutter and label below all
  // test `hl` and not `highlighted`.
  const bool hl = highlighted && item.enabled;
  // Highlighted and enabled gives text_active, enabled alone gives text, and disabled gives muted
  // even when the highlight is on it.
  const vector::Color label_color = hl ? p.text_active : item.enabled ? p.text : p.muted;

  std::vector<View<Msg>> lines;
  lines.push_back(detail::start_text<Msg>(item.label, 12.5f, label_color));
  if (item.detail) lines.push_back(detail::start_text<Msg>(*item.detail, 11, p.muted));

  std::vector<View<Msg>> children;
  // The bar is laid out in every row and painted just in the highlighted one, so labels do not
  // shift sideways as the highlight moves.
  View<Msg> bar = View<Msg>().size(px(3), pct(55)).radius(2);
  if (hl) bar = std::move(bar).background(p.accent);
  children.push_back(std::move(bar));
  // An unchecked row keeps the same 18 px box with an empty text, again so that labels stay in
  // line.
  children.push_back(detail::centred_text_box<Msg>(px(18), checked ? "✓" : "", 13, p.accent));
  // The colour reaches a glyph only; gutter_view draws an image without it.
  if (auto gutter = gutter_view<Msg>(item, hl ? p.accent : p.muted)) children.push_back(std::move(*gutter));
  // The column of lines takes the spare width, which puts the badge at the right end of the row.
  children.push_back(View<Msg>()
                         .column()
                         .grow(1)
                         .justify_content(detail::Justify::Center)
                         .gap(2)
                         .children(std::move(lines)));
  if (auto b = item.badge.template view<Msg>()) children.push_back(std::move(*b));

  // The height chosen here must match what select_menu_view adds for the same item. Shrinking is
  // needed because that sum leaves out the gaps: five plain rows get 170 px but want 170 + 4 × 2 =
  // 178, so each gives up 1.6 px.
  View<Msg> row_view = View<Msg>()
                           .size(pct(100), px(item.detail ? ROW_HEIGHT_WITH_DETAIL : ROW_HEIGHT))
                           .padding_sides(0, 10, 0, 8)
                           .gap(4)
                           .shrink(1)
                           .align_items(detail::Align::Center)
                           .radius(6)
                           .role(detail::Role::Button)
                           .aria_label(item.label)
                           .aria_pressed(checked)
                           // Known by its item across frames, whatever filtering does to its place.
                           .key(index)
                           .children(std::move(children));
  if (hl) row_view = std::move(row_view).background(p.row_active);
  if (item.enabled) {
    // The hover fill also makes the row a target of pointer enter and leave.
    row_view = std::move(row_view).hover_background(p.row_hover);
    // on_pick takes the item index and on_hover the row position: with `visible` {3, 1}, the first
    // row calls on_pick(3) and on_hover(0). Both are called while the view is built, not when the
    // event comes, so they run for each enabled row in every frame and should do no more than make
    // a message.
    if (spec.on_pick) row_view = std::move(row_view).on_click((*spec.on_pick)(index));
    if (spec.on_hover) row_view = std::move(row_view).on_pointer_enter((*spec.on_hover)(row));
  }
  return row_view;
}

// Builds two nested boxes. The outer one has the border colour and 1 px of padding, so the face
// inside leaves a 1 px frame visible; it also carries the role, the label and the click. Without a
// width the trigger fills its parent.
template <Message Msg, class OnOpen>
  requires std::is_invocable_r_v<Msg, OnOpen&, float, float, float>
[[nodiscard]] View<Msg> select_trigger_view(const SelectItem* selected, std::string_view placeholder, bool open,
                                            std::optional<float> width, OnOpen on_open, const SelectPalette& palette) {
  using detail::pct;
  using detail::px;
  std::vector<View<Msg>> children;
  if (selected) {
    if (auto gutter = gutter_view<Msg>(*selected, palette.muted)) children.push_back(std::move(*gutter));
    // The label takes spare width and gives way in a narrow trigger, which keeps the badge and
    // chevron at the right end.
    children.push_back(detail::start_text<Msg>(selected->label, 13, palette.text).grow(1).shrink(1));
    if (auto b = selected->badge.template view<Msg>()) children.push_back(std::move(*b));
  } else if (!placeholder.empty()) {
    children.push_back(detail::start_text<Msg>(std::string(placeholder), 13, palette.placeholder).grow(1).shrink(1));
  }
  // Must be read before the chevron is added, as `children` is never empty after that.
  const bool bare = children.empty();
  children.push_back(detail::centred_text_box<Msg>(bare ? pct(100) : px(16), open ? "▴" : "▾", 11, palette.muted));

  View<Msg> face = View<Msg>()
                       .size(pct(100), pct(100))
                       .radius(6)
                       .background(open ? palette.input_open : palette.input)
                       .hover_background(palette.input_open)
                       .align_items(detail::Align::Center)
                       .children(std::move(children));
  // A bare face stays without padding so that the full-width chevron box is centred; the uneven 10
  // and 8 px would push it off centre.
  if (!bare) face = std::move(face).padding_sides(0, 8, 0, 10).gap(6);

  return View<Msg>()
      .width(width ? px(*width) : pct(100))
      .height(px(36))
      .padding(1)
      .shrink(1)
      .radius(7)
      .background(open ? palette.border_open : palette.border)
      .role(detail::Role::Button)
      .aria_label(selected ? selected->label : std::string(placeholder))
      .aria_pressed(open)
      // The list opens under the trigger's bottom-left corner, as wide as the trigger.
      .on_click_screen([on_open = std::move(on_open)](float x, float y, float w, float h) mutable -> std::optional<Msg> {
        // A trigger at 30, 50 of 160 × 36 calls on_open(30, 86, 160). The three values fit
        // anchor_x, anchor_y and width of SelectMenuSpec.
        return on_open(x, y + h, w);
      })
      .children(quorvel_widget_panel::single(std::move(face)));
}

// Collects the rows and sums their heights in one pass, then places the frame from that sum, so
// the rows must be complete before place_list is called. The result nests root, scrim, frame and
// face, with the rows in the face.
template <Message Msg>
[[nodiscard]] View<Msg> select_menu_view(const SelectMenuSpec<Msg>& spec) {
  using detail::pct;
  using detail::px;
  const SelectPalette& p = spec.palette;
  std::vector<View<Msg>> rows;
  // Height of the content without paddings. Whatever is pushed to `rows` must add its height here,
  // or the rows are squeezed or leave a blank strip.
  float h = 0;

  if (spec.show_filter) {
    std::vector<View<Msg>> filter;
    filter.push_back(detail::centred_text_box<Msg>(px(16), "⌕", 13, p.muted));
    filter.push_back((spec.query.empty() ? detail::start_text<Msg>("Buscar…", 12.5f, p.placeholder)
                                         : detail::start_text<Msg>(std::string(spec.query), 12.5f, p.text))
                         .grow(1));
    rows.push_back(View<Msg>()
                       .size(pct(100), px(34))
                       .padding_sides(0, 8, 0, 8)
                       .gap(6)
                       .align_items(detail::Align::Center)
                       .radius(6)
                       .background(p.input)
                       .children(std::move(filter)));
    // The filter row is 34 px high; the other 4 px cover the 2 px gap under it with some to spare.
    h = FILTER_ROW_ROOM;
  }

  // While loading or in error, `visible`, `selected` and `highlighted` are not read, so they may
  // still describe an earlier list.
  if (std::holds_alternative<SelectLoading>(spec.state)) {
    rows.push_back(status_row_view<Msg>("⟳", "Cargando…", p.muted, p));
    h += STATUS_ROW_HEIGHT;
  } else if (const auto* e = std::get_if<SelectError>(&spec.state)) {
    rows.push_back(error_row_view<Msg>(e->message, spec.on_retry, p));
    h += STATUS_ROW_HEIGHT;
  } else if (const auto* r = std::get_if<SelectReady>(&spec.state)) {
    if (spec.visible.empty()) {
      rows.push_back(status_row_view<Msg>("∅", std::string(spec.empty_text), p.muted, p));
      h += STATUS_ROW_HEIGHT;
    }
    for (std::size_t i = 0; i < spec.visible.size(); ++i) {
      // `i` counts skipped entries too: with `visible` {3, 1, 9, 2} and four items, item 2 is at
      // row position 3, not 2. The application's `highlighted` has to count the same way.
      const std::size_t k = spec.visible[i];
      if (k >= r->items.size()) continue;  // an index past the items is skipped
      const SelectItem& item = r->items[k];
      const bool checked = std::find(spec.selected.begin(), spec.selected.end(), k) != spec.selected.end();
      // NO_ROW is the largest size_t, which `i` never reaches, so it highlights nothing.
      rows.push_back(item_row_view<Msg>(i, k, item, i == spec.highlighted, checked, spec));
      h += item.detail ? ROW_HEIGHT_WITH_DETAIL : ROW_HEIGHT;
    }
  }

  // One progress value drives both the scrim's alpha and the slide in place_list, so they stay in
  // step.
  const float t = quorvel_widget_panel::appear_progress(spec.appear);
  // The 14 is the vertical padding of frame and face, 2 × 1 + 2 × 6. Five plain rows give 170 + 14
  // = 184. Change it together with those paddings.
  const float height = h + 14;
  const ListPlacement at = place_list(spec.anchor_x, spec.anchor_y, spec.width, height, spec.viewport_w,
                                      spec.viewport_h, t);
  // The corner radius is 1 less than the frame's, to follow it inside the 1 px border, and is held
  // at 0 for a frame with square corners.
  View<Msg> face = View<Msg>()
                       .column()
                       .size(pct(100), pct(100))
                       .padding(6)
                       .gap(2)
                       .grow(1)
                       .radius(p.radius - 1 > 0 ? p.radius - 1 : 0)
                       .paint_with(quorvel_widget_panel::panel_signature_painter(p.panel_style))
                       .children(std::move(rows));
  View<Msg> frame = View<Msg>()
                        .absolute(at.left, at.top)
                        .size(px(spec.width), px(height))
                        .padding(1)
                        .background(p.border)
                        .radius(p.radius)
                        // A click on the list itself stays there: it neither picks nor closes.
                        .on_click_at([](float, float, float, float) -> std::optional<Msg> { return std::nullopt; })
                        .children(quorvel_widget_panel::single(std::move(face)));
  // The frame is a child of the scrim, so a click beside the list reaches the scrim and gives
  // on_close.
  View<Msg> scrim = View<Msg>()
                        .size(pct(100), pct(100))
                        .background(p.scrim)
                        .alpha(t)
                        .on_click(spec.on_close)
                        .children(quorvel_widget_panel::single(std::move(frame)));
  return View<Msg>().size(pct(100), pct(100)).children(quorvel_widget_panel::single(std::move(scrim)));
}

}  // namespace quorvel_widget_select
