/*
 * Encodes and decodes the assistant message through the shared codec, passing its errors on to the
 * caller unchanged.
 */
#include "format/cable/asistente.hpp"

namespace format::cable {

tl::expected<Bytes, ::format::Error> MensajeAsistente::serializar() const { return encode(*this); }

tl::expected<MensajeAsistente, ::format::Error> MensajeAsistente::deserializar(std::span<const std::uint8_t> bytes) {
  return decode<MensajeAsistente>(bytes);
}

}  // namespace format::cable
