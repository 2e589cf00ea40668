// The scene wire format's text-measure request: a text with the style fields the typesetter
// lays it out with, and optional per-range overrides.
//
// Byte ranges index the UTF-8 text; ranges that are empty, reversed or reach past the text
// are ignored by the typesetter, never trusted.
#pragma once

#include <format/codec.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_wire_escena {

// One override of the request's style over the bytes [inicio, fin).
struct RangoWire {
  std::uint32_t inicio{0};
  std::uint32_t fin{0};
  std::optional<std::string> familia;
  std::optional<float> tamano;
  std::optional<float> peso;
  std::optional<bool> cursiva;
  std::optional<bool> subrayado;
  std::optional<bool> tachado;
  FORMAT_FIELDS(inicio, fin, familia, tamano, peso, cursiva, subrayado, tachado)
  bool operator==(const RangoWire&) const = default;
};

struct PeticionMedida {
  std::string texto;
  std::optional<std::string> familia;
  float tamano{14.0f};
  float alto_linea{1.2f};  // a multiple of the size
  float peso{400.0f};
  bool cursiva{false};
  bool subrayado{false};
  bool tachado{false};
  float espaciado_letras{0.0f};
  float espaciado_palabras{0.0f};
  bool romper_donde_sea{false};
  std::string rasgos;       // CSS-like font features, empty for none
  std::string variaciones;  // CSS-like font variations, empty for none
  float ancho{100.0f};      // stretch in percent
  std::uint8_t alineacion{0};  // 0 start, 1 middle, 2 end, 3 justified
  std::optional<std::uint32_t> max_lineas;
  bool elipsis{false};
  std::optional<std::vector<RangoWire>> rangos;
  FORMAT_FIELDS(texto, familia, tamano, alto_linea, peso, cursiva, subrayado, tachado, espaciado_letras,
                espaciado_palabras, romper_donde_sea, rasgos, variaciones, ancho, alineacion, max_lineas, elipsis,
                rangos)
  bool operator==(const PeticionMedida&) const = default;
};

}  // namespace quorvel_wire_escena
