/*
 * Keeps the text of an input field up to date from key presses, input-method commits and numbered
 * actions. Both entry points work on the same texto_ string and touch only its end: no caret or
 * selection is consulted, so copy and cut take the whole text and paste appends. handle returns
 * true for the events it takes.
 */
#include "brimtal_vozudaz_quorvel/campo.hpp"

namespace brimtal_vozudaz_quorvel {

namespace {

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a two-byte ñ goes in
// one erase instead of leaving half a character.
void quitar_ultimo(std::string& s) {
  if (s.empty()) return;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

}  // namespace

bool TextInputState::handle(const TextInputEvent& evento, text_editor_core::Clipboard& portapapeles) {
  using quorvel_entrada::KeyState;
  using quorvel_entrada::NamedKey;
  if (const auto* k = std::get_if<evento_campo::Key>(&evento)) {
    if (k->key.state != KeyState::Pressed) return false;
    if (const auto* n = std::get_if<NamedKey>(&k->key.key); n && *n == NamedKey::Backspace) {
      quitar_ultimo(texto_);
      return true;
    }
    if (k->key.modifiers.ctrl && std::holds_alternative<quorvel_entrada::Character>(k->key.key)) {
      const auto& c = std::get<quorvel_entrada::Character>(k->key.key).text;
      if (c == "v") {
        if (auto t = portapapeles.get()) texto_ += *t;
        return true;
      }
      if (c == "c") {
        portapapeles.set(texto_);
        return true;
      }
      // Other ctrl combinations stop here, before the branch below could type their text into the
      // field.
      return false;
    }
    if (k->key.text && !k->key.text->empty()) {
      texto_ += *k->key.text;
      return true;
    }
    return false;
  }
  if (const auto* i = std::get_if<evento_campo::Ime>(&evento)) {
    if (const auto* c = std::get_if<quorvel_entrada::ime::Commit>(&i->ime)) {
      texto_ += c->text;
      return true;
    }
    return false;
  }
  return std::holds_alternative<evento_campo::Click>(evento) || std::holds_alternative<evento_campo::Drag>(evento);
}

void TextInputState::aplicar_accion(std::uint8_t accion, text_editor_core::Clipboard& portapapeles) {
  switch (accion) {
    case 2:
      portapapeles.set(texto_);
      texto_.clear();
      break;
    case 3:
      portapapeles.set(texto_);
      break;
    case 4:
      if (auto t = portapapeles.get()) texto_ += *t;
      break;
    case 5:
      texto_.clear();
      break;
    default:
      break;
  }
}

}  // namespace brimtal_vozudaz_quorvel
