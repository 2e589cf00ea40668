// Writes the seed corpora of the signed log's wire fuzzers from its own writers: logs written
// and exported, a fork proof, a witness with logs and a seal, checkpoints, every request and the
// server's answer to each. Run by hand when a writer changes:
// fork-proof-fuzz-seeds shared/fork-proof/fuzz/corpus
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/protocolo.hpp"
#include "fork_proof/cable/servidor.hpp"
#include "fork_proof/escritor.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/monotonico.hpp"
#include "fork_proof/testigo.hpp"

#include <format_fuzz/seeds.hpp>

#include <string>
#include <vector>

namespace {

using namespace fork_proof;

Semilla semilla(std::uint8_t b) {
  Semilla s{};
  s.fill(b);
  return s;
}

LogFirmado log_de(std::uint8_t quien, std::vector<std::uint8_t> movimientos) {
  Escritor escritor = Escritor::desde_vozudaz(semilla(quien));
  for (std::uint8_t m : movimientos) escritor.anexar({m});
  return escritor.log();
}

}  // namespace

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  const LogFirmado vacio = log_de(1, {});
  const LogFirmado corto = log_de(1, {0, 3});
  const LogFirmado largo = log_de(1, {0, 3, 5, 2});
  const LogFirmado otro = log_de(1, {0, 4});  // parts from `corto` at its second entry
  s.put("fork-proof-log", "vacio", cable::exportar_log(vacio));
  s.put("fork-proof-log", "dos", cable::exportar_log(corto));
  s.put("fork-proof-log", "cuatro", cable::exportar_log(largo));

  if (auto prueba = detectar_fork(corto, otro)) s.put("fork-proof-prueba", "fork", cable::exportar_prueba(*prueba));

  monotonico::CuentaSoberana cuenta = monotonico::CuentaSoberana::nueva(semilla(2), 0);
  (void)cuenta.gastar(300);
  const format::tipos::SelloEpoca sello = cuenta.sellar();
  testigo::Testigo testigo;
  (void)testigo.observar_log(largo);
  (void)testigo.observar_log(log_de(3, {1}));
  (void)testigo.observar_sello(sello);
  s.put("fork-proof-testigo", "vacio", cable::exportar_testigo(testigo::Testigo{}));
  s.put("fork-proof-testigo", "dos-logs-y-sello", cable::exportar_testigo(testigo));

  if (auto checkpoint = testigo.checkpoint(largo.autor)) {
    s.put("fork-proof-checkpoint", "cuatro", cable::checkpoint_a_bytes(*checkpoint));
  }
  s.put("fork-proof-checkpoint", "vacio", cable::checkpoint_a_bytes(testigo::Checkpoint{}));

  // Every request, in an order a client might send them, and the server's answer to each.
  cable::Servidor servidor;
  std::vector<cable::Peticion> peticiones;
  for (const LogFirmado* log : {&corto, &corto, &largo, &otro}) {
    if (auto p = cable::Peticion::publicar(*log)) peticiones.push_back(std::move(*p));
  }
  peticiones.push_back({.cuerpo = cable::peticion::Publicar{.log = {1, 2, 3}}});
  peticiones.push_back({.cuerpo = cable::peticion::Checkpoint{.autor = largo.autor}});
  peticiones.push_back({.cuerpo = cable::peticion::Prueba{.autor = largo.autor}});
  peticiones.push_back({.cuerpo = cable::peticion::PublicarSello{.sello = sello}});
  peticiones.push_back({.cuerpo = cable::peticion::Sello{.autor = sello.autor}});
  peticiones.push_back({.cuerpo = cable::peticion::Checkpoint{.autor = {}}});
  for (std::size_t i = 0; i < peticiones.size(); ++i) {
    const std::string n = std::to_string(i);
    s.put("fork-proof-peticion", n, peticiones[i].a_bytes());
    s.put("fork-proof-respuesta", n, servidor.atender(peticiones[i]).a_bytes());
  }
  return 0;
}
