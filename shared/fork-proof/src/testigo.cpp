/*
 * Keeps, per author, a verified log and the last accepted seal, and answers each new one with a
 * verdict. Incoming data is verified before it is judged against the stored copy, and a fork,
 * rollback or contradiction leaves that copy in place. Checkpoints are made from the stored logs
 * and compared with them.
 */
#include "fork_proof/testigo.hpp"

#include "fork_proof/monotonico.hpp"

#include <algorithm>
#include <type_traits>

namespace fork_proof::testigo {

Veredicto Testigo::observar_log(const LogFirmado& log) {
  auto stored = logs.find(log.autor);
  // A stored log verified before it was stored, so the entries that equal its own, from the
  // first on, verify again as they did: only the rest is checked. A client that publishes its
  // whole log again each time costs one comparison per entry, not one signature check.
  std::size_t known = 0;
  // With no known prefix the chain must start from the zero digest, so a log with entries and
  // another root is Invalido.
  Digest anterior{};
  if (stored != logs.end()) {
    const std::vector<EntradaFirmada>& held = stored->second.entradas;
    const std::size_t common = std::min(held.size(), log.entradas.size());
    while (known < common && held[known] == log.entradas[known]) ++known;
    if (known > 0) anterior = held[known - 1].hash();
  }
  if (auto ok = log.verificar_resto(known, anterior); !ok) return veredicto::Invalido{ok.error()};
  if (stored == logs.end()) {
    logs.emplace(log.autor, log);
    return veredicto::Nuevo{};
  }
  // Both logs have verified by now, so two differing entries were both signed by the author. The
  // stored log stays, and later logs are still judged against it.
  if (auto proof = detectar_fork(stored->second, log)) {
    return veredicto::Fork{std::make_unique<ForkProof>(std::move(*proof))};
  }
  // Read before the assignment below replaces the stored log; 2 entries held and 5 received give
  // Extendido{3}.
  const std::size_t held = stored->second.entradas.size();
  if (held >= log.entradas.size()) return veredicto::SinNovedad{};
  stored->second = log;
  return veredicto::Extendido{log.entradas.size() - held};
}

VeredictoSello Testigo::observar_sello(const SelloEpoca& sello) {
  if (!monotonico::verificar_sello(sello)) return veredicto_sello::Invalido{};
  auto stored = sellos.find(sello.autor);
  if (stored == sellos.end()) {
    sellos.emplace(sello.autor, sello);
    return veredicto_sello::Primero{};
  }
  if (stored->second == sello) return veredicto_sello::Repetido{};
  // Unsigned subtraction would wrap on a lower total, so that case gives 0. It is computed here
  // because branches below overwrite the stored seal.
  const std::uint64_t gasto = sello.gastado > stored->second.gastado ? sello.gastado - stored->second.gastado : 0;
  return std::visit(
      [&](const auto& c) -> VeredictoSello {
        using C = std::decay_t<decltype(c)>;
        namespace cmp = monotonico::comparacion;
        if constexpr (std::is_same_v<C, cmp::Progresa>) {
          stored->second = sello;
          return veredicto_sello::Avanza{gasto};
        } else if constexpr (std::is_same_v<C, cmp::Retroceso>) {
          return veredicto_sello::Retrocede{.antes = c.antes, .despues = c.despues};
        } else if constexpr (std::is_same_v<C, cmp::Equivocacion>) {
          return veredicto_sello::Contradice{};
        } else if constexpr (std::is_same_v<C, cmp::EslabonRoto>) {
          // The new seal is stored despite the broken link, so the next one is compared with it.
          stored->second = sello;
          return veredicto_sello::AvanzaSinEslabon{gasto};
        } else {
          return veredicto_sello::Invalido{};  // AutorDistinto, FirmaRota
        }
      },
      monotonico::cotejar_sello(stored->second, sello, sello.autor));
}

std::optional<Checkpoint> Testigo::checkpoint(const ClavePublica& autor) const {
  const LogFirmado* stored = log(autor);
  if (!stored) return std::nullopt;
  return Checkpoint{.autor = autor, .longitud = stored->entradas.size(), .cabeza = stored->cabeza()};
}

Cotejo Testigo::cotejar(const Checkpoint& cp) const {
  const LogFirmado* stored = log(cp.autor);
  if (!stored) return Cotejo::Desconocido;
  // Handled first, since longitud - 1 below would wrap for 0. An empty prefix has only the zero
  // digest as its head.
  if (cp.longitud == 0) return cp.cabeza == Digest{} ? Cotejo::Coincide : Cotejo::Difiere;
  if (cp.longitud > stored->entradas.size()) return Cotejo::Adelantado;
  // longitud counts entries, so 3 refers to the entry at position 2.
  return stored->entradas[cp.longitud - 1].hash() == cp.cabeza ? Cotejo::Coincide : Cotejo::Difiere;
}

// The result points at the stored log, not a copy, so a later observar_log can change what it
// shows.
const LogFirmado* Testigo::log(const ClavePublica& autor) const {
  auto it = logs.find(autor);
  return it == logs.end() ? nullptr : &it->second;
}

const SelloEpoca* Testigo::sello(const ClavePublica& autor) const {
  auto it = sellos.find(autor);
  return it == sellos.end() ? nullptr : &it->second;
}

}  // namespace fork_proof::testigo
