// The server side of the witness protocol: a witness and the fork proofs recorded against
// authors (at most one per author, the latest).
//
// `atender` needs exclusive access for the whole call; a caller serving several clients
// serialises the calls. Answers copy out of the state and never refer into it.
#pragma once

#include "fork_proof/cable/protocolo.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/testigo.hpp"

#include <cstddef>
#include <map>

namespace fork_proof::cable {

struct Servidor {
  // The largest log export one `Publicar` may carry; larger ones get an `Error` answer, so a
  // client cannot make the server decode and copy without bound.
  static constexpr std::size_t kMaxLogExport = std::size_t{16} << 20;

  testigo::Testigo testigo;
  std::map<ClavePublica, ForkProof> pruebas;

  // One answer per request; failures are answers.
  [[nodiscard]] Respuesta atender(Peticion peticion);
};

}  // namespace fork_proof::cable
