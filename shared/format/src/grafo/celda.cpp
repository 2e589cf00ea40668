/*
 * Encodes and decodes a bare list of cells; no version is compared when reading.
 */
#include "format/grafo/celda.hpp"

namespace format::grafo {

tl::expected<Bytes, Fallo> serializar_celdas(const std::vector<CeldaPyrn>& celdas) {
  return encode_or(celdas, "celdas :: serializacion fallida");
}

tl::expected<std::vector<CeldaPyrn>, Fallo> deserializar_celdas(std::span<const std::uint8_t> bytes) {
  return decode_or<std::vector<CeldaPyrn>>(bytes, "celdas :: deserializacion fallida");
}

}  // namespace format::grafo
