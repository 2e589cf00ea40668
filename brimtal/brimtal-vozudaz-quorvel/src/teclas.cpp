#include "brimtal_vozudaz_quorvel/teclas.hpp"

namespace brimtal_vozudaz_quorvel {

namespace {

using quorvel_entrada::AtajoDiente;
using quorvel_entrada::Character;
using quorvel_entrada::KeyEvent;
using quorvel_entrada::KeyState;
using quorvel_entrada::NamedKey;
namespace atajo = quorvel_entrada::atajo;

const NamedKey* nombrada(const KeyEvent& k) { return std::get_if<NamedKey>(&k.key); }

// The tab request of a Ctrl shortcut, if the key is one.
std::optional<AtajoDiente> atajo_de(const KeyEvent& k) {
  if (const NamedKey* n = nombrada(k)) {
    switch (*n) {
      case NamedKey::PageDown:
        return atajo::Siguiente{};
      case NamedKey::PageUp:
        return atajo::Anterior{};
      case NamedKey::Tab:
        if (k.modifiers.shift) return atajo::TabAtras{};
        return atajo::Tab{};
      default:
        return std::nullopt;
    }
  }
  const std::string& s = std::get<Character>(k.key).text;
  if (s.size() != 1 || k.modifiers.shift) return std::nullopt;
  if (s[0] == '0') return atajo::Ultimo{};
  if (s[0] >= '1' && s[0] <= '9') return atajo::Indice{static_cast<std::size_t>(s[0] - '1')};
  return std::nullopt;
}

std::optional<Msg> jugar(std::uint8_t jugada) { return msg::Jugar{jugada}; }

}  // namespace

// g++ 12 at -O3 reports the strings inside the nested variants of a field message as used
// uninitialised when it inlines their destructors; they are not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

std::optional<Msg> tecla_de_juego(const Modelo& m, const KeyEvent& k) {
  // The flat board always follows the default orientation.
  const iso::Camara camara = m.vista_iso ? m.camara : iso::Camara{};
  const auto mover = [&](std::uint8_t tecla) { return jugar(iso::jugada_de_camara(camara, tecla)); };
  if (const NamedKey* n = nombrada(k)) {
    switch (*n) {
      case NamedKey::Escape:
        return msg::Salir{};
      case NamedKey::Space:
        return jugar(JUGADA_ESPERAR);
      case NamedKey::ArrowUp:
        return mover(0);
      case NamedKey::ArrowDown:
        return mover(1);
      case NamedKey::ArrowLeft:
        return mover(2);
      case NamedKey::ArrowRight:
        return mover(3);
      default:
        break;
    }
  }
  if (!k.text || k.text->empty()) return std::nullopt;
  // Every character of the table is ASCII, so a first byte of a longer character never matches.
  switch ((*k.text)[0]) {
    case ' ':
    case '.':
      return jugar(JUGADA_ESPERAR);
    case 'w':
    case 'k':
      return mover(0);
    case 's':
    case 'j':
      return mover(1);
    case 'a':
    case 'h':
      return mover(2);
    case 'd':
    case 'l':
      return mover(3);
    case 'r':
      return jugar(JUGADA_REINICIAR);
    case 'i':
      return msg::Vista{};
    case 't':
      return msg::CambiarTraje{};
    case 'q':
      return msg::Salir{};
    case 'g':
      if (m.vista_iso) return msg::Girar{true};
      return std::nullopt;
    case 'G':
      if (m.vista_iso) return msg::Girar{false};
      return std::nullopt;
    case '0':
      if (m.vista_iso) return msg::Enderezar{};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Msg> on_key(const Modelo& m, const KeyEvent& k) {
  if (k.state == KeyState::Released) return std::nullopt;
  if (m.foco) {
    if (const NamedKey* n = nombrada(k)) {
      if (*n == NamedKey::Escape) return msg::Foco{false};
      if (*n == NamedKey::Enter) return msg::Generar{};
    }
    return Campo(evento_campo::Key{k});
  }
  if (k.modifiers.ctrl && !k.modifiers.alt && !k.modifiers.meta) {
    if (const auto pedido = atajo_de(k)) {
      const std::size_t actual = indice_de(m.diente);
      if (const auto t = quorvel_entrada::destino_diente(*pedido, actual, DIENTES)) {
        // The key opens a tab but never closes the panel.
        if (m.panel && *t == actual) return std::nullopt;
        return msg::ElegirDiente{static_cast<Diente>(*t)};
      }
    }
  }
  return tecla_de_juego(m, k);
}

std::optional<Msg> on_ime(const Modelo& m, const quorvel_entrada::ImeEvent& ime) {
  if (!m.foco) return std::nullopt;
  return Campo(evento_campo::Ime{ime});
}

#pragma GCC diagnostic pop

}  // namespace brimtal_vozudaz_quorvel
