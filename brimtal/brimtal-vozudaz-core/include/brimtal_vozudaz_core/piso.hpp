// The 6 x 6 board of the push puzzle and every rule that changes or inspects it.
//
// Column x runs 0 ... 5 left to right, row y 0 ... 5 top to bottom. The player and the enemies
// stand on distinct cells of the board; enemies are never added or removed and the clues and
// the figure never change once the board is built. Every operation keeps these invariants.
// Boards are plain values: copying one copies it deeply.
#pragma once

#include "brimtal_vozudaz_core/pistas.hpp"

#include <format/codec.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace brimtal_vozudaz_core {

// Coordinates are unsigned bytes: a step left from x = 0 gives 255, which is off the board.
struct Pos {
  std::uint8_t x{0};
  std::uint8_t y{0};
  FORMAT_FIELDS(x, y)

  bool operator==(const Pos&) const = default;
  [[nodiscard]] constexpr bool en_tablero() const { return x < LADO && y < LADO; }
  // The cell index y * 6 + x; only for positions on the board.
  [[nodiscard]] constexpr std::size_t celda() const { return std::size_t{y} * LADO + x; }
  // The position of cell index c (0 ... 35).
  [[nodiscard]] static constexpr Pos de_celda(std::size_t c) {
    return {static_cast<std::uint8_t>(c % LADO), static_cast<std::uint8_t>(c / LADO)};
  }
};

[[nodiscard]] constexpr std::uint32_t manhattan(Pos a, Pos b) {
  const auto d = [](std::uint8_t p, std::uint8_t q) { return p > q ? p - q : q - p; };
  return static_cast<std::uint32_t>(d(a.x, b.x) + d(a.y, b.y));
}

enum class Direccion : std::uint8_t { Arriba, Abajo, Izquierda, Derecha };
FORMAT_ENUM(Direccion, Derecha)

// One move of the player, stored and encoded as its variant number 0 ... 5. The first four are
// the directions in the same order; `Reiniciar` is the engine's business, never the board's.
enum class Jugada : std::uint8_t { Arriba, Abajo, Izquierda, Derecha, Quieto, Reiniciar };
FORMAT_ENUM(Jugada, Reiniciar)

inline constexpr std::array<Direccion, 4> DIRECCIONES{Direccion::Arriba, Direccion::Abajo, Direccion::Izquierda,
                                                      Direccion::Derecha};

// The move of a byte 0 ... 5; none for any other byte.
[[nodiscard]] std::optional<Jugada> jugada_de(std::uint8_t byte);
[[nodiscard]] std::optional<Direccion> direccion_de(Jugada jugada);
[[nodiscard]] constexpr Jugada jugada_de(Direccion d) { return static_cast<Jugada>(d); }
// One step from `p` in direction `d`, in unsigned 8-bit arithmetic.
[[nodiscard]] Pos paso(Pos p, Direccion d);

struct Enemigo {
  Pos pos;
  bool congelado{false};  // a frozen enemy is a block: it never moves and is never pushed
  FORMAT_FIELDS(pos, congelado)

  bool operator==(const Enemigo&) const = default;
};

// What a move in one direction would do.
namespace plan {
struct Mueve {
  Pos destino;
  bool operator==(const Mueve&) const = default;
};
struct Congela {
  std::size_t enemigo{0};
  bool operator==(const Congela&) const = default;
};
struct Empuja {
  std::size_t enemigo{0};
  Pos enemigo_a;  // the enemy's new cell
  Pos jugador_a;  // the player's new cell, the enemy's former one
  bool operator==(const Empuja&) const = default;
};
struct Bloqueado {
  bool operator==(const Bloqueado&) const = default;
};
}  // namespace plan
using Plan = std::variant<plan::Mueve, plan::Congela, plan::Empuja, plan::Bloqueado>;

// Outcome of the player's half of a move, one byte.
enum class Resultado : std::uint8_t {
  PASO = 0,       // stepped or stayed
  EMPUJE = 1,     // pushed an enemy one cell
  CONGELA = 2,    // an enemy froze
  IMPOSIBLE = 3,  // nothing changed
};

struct Piso {
  Pos jugador;
  std::vector<Enemigo> enemigos;  // the order in which enemies move and are named
  Pistas pistas;
  Celdas figura{};  // the cells the clues' unique solution fills

  bool operator==(const Piso&) const = default;

  // The player at (x, y), the enemies given, empty clues and an empty figure.
  [[nodiscard]] static Piso sembrado(std::uint8_t x, std::uint8_t y, std::vector<Enemigo> enemigos);
  [[nodiscard]] Piso clone() const { return *this; }

  [[nodiscard]] Plan plan_de(Direccion d) const;
  // The player's half of a move; the other enemies stay where they are.
  Resultado aplicar_jugador(Jugada jugada);
  // The same for a move byte; a byte that is not a move changes nothing and is `IMPOSIBLE`.
  Resultado aplicar_jugador(std::uint8_t byte);
  // Every free enemy, in sequence order, takes its step towards the player.
  void mover_enemigos();
  // The player's half and, unless it was impossible, the enemies' step.
  Resultado aplicar(Jugada jugada);

  // The directional moves whose plan is not `Bloqueado`, in direction order, then `Quieto`.
  [[nodiscard]] std::vector<Jugada> movidas_legales() const;
  [[nodiscard]] bool legal(Jugada jugada) const;

  [[nodiscard]] Celdas celdas_congeladas() const;
  [[nodiscard]] bool todos_congelados() const;
  [[nodiscard]] bool resuelto() const;
  [[nodiscard]] bool muerto() const;

  [[nodiscard]] bool congelado_en(std::uint8_t x, std::uint8_t y) const;
  [[nodiscard]] bool ocupada(std::uint8_t x, std::uint8_t y) const;
  // The first unfrozen enemy, in sequence order, standing at (x, y).
  [[nodiscard]] std::optional<std::size_t> movil_en(std::uint8_t x, std::uint8_t y) const;
};

// The board's encoding: the player, the enemies, the clues, then the figure as a counted
// sequence of 36 one-byte booleans.
void format_encode(format::Encoder& encoder, const Piso& piso);
[[nodiscard]] tl::expected<Piso, format::Error> format_decode(format::Decoder& decoder, format::Tag<Piso>);

}  // namespace brimtal_vozudaz_core
