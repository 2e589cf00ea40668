// The seed field's state and the events it reacts to.
//
// A minimal single-line field: its text, edited at the end by typed text, input-method
// commits and Backspace. It stands in for the toolkit's text field until the game switches
// to it; the game uses only `handle`, `text` and `set_text`, the same surface.
#pragma once

#include <quorvel_entrada/entrada.hpp>
#include <text_editor_core/clipboard.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace brimtal_vozudaz_quorvel {

namespace evento_campo {
struct Key {
  quorvel_entrada::KeyEvent key;
};
struct Ime {
  quorvel_entrada::ImeEvent ime;
};
struct Click {
  float x{0};
};
struct Drag {
  float x{0};
  float dx{0};
};
struct DragEnd {};
struct ContextMenu {
  float x{0};
  float y{0};
};
}  // namespace evento_campo

using TextInputEvent = std::variant<evento_campo::Key, evento_campo::Ime, evento_campo::Click, evento_campo::Drag,
                                    evento_campo::DragEnd, evento_campo::ContextMenu>;

class TextInputState {
 public:
  [[nodiscard]] std::string text() const { return texto_; }
  void set_text(std::string_view texto) { texto_ = texto; }
  // True when the event was consumed.
  bool handle(const TextInputEvent& evento, text_editor_core::Clipboard& portapapeles);
  // One action of the field's edit menu: 0 undo, 1 redo, 2 cut, 3 copy, 4 paste, 5 delete,
  // 6 select all. Without a selection the whole text is the selection.
  void aplicar_accion(std::uint8_t accion, text_editor_core::Clipboard& portapapeles);

 private:
  std::string texto_;
};

}  // namespace brimtal_vozudaz_quorvel
