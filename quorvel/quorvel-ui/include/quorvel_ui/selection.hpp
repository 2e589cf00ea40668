// Selecting plain text with the pointer and the published selected text.
//
// One selection per main window, tied to its text node by the node's key. `SELECCION_TEXTO`
// is the only shared value: written on the UI thread, readable from any thread.
#pragma once

#include <quorvel_compositor/render/text_layout.hpp>
#include <quorvel_compositor/text_spec.hpp>
#include <quorvel_layout/computed_layout.hpp>
#include <quorvel_text/typesetter.hpp>
#include <text/hit.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel_ui {

struct TextSelection {
  text::Selection range {};
  std::uint64_t key { 0 };
  bool dragging { false };
};

// The node's text laid out with its own style in its rectangle, as the painter lays it out:
// the pointer and the highlight map to the glyphs the window shows.
[[nodiscard]] quorvel_compositor::render::text_layout::PlacedText build_selectable_layout(
    quorvel_text::Typesetter& typesetter, const quorvel_compositor::TextSpec& spec, const quorvel_layout::Rect& rect);
// Whether a node with this text can be selected: plain text without colour runs or spans.
[[nodiscard]] bool is_plain_text(const std::optional<quorvel_compositor::TextSpec>& spec);
// The selected part of `text`: none when the range is reversed, leaves the text or cuts a
// character.
[[nodiscard]] std::optional<std::string> text_of_range(const std::string& text, text::ByteRange range);

// Moves both ends of `range` into `text`: an end past it to its end, an end inside a
// character, or between a letter and its marks, back to where that cluster starts (so a copy
// never takes an accent off its letter). True when either end moved.
bool clamp_to_text(text::Selection& range, const std::string& text);

void publicar_seleccion(std::optional<std::string> text);
// The published text; none when there is none or it is empty.
[[nodiscard]] std::optional<std::string> texto_seleccionado();

}  // namespace quorvel_ui
