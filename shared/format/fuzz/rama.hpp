// A record that nests every shape the compact codec knows, for the codec's fuzzer and the
// seeds written for it.
#pragma once

#include <format/format.hpp>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace format_fuzz {

struct Hoja {
  std::uint8_t a{0};
  bool b{false};
  std::int16_t c{0};
  float d{0};
  FORMAT_FIELDS(a, b, c, d)
};

struct Vacio {
  FORMAT_FIELDS()
};

enum class Clase : std::uint8_t { Uno, Dos, Tres };
FORMAT_ENUM(Clase, Tres)

struct Rama {
  std::vector<Hoja> hojas;
  std::optional<std::string> nombre;
  std::variant<Vacio, Clase, std::uint32_t, std::vector<std::uint8_t>> tipo;
  std::array<std::uint8_t, 3> marca{};
  std::vector<Rama> hijos;
  std::vector<std::optional<Vacio>> vacios;
  std::int64_t ajuste{0};
  FORMAT_FIELDS(hojas, nombre, tipo, marca, hijos, vacios, ajuste)
};

}  // namespace format_fuzz
