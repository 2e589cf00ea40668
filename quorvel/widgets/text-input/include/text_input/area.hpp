// The multi-line text area over a `TextInputState` (usually one made with `multiline`): the
// text laid out in visual rows of the box's width with soft word wrap, pointer points mapped
// to (line, column), and caret moves by visual rows. Measured with the field's stored metrics.
#pragma once

#include "text_input/metricas.hpp"
#include "text_input/state.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel_text {
class Typesetter;
}

namespace quorvel_widget_text_input::area {

// One visual row: the characters [start, end) of text line `line`.
struct VisualRow {
  std::size_t line{0};
  std::size_t start{0};
  std::size_t end{0};

  friend bool operator==(const VisualRow&, const VisualRow&) = default;
};

// The rows of `text` at wrap width `width` (one row per line when width <= 1). A long line
// breaks after the last space that fits, else at the last character that fits, and every row
// holds at least one character.
[[nodiscard]] std::vector<VisualRow> visual_layout(std::string_view text, float width, const Metricas& m);
// The row holding a caret: the first whose [start, end) holds the column, else the last ending
// at it, else row 0.
[[nodiscard]] std::size_t caret_vrow(const std::vector<VisualRow>& rows, std::size_t line, std::size_t col);
// Width of the characters [from, to) of `text`; 0 when from >= to.
[[nodiscard]] float seg_width(std::string_view text, std::size_t from, std::size_t to, const Metricas& m);
[[nodiscard]] float medir_con(quorvel_text::Typesetter& typesetter, std::string_view text, const Metricas& m);
[[nodiscard]] float measure_prefix(quorvel_text::Typesetter& typesetter, std::string_view text, std::size_t cols,
                                   const Metricas& m);
// Line n of `text` split at line feeds; empty when there is none.
[[nodiscard]] std::string nth_line(std::string_view text, std::size_t n);

// The area's pointer events carry both coordinates, relative to the box.
struct Click {
  float x{0};
  float y{0};
  friend bool operator==(const Click&, const Click&) = default;
};
struct Drag {
  float x{0};
  float y{0};
  float dx{0};
  float dy{0};
  friend bool operator==(const Drag&, const Drag&) = default;
};
using AreaEvent = std::variant<event::Key, event::Ime, Click, Drag, event::DragEnd, event::ContextMenu>;

// ---- the area's operations on a field's state. `x_preferida` is the pixel column kept by
// vertical moves; every other caret change forgets it.

// True when the event was consumed.
bool handle_area(TextInputState& s, const AreaEvent& event, Clipboard& clipboard);
bool handle_area_at(TextInputState& s, const AreaEvent& event, Clipboard& clipboard, Instant now);
// The text position under a point relative to the box.
[[nodiscard]] quorvel_widget_text_editor_core::Pos line_col_at(const TextInputState& s, float x, float y);
void set_caret_2d(TextInputState& s, float x, float y);
void extend_sel_2d(TextInputState& s, float x, float y);
void place_caret_2d(TextInputState& s, float x, float y);
void place_caret_2d_at(TextInputState& s, float x, float y, Instant now);
// Stores max(w, 0) as the box width.
void fijar_ancho_caja(TextInputState& s, float w);
// Width of "0" in the stored metrics.
[[nodiscard]] float ancho_caracter(const TextInputState& s);
// The width rows wrap at: the box less both insets, 0 before the box is measured.
[[nodiscard]] float wrap_width(const TextInputState& s);
[[nodiscard]] std::size_t renglones_visuales(const TextInputState& s);
[[nodiscard]] std::size_t renglones_visuales_de(const TextInputState& s, std::string_view text);
[[nodiscard]] std::size_t vrow_del_caret(const TextInputState& s);
[[nodiscard]] bool en_primer_renglon_visual(const TextInputState& s);
[[nodiscard]] bool en_ultimo_renglon_visual(const TextInputState& s);
// Characters of the only row, or how many "0" fit in the wrap width when there are more.
[[nodiscard]] std::size_t avance_en_renglon(const TextInputState& s);
// One visual row up (-1) or down (+1), keeping the pixel column; past the first or last row
// the caret goes to the text's start or end.
bool move_vertical_visual(TextInputState& s, int delta, bool extend);
// To the start or end of the caret's row; a wrapped row's end stays before its trailing space.
bool move_horizontal_visual(TextInputState& s, bool to_end, bool extend);

}  // namespace quorvel_widget_text_input::area
