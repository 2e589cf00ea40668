// The view of one single-line text field, rebuilt every frame from its state: a bordered,
// rounded box with the text or a placeholder, the caret and selection band while focused, an
// optional shadow and gloss, accessibility properties and the pointer handlers that turn
// presses and drags into `TextInputEvent`s wrapped into the application's messages.
//
// The field keeps no focus of its own: the caller says whether it is focused.
#pragma once

#include "text_input/paint.hpp"
#include "text_input/state.hpp"

#include <quorvel_compositor/view.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel_widget_text_input {

struct TextInputPalette {
  vector::Color bg{vector::Color::rgba8(16, 20, 28)};
  vector::Color bg_focus{vector::Color::rgba8(20, 26, 38)};
  vector::Color border{vector::Color::rgba8(46, 54, 70)};
  vector::Color border_focus{vector::Color::rgba8(110, 140, 220)};
  vector::Color text{vector::Color::rgba8(214, 222, 232)};
  vector::Color placeholder{vector::Color::rgba8(95, 105, 122)};
  vector::Color caret{vector::Color::rgba8(214, 222, 232)};
  vector::Color selection{vector::Color::rgba8(58, 78, 128)};  // painted at alpha 0.4
  double shadow_blur{4.0};
  std::uint8_t shadow_alpha{44};  // in 1/255
  double shadow_dy{1.5};
  float radius{8.0f};
  float height{34.0f};
  bool show_caret{true};
  bool relief{true};  // shadow and gloss

  friend bool operator==(const TextInputPalette&, const TextInputPalette&) = default;
};

// Everything of one frame's field that does not depend on the message type.
struct InputFrame {
  std::string shown;
  bool placeholder_shown{false};
  std::string aria_value;
  std::string aria_description;
  float scroll{0};
  std::optional<CaretPaint> caret;  // while focused
};

[[nodiscard]] InputFrame input_frame(const TextInputState& state, std::string_view placeholder, bool focused,
                                     const TextInputPalette& palette);

// The generic construction behind `text_input_view_full`: the five callables are the gloss
// painter, the caret painter (set while focused) and the press, drag and secondary-press
// handlers. Both painters run as the inner box's painter, the gloss first.
template <quorvel_compositor::Message Msg>
quorvel_compositor::View<Msg> build_input(
    const InputFrame& frame, bool focused, const TextInputPalette& palette, quorvel_compositor::Painter gloss,
    quorvel_compositor::Painter caret, quorvel_compositor::PointerHandler<Msg> on_press,
    quorvel_compositor::DragAtHandler<Msg> on_drag, quorvel_compositor::PointerHandler<Msg> on_secondary) {
  namespace qc = quorvel_compositor;
  using V = qc::View<Msg>;
  vector::Color colour = frame.placeholder_shown ? palette.placeholder : palette.text;
  V text = V{}.text_aligned(frame.shown, 13.0f, colour, 0).no_wrap();
  if (frame.scroll > 0) text = std::move(text).transform(vector::Affine::translate(-frame.scroll, 0));

  vector::Color fill = focused ? palette.bg_focus : palette.bg;
  V inner = V{}.width(qc::pct(100))
                .height(qc::pct(100))
                .padding_sides(0, 10, 0, 10)
                .align_items(qc::Align::Center)
                .radius(palette.radius - 1.0f)
                .background(fill)
                .clip(true)
                .children({std::move(text)});
  // The caret and the band are painted with the box, under its text, rather than in the
  // frame's over scene: that scene is composited above everything, open menus and their scrim
  // included, and a caret must not shine through a menu opened over the field.
  if (gloss && caret) {
    inner.paint_with() = std::make_shared<const std::function<void(vector::Scene&, quorvel_text::Typesetter&, PaintRect)>>(
        [gloss, caret](vector::Scene& scene, quorvel_text::Typesetter& ts, PaintRect r) {
          (*gloss)(scene, ts, r);
          (*caret)(scene, ts, r);
        });
  } else if (gloss) {
    inner.paint_with() = std::move(gloss);
  } else if (caret) {
    inner.paint_with() = std::move(caret);
  }

  double border = focused ? 2.0 : 1.0;
  V outer = V{}.width(qc::pct(100))
                .height(qc::px(palette.height))
                .padding(static_cast<float>(border))
                .background(focused ? palette.border_focus : palette.border)
                .radius(palette.radius)
                .children({std::move(inner)})
                .role(qc::Role::TextInput)
                .aria_focused(focused)
                .aria_value(frame.aria_value)
                .aria_description(frame.aria_description)
                .cursor(qc::CursorKind::Text);
  if (palette.relief) {
    int alpha = palette.shadow_alpha + (focused ? 16 : 0);
    outer = std::move(outer).shadow(qc::Shadow{
        .color = vector::Color{0, 0, 0, static_cast<float>(std::min(alpha, 255)) / 255.0f},
        .blur = focused ? palette.shadow_blur * 1.5 : palette.shadow_blur,
        .offset_x = 0,
        .offset_y = palette.shadow_dy,
        .spread = -1});
  }
  auto& rare = outer.raro();
  rare.on_click_at = std::move(on_press);
  rare.draggable_at = std::move(on_drag);
  rare.on_right_click_screen = std::move(on_secondary);
  return outer;
}

// The field's view; `wrap` turns each `TextInputEvent` into the application's message.
template <quorvel_compositor::Message Msg, class Wrap>
  requires std::is_invocable_r_v<Msg, const Wrap&, TextInputEvent>
quorvel_compositor::View<Msg> text_input_view_full(const TextInputState& state, std::string_view placeholder,
                                                   bool focused, const TextInputPalette& palette, Wrap wrap) {
  namespace qc = quorvel_compositor;
  auto ctor = std::make_shared<const std::function<Msg(TextInputEvent)>>(std::move(wrap));
  InputFrame frame = input_frame(state, placeholder, focused, palette);

  qc::Painter gloss;
  if (palette.relief) {
    double radius = palette.radius - 1.0f;
    float alpha = gloss_alpha(focused ? palette.bg_focus : palette.bg);
    gloss = std::make_shared<const std::function<void(vector::Scene&, quorvel_text::Typesetter&, PaintRect)>>(
        [radius, alpha](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect r) {
          paint_gloss(scene, r, radius, alpha);
        });
  }
  qc::Painter caret;
  if (frame.caret) {
    caret = std::make_shared<const std::function<void(vector::Scene&, quorvel_text::Typesetter&, PaintRect)>>(
        [p = *frame.caret](vector::Scene& scene, quorvel_text::Typesetter& ts, PaintRect r) {
          paint_caret(p, scene, ts, r);
        });
  }
  auto press = std::make_shared<const std::function<std::optional<Msg>(float, float, float, float)>>(
      [ctor](float x, float, float, float) -> std::optional<Msg> { return (*ctor)(event::Click{x}); });
  auto drag = std::make_shared<const std::function<std::optional<Msg>(qc::DragPhase, float, float, float, float)>>(
      [ctor](qc::DragPhase phase, float dx, float, float x, float) -> std::optional<Msg> {
        if (phase == qc::DragPhase::End) return (*ctor)(event::DragEnd{});
        return (*ctor)(event::Drag{x, dx});
      });
  auto secondary = std::make_shared<const std::function<std::optional<Msg>(float, float, float, float)>>(
      [ctor](float x, float y, float, float) -> std::optional<Msg> { return (*ctor)(event::ContextMenu{x, y}); });
  return build_input<Msg>(frame, focused, palette, std::move(gloss), std::move(caret), std::move(press),
                          std::move(drag), std::move(secondary));
}

}  // namespace quorvel_widget_text_input
