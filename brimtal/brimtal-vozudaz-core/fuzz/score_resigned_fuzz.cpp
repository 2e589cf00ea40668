// libFuzzer entry over the signed score file past its signatures. Bytes changed at random never
// verify again, so the plain score target stops at the first signature; this one mutates the
// record itself: it decodes it, changes its moves (and at times the day, one entry's payload,
// or one entry's index or link, signed as it stands), and signs it again with the fuzzers' own
// test key. Its inputs therefore verify, or fail past entry 0, and besides the plain target's
// checks what a verifier does after the signatures is fuzzed too: the moves of a log that
// verifies, made again by a match of the same day, seed and key, must give the same entries,
// and the engine must keep its counts.
#include "brimtal_vozudaz_core/partida.hpp"
#include "brimtal_vozudaz_core/sesion.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"
#include "clave_de_prueba.hpp"
#include "partida_verificada.hpp"

#include <fork_proof/escritor.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using namespace brimtal_vozudaz_core;

// A match's first position: generating a floor takes milliseconds, so each seed's is made once.
const Vozudaz& inicio(std::uint64_t vozudaz) {
  static std::map<std::uint64_t, Vozudaz> hechos;
  if (hechos.size() >= 16) hechos.clear();
  auto it = hechos.find(vozudaz);
  if (it == hechos.end()) it = hechos.emplace(vozudaz, Vozudaz::nuevo(vozudaz)).first;
  return it->second;
}

SesionDe<Vozudaz> sesion_de(std::uint32_t dia, std::uint64_t vozudaz) {
  auto escritor = fork_proof::Escritor::desde_vozudaz_estandar_con_raiz(fuzz::clave_de_prueba(),
                                                                         raiz_genesis(ESQUEMA, dia, vozudaz));
  format_fuzz::require(escritor.has_value());
  return SesionDe<Vozudaz>{inicio(vozudaz), std::move(*escritor), vozudaz, dia};
}

// What a verifier does once the log verifies: replay its moves on a fresh engine. The match
// that replays them signs with the test key; while every payload so far is a move in its only
// encoding, its entries are the file's (signatures too when the file is signed with that key).
void rehacer(const PartidaFirmada& partida) {
  auto sesion = sesion_de(partida.dia, partida.vozudaz);
  std::size_t hechas = 0;
  bool iguales = true;  // every payload so far is the move's own encoding
  for (const EntradaWire& entrada : partida.entradas) {
    const auto jugada = format::decode<Jugada>(entrada.datos);
    if (!jugada) break;
    const std::uint32_t ganados = sesion.motor.ganados;
    if (sesion.jugar(*jugada) != Registro::REGISTRADA) break;
    ++hechas;
    const Vozudaz& motor = sesion.motor;
    format_fuzz::require(motor.piso_n == motor.ganados && motor.ganados - ganados <= 1);
    format_fuzz::require(motor.turnos <= TURNOS_POR_PISO);
    const auto propia = format::encode(*jugada);
    iguales = iguales && propia && *propia == entrada.datos;
    if (!iguales) continue;
    const fork_proof::EntradaFirmada& rehecha = sesion.escritor.log().entradas.back();
    format_fuzz::require(rehecha.indice == entrada.indice && rehecha.anterior == entrada.anterior &&
                         rehecha.datos == entrada.datos);
    if (partida.autor == sesion.escritor.log().autor) {
      format_fuzz::require(std::equal(rehecha.firma.begin(), rehecha.firma.end(), entrada.firma.begin(),
                                      entrada.firma.end()));
    }
  }
  format_fuzz::require(sesion.escritor.log().entradas.size() == hechas);
}

// The moves of a record, one byte each (a payload that is not one byte counts as its first).
std::vector<std::uint8_t> jugadas_de(const PartidaFirmada& partida) {
  std::vector<std::uint8_t> jugadas;
  jugadas.reserve(partida.entradas.size());
  for (const EntradaWire& e : partida.entradas) jugadas.push_back(e.datos.empty() ? 0 : e.datos.front());
  return jugadas;
}

// The record of the moves signed with the test key. Played, a move the engine refuses is
// replaced by the next one it takes, as a player's would be, so that long matches win floors
// and run out of turns; otherwise every payload is signed as it stands.
PartidaFirmada firmar(std::uint32_t dia, std::uint64_t vozudaz, const std::vector<std::vector<std::uint8_t>>& datos,
                      bool jugadas) {
  auto sesion = sesion_de(dia, vozudaz);
  for (const auto& d : datos) {
    if (!jugadas) {
      sesion.escritor.anexar(d);
      continue;
    }
    if (sesion.motor.terminada) break;
    const std::uint8_t primera = d.empty() ? 0 : d.front();
    for (std::uint8_t k = 0; k < 6; ++k) {
      if (sesion.jugar(static_cast<Jugada>((primera + k) % 6)) != Registro::RECHAZADA) break;
    }
  }
  return PartidaFirmada::desde_log(dia, vozudaz, sesion.escritor.log());
}

// One entry's index, link or signature changed, and the entry signed again as it now stands:
// verification gets past its signature and must stop at that entry's index or link.
void torcer(PartidaFirmada& partida, std::minstd_rand& azar) {
  if (partida.entradas.empty()) return;
  EntradaWire& e = partida.entradas[azar() % partida.entradas.size()];
  switch (azar() % 3) {
    case 0:
      e.indice += 1 + azar() % 3;
      break;
    case 1:
      e.anterior[azar() % e.anterior.size()] ^= static_cast<std::uint8_t>(1 + azar() % 255);
      break;
    default:
      if (!e.firma.empty()) e.firma[azar() % e.firma.size()] ^= 0x20;
      return;  // a signature that no longer verifies, left so
  }
  auto escritor = fork_proof::Escritor::desde_vozudaz_estandar_con_raiz(fuzz::clave_de_prueba(), partida.raiz());
  const auto resumen = fork_proof::EntradaFirmada::resumen(e.indice, e.anterior, e.datos);
  const auto firma = escritor->firmar_mensaje(resumen);
  e.firma.assign(firma.begin(), firma.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto partida = fuzz::partida_verificada(std::span<const std::uint8_t>(data, size));
  if (partida && partida->esquema == ESQUEMA) rehacer(*partida);
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int semilla) {
  std::minstd_rand azar(semilla);
  auto leida = format::decode<PartidaFirmada>(std::span<const std::uint8_t>(data, size));
  // What is no record (cut short by a small max_len, say) starts again as an empty match.
  PartidaFirmada partida = leida ? std::move(*leida)
                                 : PartidaFirmada{.dia = 20260114, .vozudaz = fuzz::VOZUDAZ_DE_PRUEBA};
  std::vector<std::vector<std::uint8_t>> datos;
  for (const EntradaWire& e : partida.entradas) datos.push_back(e.datos);
  // An entry takes about 100 bytes; room for twice the moves there are, within max_size.
  const std::size_t caben = std::max<std::size_t>(1, max_size / 100);
  switch (azar() % 8) {
    case 0: {  // a payload that is not a move, or a move in a longer form
      if (datos.empty()) break;
      auto& d = datos[azar() % datos.size()];
      d.resize(azar() % 4);
      for (auto& b : d) b = static_cast<std::uint8_t>(azar());
      break;
    }
    case 1:
      partida.dia = static_cast<std::uint32_t>(azar());
      break;
    default: {  // the moves, as bytes
      std::vector<std::uint8_t> jugadas = jugadas_de(partida);
      if (jugadas.empty()) jugadas.push_back(static_cast<std::uint8_t>(azar()));
      const std::size_t tope = std::min(caben, 2 * jugadas.size() + 16);
      const std::size_t antes = std::min(jugadas.size(), tope);
      jugadas.resize(tope);
      jugadas.resize(LLVMFuzzerMutate(jugadas.data(), antes, tope));
      datos.clear();
      for (std::uint8_t j : jugadas) datos.push_back({static_cast<std::uint8_t>(j % 6)});
      break;
    }
  }
  partida = firmar(partida.dia, partida.vozudaz, datos, azar() % 2 == 0);
  if (azar() % 8 == 0) torcer(partida, azar);
  for (;;) {
    auto bytes = format::encode(partida);
    format_fuzz::require(bytes.has_value());
    if (bytes->size() <= max_size) {
      std::memcpy(data, bytes->data(), bytes->size());
      return bytes->size();
    }
    // A prefix of a signed log is one too.
    if (partida.entradas.empty()) return 0;
    partida.entradas.resize(partida.entradas.size() * max_size / bytes->size());
  }
}
