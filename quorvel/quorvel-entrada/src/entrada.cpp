/*
 * Keeps the wheel policy for the whole process and turns words into wheel senses and tab requests
 * into indices. The policy is two separate atomic bytes, so a read that overlaps a write can pair
 * an old sense with a new one. Word lookup and tab navigation depend on their arguments alone.
 */
#include "quorvel_entrada/entrada.hpp"

#include <algorithm>
#include <array>
#include <atomic>

namespace quorvel_entrada {
namespace {

// The process-wide wheel senses, 0 classic and 1 natural; relaxed: nothing depends on the two
// changing together.
std::atomic<std::uint8_t> RUEDA_RATON{0};
std::atomic<std::uint8_t> RUEDA_TOUCHPAD{0};

SentidoRueda read_sense(const std::atomic<std::uint8_t>& b) {
  return b.load(std::memory_order_relaxed) == 1 ? SentidoRueda::Natural : SentidoRueda::Clasico;
}

// Joins lambdas into one overload set, so std::visit picks by alternative and an unhandled one
// fails to compile.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
// Spelled out for compilers that deduce no aggregate's arguments (clang 14).
template <class... F>
Visitor(F...) -> Visitor<F...>;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Modifiers& m) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return out << "Modifiers { shift: " << b(m.shift) << ", ctrl: " << b(m.ctrl) << ", alt: " << b(m.alt)
             << ", meta: " << b(m.meta) << " }";
}

std::optional<SentidoRueda> wheel_sense_from_word(std::string_view word) {
  static constexpr std::array<std::string_view, 4> NATURAL = {"natural", "reverso", "invertido", "invertida"};
  static constexpr std::array<std::string_view, 5> CLASICO = {"clasico", "cl\u00e1sico", "directo", "no-reverso",
                                                              "no_reverso"};
  if (std::find(NATURAL.begin(), NATURAL.end(), word) != NATURAL.end()) return SentidoRueda::Natural;
  if (std::find(CLASICO.begin(), CLASICO.end(), word) != CLASICO.end()) return SentidoRueda::Clasico;
  return std::nullopt;
}

PoliticaRueda politica_rueda() { return {read_sense(RUEDA_RATON), read_sense(RUEDA_TOUCHPAD)}; }

void fijar_politica_rueda(SentidoRueda raton, SentidoRueda touchpad) {
  // Comparing rather than casting stores 0 for a value outside the enum, such as 7.
  RUEDA_RATON.store(raton == SentidoRueda::Natural ? 1 : 0, std::memory_order_relaxed);
  RUEDA_TOUCHPAD.store(touchpad == SentidoRueda::Natural ? 1 : 0, std::memory_order_relaxed);
}

std::optional<std::size_t> destino_diente(const AtajoDiente& atajo, std::size_t actual, std::size_t cantidad) {
  // Must come first: with zero items the remainder would divide by zero and cantidad - 1 would
  // wrap.
  if (cantidad == 0) return std::nullopt;
  // Reducing actual first accepts an index past the end: Siguiente from 7 among 3 gives 7 % 3 = 1,
  // then 2. Anterior adds cantidad before subtracting, so 0 among 3 gives 2 instead of wrapping
  // below zero.
  return std::visit(
      Visitor{
          [&](atajo::Siguiente) -> std::optional<std::size_t> { return (actual % cantidad + 1) % cantidad; },
          [&](atajo::Anterior) -> std::optional<std::size_t> { return (actual % cantidad + cantidad - 1) % cantidad; },
          [&](atajo::Indice i) -> std::optional<std::size_t> { return std::min(i.i, cantidad - 1); },
          [&](atajo::Ultimo) -> std::optional<std::size_t> { return cantidad - 1; },
          [&](atajo::Tab) -> std::optional<std::size_t> { return std::nullopt; },
          [&](atajo::TabAtras) -> std::optional<std::size_t> { return std::nullopt; },
      },
      atajo);
}

}  // namespace quorvel_entrada
