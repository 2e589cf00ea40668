// Reading a requested clock time: a strict hand parse of three forms, then local time to an
// instant through the C library's time-zone rules.
#include <algorithm>
#include <array>
#include <ctime>

#include "pyrn_config/reloj.hpp"
#include "unicode/white_space.hpp"

namespace pyrn_config::reloj {
namespace {

struct Campos {
  int anio{0};
  int mes{0};
  int dia{0};
  int hora{0};
  int minuto{0};
  int segundo{0};
};

// Reads `min`..`max` decimal digits at the front of `text`.
std::optional<int> numero(std::string_view& text, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  int value = 0;
  while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') {
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n < min) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool literal(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool bisiesto(int anio) { return (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0; }

int dias_del_mes(int anio, int mes) {
  static constexpr std::array<int, 12> DIAS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && bisiesto(anio) ? 29 : DIAS[static_cast<std::size_t>(mes - 1)];
}

// "YYYY-MM-DD", then " HH:MM" and ":SS" when the form asks for them; the whole text must be
// used. `partes` is 1 (date), 2 (hours and minutes) or 3 (seconds too).
std::optional<Campos> leer(std::string_view text, int partes) {
  Campos c;
  const auto anio = numero(text, 4, 4);
  if (!anio || !literal(text, '-')) return std::nullopt;
  const auto mes = numero(text, 1, 2);
  if (!mes || !literal(text, '-')) return std::nullopt;
  const auto dia = numero(text, 1, 2);
  if (!dia) return std::nullopt;
  c.anio = *anio;
  c.mes = *mes;
  c.dia = *dia;
  if (c.mes < 1 || c.mes > 12 || c.dia < 1 || c.dia > dias_del_mes(c.anio, c.mes))
    return std::nullopt;
  if (partes >= 2) {
    const std::size_t blancos = std::min(text.find_first_not_of(" \t"), text.size());
    if (blancos == 0) return std::nullopt;
    text.remove_prefix(blancos);
    const auto hora = numero(text, 1, 2);
    if (!hora || !literal(text, ':')) return std::nullopt;
    const auto minuto = numero(text, 1, 2);
    if (!minuto) return std::nullopt;
    c.hora = *hora;
    c.minuto = *minuto;
    if (c.hora > 23 || c.minuto > 59) return std::nullopt;
  }
  if (partes == 3) {
    if (!literal(text, ':')) return std::nullopt;
    const auto segundo = numero(text, 1, 2);
    // 60 is a leap second; it counts as the second before it.
    if (!segundo || *segundo > 60) return std::nullopt;
    c.segundo = std::min(*segundo, 59);
  }
  if (!text.empty()) return std::nullopt;
  return c;
}

bool coincide(const std::tm& t, const Campos& c) {
  return t.tm_year == c.anio - 1900 && t.tm_mon == c.mes - 1 && t.tm_mday == c.dia &&
         t.tm_hour == c.hora && t.tm_min == c.minuto && t.tm_sec == c.segundo;
}

// The earliest instant whose local time shows the fields; none inside a gap. The candidates
// are the fields read as UTC shifted by each offset in force within a day of them.
std::optional<std::time_t> a_instante(const Campos& c) {
  ::tzset();
  std::tm campos{};
  campos.tm_year = c.anio - 1900;
  campos.tm_mon = c.mes - 1;
  campos.tm_mday = c.dia;
  campos.tm_hour = c.hora;
  campos.tm_min = c.minuto;
  campos.tm_sec = c.segundo;
  const std::time_t como_utc = ::timegm(&campos);
  std::optional<std::time_t> mejor;
  for (const std::time_t cerca : {como_utc - 86400, como_utc, como_utc + 86400}) {
    std::tm local{};
    if (::localtime_r(&cerca, &local) == nullptr) continue;
    const std::time_t candidato = como_utc - local.tm_gmtoff;
    std::tm vuelta{};
    if (::localtime_r(&candidato, &vuelta) == nullptr || !coincide(vuelta, c)) continue;
    if (!mejor || candidato < *mejor) mejor = candidato;
  }
  return mejor;
}

}  // namespace

std::optional<double> leer_hora_falsa(std::string_view text) {
  const std::string_view recortado = unicode::trim(text);
  if (recortado.empty()) return std::nullopt;
  // Longest form first; a shorter form never reads a longer text, so the order only matters
  // for speed.
  for (const int partes : {3, 2, 1}) {
    if (const auto campos = leer(recortado, partes)) {
      const auto instante = a_instante(*campos);
      if (!instante) return std::nullopt;
      return static_cast<double>(*instante);
    }
  }
  return std::nullopt;
}

}  // namespace pyrn_config::reloj
