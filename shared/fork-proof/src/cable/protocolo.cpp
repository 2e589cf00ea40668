#include "fork_proof/cable/protocolo.hpp"

#include "fork_proof/cable/mirror.hpp"

#include <string>

namespace fork_proof::cable {

tl::expected<Peticion, ErrorCable> Peticion::publicar(const LogFirmado& log) {
  return exportar_log(log).map([](Bytes b) { return Peticion{peticion::Publicar{std::move(b)}}; });
}

tl::expected<std::vector<std::uint8_t>, ErrorCable> Peticion::a_bytes() const {
  return format::encode(*this).map_error(ErrorCable::de);
}

tl::expected<Peticion, ErrorCable> Peticion::desde_bytes(std::span<const std::uint8_t> bytes, std::size_t max_log) {
  // A `Publicar` is the index 0 (one byte, as every index of this protocol is) and the export's
  // length: enough to refuse it before the decoder copies the export.
  format::Decoder front(bytes);
  if (auto index = front.u8(); index && *index == 0) {
    if (auto length = front.varint(); length && *length > max_log) {
      return tl::unexpected(ErrorCable{"log demasiado grande: " + std::to_string(*length) + " bytes, el maximo es " +
                                       std::to_string(max_log)});
    }
  }
  return format::decode<Peticion>(bytes).map_error(ErrorCable::de);
}

tl::expected<std::vector<std::uint8_t>, ErrorCable> Respuesta::a_bytes() const {
  return format::encode(*this).map_error(ErrorCable::de);
}

tl::expected<Respuesta, ErrorCable> Respuesta::desde_bytes(std::span<const std::uint8_t> bytes) {
  return format::decode<Respuesta>(bytes).map_error(ErrorCable::de);
}

}  // namespace fork_proof::cable
