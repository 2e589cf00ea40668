// Cell records, stored as a list; this library only stores their fields.
#pragma once

#include "format/codec.hpp"
#include "format/grafo/modo.hpp"
#include "format/registro.hpp"

#include <optional>
#include <vector>

namespace format::grafo {

struct CeldaPyrn {
  std::uint32_t numero{0};
  Digesto objeto{};
  std::optional<Digesto> objeto_extra;
  std::optional<std::int32_t> entero;
  bool bandera{false};

  FORMAT_FIELDS(numero, objeto, objeto_extra, entero, bandera)
  bool operator==(const CeldaPyrn&) const = default;
};

// "celdas :: serializacion fallida"
[[nodiscard]] tl::expected<Bytes, Fallo> serializar_celdas(const std::vector<CeldaPyrn>& celdas);
// "celdas :: deserializacion fallida"
[[nodiscard]] tl::expected<std::vector<CeldaPyrn>, Fallo> deserializar_celdas(std::span<const std::uint8_t> bytes);

}  // namespace format::grafo
