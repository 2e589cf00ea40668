// libFuzzer entry over one of the signed log's wire forms, chosen when the program is built
// (FUZZ_WIRE: log, prueba, testigo, checkpoint, peticion or respuesta). What imports must
// export, import again and export the same bytes; what imports must also take the checks its
// users make of it (verification, the witness, the server's answers).
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/protocolo.hpp"
#include "fork_proof/cable/servidor.hpp"
#include "fork_proof/testigo.hpp"

#include <format_fuzz/roundtrip.hpp>

#ifndef FUZZ_WIRE
#error "FUZZ_WIRE names the wire form this program fuzzes"
#endif

namespace {

namespace cable = fork_proof::cable;
using Bytes = std::span<const std::uint8_t>;

void check_log(Bytes bytes) {
  auto log = format_fuzz::pair_roundtrip(bytes, cable::importar_log, cable::exportar_log);
  if (!log) return;
  // Verification and the witness take any imported log.
  (void)log->verificar();
  fork_proof::testigo::Testigo testigo;
  (void)testigo.observar_log(*log);
  (void)testigo.observar_log(*log);
}

void check_prueba(Bytes bytes) {
  auto prueba = format_fuzz::pair_roundtrip(bytes, cable::importar_prueba, cable::exportar_prueba);
  if (prueba) (void)prueba->verificar();
}

void check_testigo(Bytes bytes) { (void)format_fuzz::pair_roundtrip(bytes, cable::importar_testigo, cable::exportar_testigo); }

void check_checkpoint(Bytes bytes) {
  (void)format_fuzz::pair_roundtrip(bytes, cable::checkpoint_desde_bytes, cable::checkpoint_a_bytes);
}

auto respuesta_de(Bytes bytes) { return cable::Respuesta::desde_bytes(bytes); }
auto bytes_de(const cable::Respuesta& respuesta) { return respuesta.a_bytes(); }

// The answer read, when the bytes are one, for the callers that require it.
auto check_respuesta(Bytes bytes) { return format_fuzz::pair_roundtrip(bytes, respuesta_de, bytes_de); }

// A request that decodes is served too, twice (the second finds the first's state), and each
// answer must decode again: an answer its own reader refuses is a failure.
void check_peticion(Bytes bytes) {
  const auto leer = [](Bytes b) { return cable::Peticion::desde_bytes(b, cable::Servidor::kMaxLogExport); };
  const auto escribir = [](const cable::Peticion& p) { return p.a_bytes(); };
  auto peticion = format_fuzz::pair_roundtrip(bytes, leer, escribir);
  if (!peticion) return;
  cable::Servidor servidor;
  for (int vez = 0; vez < 2; ++vez) {
    const auto respuesta = bytes_de(servidor.atender(*peticion));
    format_fuzz::require(respuesta.has_value());
    format_fuzz::require(check_respuesta(*respuesta).has_value());
  }
}

#define FUZZ_CHECK_OF(form) check_##form
#define FUZZ_CHECK(form) FUZZ_CHECK_OF(form)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FUZZ_CHECK(FUZZ_WIRE)(std::span<const std::uint8_t>(data, size));
  return 0;
}
