/*
 * Keeps a text field's editing state and turns input events into edits, caret moves and
 * selections. handle adds the current time and calls handle_at, which passes keys and IME events
 * to the editor and turns the x of clicks and drags into columns. Those columns are measured on
 * display_text, so a masked field is hit-tested on the bullets it shows. scroll_x depends on the
 * box width held in ancho_caja and gives 0 until that is known. SharedMetrics guards a metrics
 * value with a spin lock.
 */
#include "text_input/state.hpp"

#include "text_input/medir.hpp"

#include <text_editor/text_filter.hpp>
#include <text_editor_core/ops.hpp>
#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_input {
namespace {

quorvel_widget_text_editor::state::EditorOptions field_options(bool single_line) {
  return quorvel_widget_text_editor::state::EditorOptions{.comment_prefix = "//",
                                    .indent_width = 2,
                                    .page_lines = 12,
                                    .use_spaces = true,
                                    .single_line = single_line,
                                    .auto_pair = true};
}

const Metricas& default_metrics() {
  static const Metricas m{};
  return m;
}

}  // namespace

// Spins until the flag is free, then copies the value while holding it. The copy stays usable
// after the release, whatever a later set writes.
Metricas SharedMetrics::get() const {
  while (cell_->busy.test_and_set(std::memory_order_acquire)) {
  }
  Metricas copy = cell_->value;
  cell_->busy.clear(std::memory_order_release);
  return copy;
}

void SharedMetrics::set(const Metricas& m) const {
  while (cell_->busy.test_and_set(std::memory_order_acquire)) {
  }
  // An equal value is left alone, which avoids needless copying under the lock.
  if (!(cell_->value == m)) cell_->value = m;
  cell_->busy.clear(std::memory_order_release);
}

TextInputState::TextInputState()
    : editor(EditorState::with_options(field_options(true))),
      actividad(std::make_shared<std::atomic<std::uint64_t>>(0)),
      caret_anim(std::make_shared<CaretAnim>()) {}

TextInputState TextInputState::make_masked() {
  TextInputState s;
  s.set_masked(true);
  return s;
}

TextInputState TextInputState::multiline() {
  TextInputState s;
  // The default constructor makes a single-line editor, so it is replaced here with one that
  // accepts line breaks.
  s.editor = EditorState::with_options(field_options(false));
  return s;
}

bool TextInputState::handle(const TextInputEvent& event, Clipboard& clipboard) {
  return handle_at(event, clipboard, std::chrono::steady_clock::now());
}

bool TextInputState::handle_at(const TextInputEvent& ev, Clipboard& clipboard, Instant now) {
  using quorvel_widget_text_editor::state::KeyOutcome;
  if (const auto* k = std::get_if<event::Key>(&ev)) return apply_key_with_clipboard(k->key, clipboard);
  if (const auto* i = std::get_if<event::Ime>(&ev)) return apply_ime(i->ime);
  if (const auto* c = std::get_if<event::Click>(&ev)) {
    // Clears a drag left open, so that the next Drag event starts a new selection.
    arrastrando = false;
    arrastre.first = c->x;
    editor.register_click_at(0, col_at_x(c->x), now);
    return true;
  }
  if (const auto* d = std::get_if<event::Drag>(&ev)) {
    // The first Drag event fixes the start of the selection at its own x; later ones only extend
    // it.
    if (!arrastrando) {
      editor.set_caret_at(0, col_at_x(d->x));
      arrastre.first = d->x;
      arrastrando = true;
    }
    // Sums the movements instead of reading d->x again: a start at 30 followed by two dx of 5
    // reaches 40.
    arrastre.first += d->dx;
    editor.extend_selection_to(0, col_at_x(arrastre.first));
    return true;
  }
  if (std::holds_alternative<event::DragEnd>(ev)) {
    arrastrando = false;
    return false;
  }
  return false;  // ContextMenu: the application opens its menu
}

bool TextInputState::apply_key_with_clipboard(const quorvel_entrada::KeyEvent& key, Clipboard& clipboard) {
  return editor.apply_key_with_clipboard(key, clipboard) != quorvel_widget_text_editor::state::KeyOutcome::Ignored;
}

bool TextInputState::apply_key(const quorvel_entrada::KeyEvent& key) {
  return editor.apply_key(key) != quorvel_widget_text_editor::state::KeyOutcome::Ignored;
}

bool TextInputState::apply_ime(const quorvel_entrada::ImeEvent& ime) {
  return editor.apply_ime_event(ime) != quorvel_widget_text_editor::state::KeyOutcome::Ignored;
}

void TextInputState::push_str(std::string_view s) { set_text(text() + std::string(s)); }

std::optional<char32_t> TextInputState::pop() {
  std::string t = text();
  if (t.empty()) return std::nullopt;
  // Steps back to the first byte of the last character. In "aé", three bytes long, byte 2 leads to
  // 1, and the text is cut to "a".
  const std::size_t last = rope::utf8::char_start(t, t.size() - 1);
  char32_t c = rope::utf8::decode_at(t, last);
  t.resize(last);
  set_text(t);
  return c;
}

void TextInputState::insertar(std::string_view s) {
  if (s.empty()) return;
  // In a single-line field line breaks become spaces, so the buffer keeps to one line.
  std::string in = editor.options.single_line
                       ? quorvel_widget_text_editor::filter::breaks_to_spaces(rope::utf8::to_valid(s))
                       : std::string(s);
  editor.registrar_edicion(quorvel_widget_text_editor_core::replace_selection(editor.buffer, editor.cursor, in));
}

bool TextInputState::borrar_seleccion() {
  quorvel_widget_text_editor_core::Range r = editor.cursor.selection_range(editor.buffer);
  // An empty selection registers no edit, and false tells the caller that nothing was removed.
  if (r.start == r.end) return false;
  editor.registrar_edicion(quorvel_widget_text_editor_core::replace_selection(editor.buffer, editor.cursor, ""));
  return true;
}

std::string TextInputState::display_text() const {
  std::string t = text();
  if (!masked()) return t;
  std::string out;
  // One bullet per character, not per byte, keeps caret columns valid in the masked text. A bullet
  // takes three bytes in UTF-8, hence the reserve.
  std::size_t n = rope::utf8::count_chars(t);
  out.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) out += "\u2022";
  return out;
}

float TextInputState::scroll_x(std::string_view shown) const {
  float w = ancho_caja.get();
  // A width of 1 or less, or NaN, counts as not yet measured.
  if (!(w > 1.0f)) return 0.0f;
  float avail = w - 22.0f;
  float total = prefix_width(shown, rope::utf8::count_chars(shown));
  std::size_t n = rope::utf8::count_chars(shown);
  float caret = prefix_width(shown, std::min(n, editor.cursor.caret.col));
  if (avail <= 1.0f || total <= avail) return 0.0f;
  // Keeps the caret 8 px inside the right end without scrolling past the text. With avail 100 and
  // total 150, a caret at 120 scrolls by 28, and one at 150 by 50 rather than 58.
  return std::min(total - avail, std::max(0.0f, caret - avail + 8.0f));
}

std::size_t TextInputState::col_at_x(float x) const {
  std::string shown = display_text();
  // Adding the scroll turns an x within the box into an x along the whole text.
  return col_from_x_pad_m(shown, x + scroll_x(shown), TEXT_INSET, default_metrics());
}

void TextInputState::pointer_click(float x) { pointer_click_at(x, std::chrono::steady_clock::now()); }

void TextInputState::pointer_click_at(float x, Instant now) {
  editor.register_click_at(0, col_from_x_pad_m(display_text(), x, TEXT_INSET, default_metrics()), now);
}

void TextInputState::pointer_drag(float x) { editor.extend_selection_to(0, col_at_x(x)); }

}  // namespace quorvel_widget_text_input
