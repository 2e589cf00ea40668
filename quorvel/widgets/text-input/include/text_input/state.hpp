// The state of the single-line text field: an editor in single-line mode plus what the view
// and the pointer need around it (the painted box width, metrics, drag bookkeeping, masking).
//
// A value owned by the application and used on the UI thread. The cells are shared with the
// paint callbacks of the field's view, which outlive one frame's `view` call; copies of the
// state share them too. No operation fails.
#pragma once

#include "text_input/metricas.hpp"

#include <text_editor/state.hpp>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quorvel_widget_text_input {

using quorvel_widget_text_editor::state::EditorState;
using quorvel_widget_text_editor::state::Instant;
using quorvel_widget_text_editor_core::Clipboard;

// One f32 shared with paint callbacks: a 32-bit atomic word holding the float's bits, read and
// written with relaxed ordering.
class SharedF32 {
 public:
  SharedF32() : SharedF32(0.0f) {}
  explicit SharedF32(float v) : cell_(std::make_shared<std::atomic<std::uint32_t>>(std::bit_cast<std::uint32_t>(v))) {}
  [[nodiscard]] float get() const { return std::bit_cast<float>(cell_->load(std::memory_order_relaxed)); }
  void set(float v) const { cell_->store(std::bit_cast<std::uint32_t>(v), std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<std::uint32_t>> cell_;
};

// Metrics behind a spin lock taken only to copy them in or out.
class SharedMetrics {
 public:
  SharedMetrics() : cell_(std::make_shared<Cell>()) {}
  [[nodiscard]] Metricas get() const;
  // Stores a copy unless it equals the stored metrics.
  void set(const Metricas& m) const;

 private:
  struct Cell {
    mutable std::atomic_flag busy;
    Metricas value;
  };
  std::shared_ptr<Cell> cell_;
};

// A caret animation record kept for owners that animate the caret; the field never touches it.
struct CaretAnim {
  double x{0};
  double y{0};
  bool animating{false};
};

// What the field reacts to. The view emits Click, Drag, DragEnd and ContextMenu; the
// application hands in Key and Ime while the field has the focus.
namespace event {
struct Key {
  quorvel_entrada::KeyEvent key;
  friend bool operator==(const Key&, const Key&) = default;
};
struct Ime {
  quorvel_entrada::ImeEvent ime;
  friend bool operator==(const Ime&, const Ime&) = default;
};
struct Click {
  float x{0};  // relative to the field's outer box
  friend bool operator==(const Click&, const Click&) = default;
};
struct Drag {
  float x{0};   // the pointer's current x relative to the outer box
  float dx{0};  // horizontal movement since the previous step
  friend bool operator==(const Drag&, const Drag&) = default;
};
struct DragEnd {
  friend bool operator==(const DragEnd&, const DragEnd&) = default;
};
struct ContextMenu {
  float x{0};  // window coordinates
  float y{0};
  friend bool operator==(const ContextMenu&, const ContextMenu&) = default;
};
}  // namespace event
using TextInputEvent =
    std::variant<event::Key, event::Ime, event::Click, event::Drag, event::DragEnd, event::ContextMenu>;

// The text starts this far inside the field's outer box (border and padding).
inline constexpr float TEXT_INSET = 11.0f;

class TextInputState {
 public:
  TextInputState();
  // A field whose text is shown and reported as bullets and never copied out.
  [[nodiscard]] static TextInputState make_masked();
  // The same field over a multi-line editor, for the multi-line area.
  [[nodiscard]] static TextInputState multiline();

  // ---- events; true when consumed
  bool handle(const TextInputEvent& event, Clipboard& clipboard);
  bool handle_at(const TextInputEvent& event, Clipboard& clipboard, Instant now);
  bool apply_key_with_clipboard(const quorvel_entrada::KeyEvent& key, Clipboard& clipboard);
  bool apply_key(const quorvel_entrada::KeyEvent& key);
  bool apply_ime(const quorvel_entrada::ImeEvent& ime);

  // ---- text
  [[nodiscard]] std::string text() const { return editor.text(); }
  void set_text(std::string_view text) { editor.set_text(text); }
  void clear() { set_text(""); }
  void push_str(std::string_view s);
  // Removes and returns the last character; none on an empty field.
  std::optional<char32_t> pop();
  // Replaces the primary selection by `s` as one undo step; nothing for an empty `s`.
  void insertar(std::string_view s);
  bool borrar_seleccion();
  void select_all() { editor.select_all(); }
  [[nodiscard]] bool is_empty() const { return editor.is_empty(); }
  // The text as shown: itself, or one "•" per character when masked.
  [[nodiscard]] std::string display_text() const;

  // ---- geometry, always with the default metrics
  // Scrolls the shown text left just enough to keep the caret 8 px short of the box's end.
  [[nodiscard]] float scroll_x(std::string_view shown) const;
  // The column under x, relative to the outer box, with the scroll taken into account.
  [[nodiscard]] std::size_t col_at_x(float x) const;
  void pointer_click(float x);
  void pointer_click_at(float x, Instant now);
  void pointer_drag(float x);

  // ---- other
  [[nodiscard]] Metricas metricas() const { return metrics_cell.get(); }
  void set_metricas(const Metricas& m) { metrics_cell.set(m); }
  void aplicar_metricas(const Metricas& m) { metrics_cell.set(m); }
  [[nodiscard]] std::uint64_t actividad_ms() const { return actividad->load(std::memory_order_relaxed); }
  void marcar_actividad(std::uint64_t ms) { actividad->store(ms, std::memory_order_relaxed); }

  // ---- fields
  EditorState editor;
  SharedF32 ancho_caja;  // inner box width from the last paint of a focused field; 0 before
  SharedF32 scroll_y;    // vertical scroll of the multi-line area
  SharedMetrics metrics_cell;
  std::shared_ptr<std::atomic<std::uint64_t>> actividad;
  std::shared_ptr<CaretAnim> caret_anim;
  std::optional<float> x_preferida;
  std::pair<float, float> arrastre{0.0f, 0.0f};
  bool arrastrando{false};

  // Whether the field shows and reports its text as bullets. The mask is the editor's own flag,
  // the one that keeps copy and cut from giving the text away, so every path to the editor
  // (keys, the Edit menu's actions on `editor`, pointer clicks) sees it as soon as it is set.
  [[nodiscard]] bool masked() const { return editor.masked; }
  void set_masked(bool on) { editor.masked = on; }
};

}  // namespace quorvel_widget_text_input
