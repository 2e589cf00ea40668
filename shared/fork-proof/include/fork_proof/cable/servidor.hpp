// The server side of the witness protocol: a witness and the fork proofs recorded against
// authors (at most one per author, the latest).
//
// `atender` needs exclusive access for the whole call; a caller serving several clients
// serialises the calls. Answers copy out of the state and never refer into it.
//
// What the server bounds: one published log export (`kMaxLogExport`; decode requests with
// `Peticion::desde_bytes` and that cap so an oversized one is never copied). What it does not:
// the number of authors it keeps a log, a seal and a fork proof for, and so its whole state,
// which grows with every new author key (anyone can make one) and is never trimmed; nor the
// rate or the number of requests. A transport facing untrusted clients limits those itself,
// e.g. by authenticating authors or capping authors per client.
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
