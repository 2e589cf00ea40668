/*
 * Turns typed text into an unsigned number, and for a vozudaz tells blank input, which gives the
 * default result, from invalid input.
 */
#include "brimtal_vozudaz_quorvel/semilla_escrita.hpp"

#include <unicode/white_space.hpp>

#include <charconv>

namespace brimtal_vozudaz_quorvel {

namespace {

template <class T>
std::optional<T> leer_sin_signo(std::string_view texto) {
  // std::from_chars rejects a leading plus, so one is dropped here; a lone "+" then counts as
  // empty.
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T valor{};
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // Overflow ends here: "4294967296" is all digits but yields nothing as 32 bits.
  if (error != std::errc{} || fin != texto.data() + texto.size()) return std::nullopt;
  return valor;
}

}  // namespace

std::optional<std::uint32_t> leer_u32(std::string_view texto) { return leer_sin_signo<std::uint32_t>(texto); }
std::optional<std::uint64_t> leer_u64(std::string_view texto) { return leer_sin_signo<std::uint64_t>(texto); }

SemillaEscrita leer_vozudaz(std::string_view texto) {
  const std::string_view limpio = unicode::trim(texto);
  if (limpio.empty()) return {};
  if (const auto v = leer_u64(limpio)) return {SemillaEscrita::Tipo::Numero, *v};
  return {SemillaEscrita::Tipo::Invalida, 0};
}

}  // namespace brimtal_vozudaz_quorvel
