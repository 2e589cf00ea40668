// The game's 24 messages, in their fixed order (the order is the variant index), and the
// side panel's tabs.
#pragma once

#include "brimtal_vozudaz_quorvel/campo.hpp"

#include <brimtal_vozudaz_core/piso.hpp>

#include <cstddef>
#include <cstdint>
#include <variant>

namespace brimtal_vozudaz_quorvel {

// The side panel's tabs. Values beyond the three named ones count as the last tab.
enum class Diente : std::uint8_t {
  LaJugada = 0,     // "la jugada"
  ComoSeJuega = 1,  // "como se juega"
  LosMundos = 2,    // "los mundos que intentaste"
};
inline constexpr std::size_t DIENTES = 3;

[[nodiscard]] constexpr std::size_t indice_de(Diente d) {
  return static_cast<std::size_t>(d) < DIENTES ? static_cast<std::size_t>(d) : DIENTES - 1;
}

// The two move bytes that are not a direction.
inline constexpr std::uint8_t JUGADA_ESPERAR = static_cast<std::uint8_t>(brimtal_vozudaz_core::Jugada::Quieto);
inline constexpr std::uint8_t JUGADA_REINICIAR = static_cast<std::uint8_t>(brimtal_vozudaz_core::Jugada::Reiniciar);

namespace msg {
// A move byte: 0 up, 1 down, 2 left, 3 right, 4 wait, 5 restart.
struct Jugar {
  std::uint8_t jugada{0};
};
struct CambiarTraje {};
struct Vista {};
// true turns by +π/2, false by −π/2.
struct Girar {
  bool positivo{true};
};
struct Arrastrar {
  float dx{0};
  float dy{0};
};
// A click on the isometric board: node-local point and node size.
struct Tocar {
  float x{0};
  float y{0};
  float ancho{0};
  float alto{0};
};
struct Rueda {
  float delta{0};
};
struct Tic {};
struct Foco {
  bool foco{false};
};
struct Campo {
  TextInputEvent evento;
};
struct MenuEdicion {
  std::uint8_t accion{0};
};
struct CerrarMenuEdicion {};
struct AbrirNiveles {
  float x{0};
  float y{0};
  float ancho{0};
};
struct ElegirNivel {
  std::size_t fila{0};
};
struct CerrarNiveles {};
struct ElegirDiente {
  Diente diente{Diente::LaJugada};
};
struct ElegirVozudaz {
  std::uint64_t vozudaz{0};
};
struct Costado {};
struct Generar {};
struct Siguiente {};
struct Deshacer {};
struct Enderezar {};
struct Salir {};
// The wheel over the history tab's list, in lines (positive: towards the older worlds).
struct DesplazarMundos {
  float lineas{0};
};
}  // namespace msg

using Msg = std::variant<msg::Jugar, msg::CambiarTraje, msg::Vista, msg::Girar, msg::Arrastrar, msg::Tocar, msg::Rueda,
                         msg::Tic, msg::Foco, msg::Campo, msg::MenuEdicion, msg::CerrarMenuEdicion,
                         msg::AbrirNiveles, msg::ElegirNivel, msg::CerrarNiveles, msg::ElegirDiente,
                         msg::ElegirVozudaz, msg::Costado, msg::Generar, msg::Siguiente, msg::Deshacer,
                         msg::Enderezar, msg::Salir, msg::DesplazarMundos>;
static_assert(std::variant_size_v<Msg> == 24);

// The constructors that views receive: a field event, a level row, an edit action.
[[nodiscard]] inline Msg Campo(TextInputEvent evento) { return msg::Campo{std::move(evento)}; }
[[nodiscard]] inline Msg ElegirNivel(std::size_t fila) { return msg::ElegirNivel{fila}; }
[[nodiscard]] inline Msg MenuEdicion(std::uint8_t accion) { return msg::MenuEdicion{accion}; }

}  // namespace brimtal_vozudaz_quorvel
