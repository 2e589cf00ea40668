// libFuzzer entry over the bridge's frames: the request and response readers (what reads must
// write back to exactly its input) and the reassembly of fragments into a caller's buffer.
#include "format/cable/puente.hpp"
#include "format/cable/solicitud_puente.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <algorithm>
#include <variant>
#include <vector>

namespace {

void check_request_and_response(std::span<const std::uint8_t> in) {
  const std::vector<std::uint8_t> same(in.begin(), in.end());
  std::vector<std::uint8_t> out(in.size());
  if (auto s = format::cable::leer_solicitud_puente(in)) {
    auto n = format::cable::escribir_solicitud_puente(out, *s);
    format_fuzz::require(n && *n == in.size() && out == same);
  }
  if (auto r = format::cable::leer_respuesta_puente(in)) {
    auto n = format::cable::escribir_respuesta_puente(out, *r);
    format_fuzz::require(n && *n == in.size() && out == same);
  }
}

// The input as fragments, each behind one length byte (times 8), into a buffer of a size
// chosen by the first byte: address checks catch any write past it.
void check_reassembly(std::span<const std::uint8_t> in) {
  if (in.empty()) return;
  std::vector<std::uint8_t> buffer(std::size_t{in[0]} * 16);
  format::cable::ArmadorPuente armador;
  std::size_t at = 1;
  while (at < in.size()) {
    const std::size_t len = std::min<std::size_t>(std::size_t{in[at]} * 8, in.size() - at - 1);
    const auto r = armador.absorber(in.subspan(at + 1, len), buffer);
    if (const auto* done = std::get_if<format::cable::absorcion::Completo>(&r)) {
      format_fuzz::require(done->longitud <= buffer.size());
    }
    at += 1 + len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_request_and_response(bytes);
  check_reassembly(bytes);
  return 0;
}
