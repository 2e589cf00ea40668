/*
 * Runs a turn-based board where the player pushes enemies and freezes those pushed against the
 * edge or a frozen one. plan_de decides what a step would do without changing anything;
 * aplicar_jugador carries that plan out, and movidas_legales and legal ask the same function, so
 * they agree on directions. aplicar then lets the enemies answer. Once all enemies are frozen,
 * their cells decide between resuelto and muerto.
 */
#include "brimtal_vozudaz_core/piso.hpp"

#include <algorithm>

namespace brimtal_vozudaz_core {

std::optional<Jugada> jugada_de(std::uint8_t byte) {
  if (byte > static_cast<std::uint8_t>(Jugada::Reiniciar)) return std::nullopt;
  return static_cast<Jugada>(byte);
}

// Relies on the directions having the same numbers in Jugada as in Direccion, with Derecha the
// highest.
std::optional<Direccion> direccion_de(Jugada jugada) {
  if (static_cast<std::uint8_t>(jugada) > static_cast<std::uint8_t>(Direccion::Derecha)) return std::nullopt;
  return static_cast<Direccion>(jugada);
}

// A step up or left from 0 wraps to 255, so callers test en_tablero before using the result.
Pos paso(Pos p, Direccion d) {
  switch (d) {
    case Direccion::Arriba: return {p.x, static_cast<std::uint8_t>(p.y - 1)};
    case Direccion::Abajo: return {p.x, static_cast<std::uint8_t>(p.y + 1)};
    case Direccion::Izquierda: return {static_cast<std::uint8_t>(p.x - 1), p.y};
    case Direccion::Derecha: return {static_cast<std::uint8_t>(p.x + 1), p.y};
  }
  return p;
}

Piso Piso::sembrado(std::uint8_t x, std::uint8_t y, std::vector<Enemigo> enemigos) {
  return Piso{.jugador = {x, y}, .enemigos = std::move(enemigos), .pistas = Pistas::vacias(), .figura = {}};
}

Plan Piso::plan_de(Direccion d) const {
  const Pos t = paso(jugador, d);
  if (!t.en_tablero() || congelado_en(t.x, t.y)) return plan::Bloqueado{};
  const auto k = movil_en(t.x, t.y);
  if (!k) return plan::Mueve{t};
  const Pos b = paso(t, d);
  // Tested before ocupada, which counts frozen enemies too: the other way round, pushing against a
  // frozen one would give Bloqueado. With the player at (1,0) and a movable enemy at (0,0),
  // Izquierda puts b at (255,0), off the board, and the enemy freezes where it stands.
  if (!b.en_tablero() || congelado_en(b.x, b.y)) return plan::Congela{*k};
  if (ocupada(b.x, b.y)) return plan::Bloqueado{};
  return plan::Empuja{.enemigo = *k, .enemigo_a = b, .jugador_a = t};
}

Resultado Piso::aplicar_jugador(Jugada jugada) {
  if (jugada == Jugada::Quieto) return Resultado::PASO;
  const auto d = direccion_de(jugada);
  if (!d) return Resultado::IMPOSIBLE;
  const Plan p = plan_de(*d);
  if (const auto* mueve = std::get_if<plan::Mueve>(&p)) {
    jugador = mueve->destino;
    return Resultado::PASO;
  }
  if (const auto* empuja = std::get_if<plan::Empuja>(&p)) {
    enemigos[empuja->enemigo].pos = empuja->enemigo_a;
    jugador = empuja->jugador_a;
    return Resultado::EMPUJE;
  }
  if (const auto* congela = std::get_if<plan::Congela>(&p)) {
    // The player stays put, since the frozen enemy still fills the cell ahead.
    enemigos[congela->enemigo].congelado = true;
    return Resultado::CONGELA;
  }
  return Resultado::IMPOSIBLE;
}

Resultado Piso::aplicar_jugador(std::uint8_t byte) {
  const auto jugada = jugada_de(byte);
  return jugada ? aplicar_jugador(*jugada) : Resultado::IMPOSIBLE;
}

// Enemies move one after another in list order, each seeing where the earlier ones ended up, so
// reordering the list can change the outcome. An enemy takes the first direction in DIRECCIONES
// that brings it strictly closer: from (1,1) towards a player at (0,0), both (1,0) and (0,1) cut
// the distance from 2 to 1, and the earlier direction wins. One already beside the player stays,
// as only the player's cell is closer.
void Piso::mover_enemigos() {
  for (Enemigo& e : enemigos) {
    if (e.congelado) continue;
    const std::uint32_t d = manhattan(jugador, e.pos);
    for (Direccion dir : DIRECCIONES) {
      const Pos c = paso(e.pos, dir);
      if (c.en_tablero() && c != jugador && !ocupada(c.x, c.y) && manhattan(jugador, c) < d) {
        e.pos = c;
        break;
      }
    }
  }
}

Resultado Piso::aplicar(Jugada jugada) {
  const Resultado r = aplicar_jugador(jugada);
  // A refused move costs no turn; standing still or freezing an enemy does.
  if (r != Resultado::IMPOSIBLE) mover_enemigos();
  return r;
}

std::vector<Jugada> Piso::movidas_legales() const {
  std::vector<Jugada> legales;
  legales.reserve(5);
  for (Direccion d : DIRECCIONES) {
    if (!std::holds_alternative<plan::Bloqueado>(plan_de(d))) legales.push_back(jugada_de(d));
  }
  legales.push_back(Jugada::Quieto);
  return legales;
}

bool Piso::legal(Jugada jugada) const {
  const auto d = direccion_de(jugada);
  return !d || !std::holds_alternative<plan::Bloqueado>(plan_de(*d));
}

Celdas Piso::celdas_congeladas() const {
  Celdas c{};
  for (const Enemigo& e : enemigos) {
    if (e.congelado && e.pos.en_tablero()) c[e.pos.celda()] = true;
  }
  return c;
}

// Also true with no enemies at all, so such a board is resuelto or muerto from the start.
bool Piso::todos_congelados() const {
  return std::all_of(enemigos.begin(), enemigos.end(), [](const Enemigo& e) { return e.congelado; });
}

bool Piso::resuelto() const { return todos_congelados() && pistas.cumplidas_por(celdas_congeladas()); }

bool Piso::muerto() const { return todos_congelados() && !pistas.cumplidas_por(celdas_congeladas()); }

bool Piso::congelado_en(std::uint8_t x, std::uint8_t y) const {
  return std::any_of(enemigos.begin(), enemigos.end(),
                     [&](const Enemigo& e) { return e.congelado && e.pos == Pos{x, y}; });
}

bool Piso::ocupada(std::uint8_t x, std::uint8_t y) const {
  return std::any_of(enemigos.begin(), enemigos.end(), [&](const Enemigo& e) { return e.pos == Pos{x, y}; });
}

std::optional<std::size_t> Piso::movil_en(std::uint8_t x, std::uint8_t y) const {
  for (std::size_t i = 0; i < enemigos.size(); ++i) {
    if (!enemigos[i].congelado && enemigos[i].pos == Pos{x, y}) return i;
  }
  return std::nullopt;
}

void format_encode(format::Encoder& encoder, const Piso& piso) {
  format::write(encoder, piso.jugador);
  format::write(encoder, piso.enemigos);
  format::write(encoder, piso.pistas);
  // Written as a count and then the cells, because format_decode reads a vector and compares its
  // size with CELDAS.
  encoder.varint(piso.figura.size());
  for (bool lleno : piso.figura) encoder.boolean(lleno);
}

namespace {

// Boards from outside must keep the invariants every operation relies on.
bool cumple_invariantes(const Piso& piso) {
  if (!piso.jugador.en_tablero()) return false;
  Celdas usadas{};
  // Marking the player's cell first makes an enemy standing on it fail just as two enemies sharing
  // a cell do.
  usadas[piso.jugador.celda()] = true;
  for (const Enemigo& e : piso.enemigos) {
    if (!e.pos.en_tablero() || usadas[e.pos.celda()]) return false;
    usadas[e.pos.celda()] = true;
  }
  return true;
}

}  // namespace

tl::expected<Piso, format::Error> format_decode(format::Decoder& decoder, format::Tag<Piso>) {
  Piso piso;
  auto jugador = format::read<Pos>(decoder);
  if (!jugador) return tl::unexpected(jugador.error());
  auto enemigos = format::read<std::vector<Enemigo>>(decoder);
  if (!enemigos) return tl::unexpected(enemigos.error());
  auto pistas = format::read<Pistas>(decoder);
  if (!pistas) return tl::unexpected(pistas.error());
  auto figura = format::read<std::vector<bool>>(decoder);
  if (!figura) return tl::unexpected(figura.error());
  // Must come before the copy below, which writes into an array of fixed size.
  if (figura->size() != CELDAS) return tl::unexpected(format::Error::InvalidValue);
  piso.jugador = *jugador;
  piso.enemigos = std::move(*enemigos);
  piso.pistas = std::move(*pistas);
  std::copy(figura->begin(), figura->end(), piso.figura.begin());
  if (!cumple_invariantes(piso)) return tl::unexpected(format::Error::InvalidValue);
  return piso;
}

}  // namespace brimtal_vozudaz_core
