/*
 * Answers witness protocol requests from the witness and the stored fork proofs. A published log
 * is measured, decoded and judged, and its verdict is translated to the wire form; a fork also
 * leaves a proof that a later request can fetch. Publishing a log or a seal can change the state,
 * while the other requests only read it.
 */
#include "fork_proof/cable/servidor.hpp"

#include "fork_proof/cable/mirror.hpp"

#include <string>
#include <type_traits>

namespace fork_proof::cable {

namespace {

Respuesta publicar(Servidor& s, const peticion::Publicar& p) {
  // Checked again here because a request need not have come through a capped `desde_bytes`. An
  // export of exactly 16777216 bytes still passes.
  if (p.log.size() > Servidor::kMaxLogExport) {
    return {respuesta::Error{"log demasiado grande: " + std::to_string(p.log.size()) + " bytes, el maximo es " +
                             std::to_string(Servidor::kMaxLogExport)}};
  }
  auto log = importar_log(p.log);
  if (!log) return {respuesta::Error{"log ilegible: " + log.error().mostrar()}};
  testigo::Veredicto veredicto = s.testigo.observar_log(*log);
  VeredictoWire wire = std::visit(
      [&](auto& v) -> VeredictoWire {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, testigo::veredicto::Nuevo>) {
          return veredicto_wire::Nuevo{};
        } else if constexpr (std::is_same_v<V, testigo::veredicto::SinNovedad>) {
          return veredicto_wire::SinNovedad{};
        } else if constexpr (std::is_same_v<V, testigo::veredicto::Extendido>) {
          return veredicto_wire::Extendido{v.nuevas};
        } else if constexpr (std::is_same_v<V, testigo::veredicto::Fork>) {
          // The verdict owns the only copy of the proof and the answer carries none, so it is
          // moved into the map here, replacing any earlier proof for this author.
          s.pruebas.insert_or_assign(log->autor, std::move(*v.prueba));
          return veredicto_wire::Fork{};
        } else {
          // The reason for the failure stays behind; the client learns only that the log is
          // invalid.
          return veredicto_wire::Invalido{};
        }
      },
      veredicto);
  return {respuesta::Veredicto{std::move(wire)}};
}

}  // namespace

Respuesta Servidor::atender(Peticion peticion) {
  return std::visit(
      [&](auto& p) -> Respuesta {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, peticion::Publicar>) {
          return publicar(*this, p);
        } else if constexpr (std::is_same_v<P, peticion::Checkpoint>) {
          return {respuesta::Checkpoint{testigo.checkpoint(p.autor)}};
        } else if constexpr (std::is_same_v<P, peticion::Prueba>) {
          auto it = pruebas.find(p.autor);
          if (it == pruebas.end()) return {respuesta::Prueba{}};
          auto bytes = exportar_prueba(it->second);
          // A proof that cannot be encoded gets the same empty answer as an author without one.
          if (!bytes) return {respuesta::Prueba{}};
          return {respuesta::Prueba{std::move(*bytes)}};
        } else if constexpr (std::is_same_v<P, peticion::PublicarSello>) {
          return {respuesta::VeredictoSello{testigo.observar_sello(p.sello)}};
        } else {
          const auto* sello = testigo.sello(p.autor);
          if (!sello) return {respuesta::Sello{}};
          return {respuesta::Sello{*sello}};
        }
      },
      peticion.cuerpo);
}

}  // namespace fork_proof::cable
