/*
 * Gathers what one frame of the field needs: the text to show, its accessible value and
 * description, and the caret data for the painter. The caret data and the scroll are filled in
 * only with focus, and the scroll is worked out on the same shown text that the painter measures.
 */
#include "text_input/view.hpp"

namespace quorvel_widget_text_input {

InputFrame input_frame(const TextInputState& state, std::string_view placeholder, bool focused,
                       const TextInputPalette& palette) {
  InputFrame f;
  std::string text = state.text();
  std::string shown = state.display_text();
  f.placeholder_shown = text.empty();
  // A masked field exposes an empty value, not even its length in bullets.
  f.aria_value = state.masked() ? std::string() : text;
  f.aria_description = text.empty() ? std::string(placeholder) : std::string();
  if (focused) {
    const auto& ed = state.editor;
    f.scroll = state.scroll_x(shown);
    quorvel_widget_text_editor_core::Range sel = ed.cursor.selection_range(ed.buffer);
    std::optional<std::pair<std::size_t, std::size_t>> band;
    if (sel.end > sel.start) band = std::pair{sel.start, sel.end};
    f.caret = CaretPaint{.ancho_caja = state.ancho_caja,
                         .shown = shown,
                         .caret_col = ed.cursor.caret.col,
                         .selection = band,
                         .scroll = f.scroll,
                         .caret = palette.caret,
                         .selection_colour = palette.selection,
                         .show_caret = palette.show_caret};
  }
  // Moving shown has to come last, because the scroll and the caret data read it above.
  f.shown = f.placeholder_shown ? std::string(placeholder) : std::move(shown);
  return f;
}

}  // namespace quorvel_widget_text_input
