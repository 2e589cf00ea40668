/*
 * Converts logs, fork proofs, checkpoints and whole witnesses to and from bytes. Logs, entries and
 * proofs pass through mirror structs, whose signature is a byte vector of free length; the way
 * back checks that length and moves the payloads out. Decoding a log or a proof restores its shape
 * only and verifies no signature or chain. A witness is instead rebuilt by presenting its logs and
 * seals to an empty one, which judges them again.
 */
#include "fork_proof/cable/mirror.hpp"

#include <algorithm>
#include <utility>

namespace fork_proof::cable {

namespace {

template <typename T>
tl::expected<Bytes, ErrorCable> encoded(const T& value) {
  return format::encode(value).map_error(ErrorCable::de);
}

template <typename T>
tl::expected<T, ErrorCable> decoded(std::span<const std::uint8_t> bytes) {
  return format::decode<T>(bytes).map_error(ErrorCable::de);
}

}  // namespace

EntradaMirror EntradaMirror::de_entrada(const EntradaFirmada& e) {
  return EntradaMirror{.indice = e.indice, .anterior = e.anterior, .datos = e.datos,
                       .firma = Bytes(e.firma.begin(), e.firma.end())};
}

tl::expected<EntradaFirmada, ErrorCable> EntradaMirror::a_entrada() && {
  // The decoder accepts a signature of any length, so this check must come before the copy into
  // the fixed 64-byte array: 63 or 65 bytes give an error.
  if (firma.size() != Firma{}.size()) return tl::unexpected(ErrorCable{"firma no es de 64 bytes"});
  EntradaFirmada e{.indice = indice, .anterior = anterior, .datos = std::move(datos), .firma = {}};
  std::copy(firma.begin(), firma.end(), e.firma.begin());
  return e;
}

LogMirror LogMirror::de(const LogFirmado& log) {
  LogMirror m{.autor = log.autor, .entradas = {}};
  m.entradas.reserve(log.entradas.size());
  for (const EntradaFirmada& e : log.entradas) m.entradas.push_back(EntradaMirror::de_entrada(e));
  return m;
}

tl::expected<LogFirmado, ErrorCable> LogMirror::a_log() && {
  LogFirmado log{.entradas = {}, .autor = autor};
  log.entradas.reserve(entradas.size());
  for (EntradaMirror& m : entradas) {
    auto e = std::move(m).a_entrada();
    // One malformed entry fails the whole log; no shortened log is returned.
    if (!e) return tl::unexpected(std::move(e.error()));
    log.entradas.push_back(std::move(*e));
  }
  return log;
}

tl::expected<Bytes, ErrorCable> exportar_log(const LogFirmado& log) { return encoded(LogMirror::de(log)); }

tl::expected<LogFirmado, ErrorCable> importar_log(std::span<const std::uint8_t> bytes) {
  auto m = decoded<LogMirror>(bytes);
  if (!m) return tl::unexpected(std::move(m.error()));
  return std::move(*m).a_log();
}

tl::expected<Bytes, ErrorCable> exportar_prueba(const ForkProof& p) {
  return encoded(PruebaMirror{.autor = p.autor, .indice = p.indice, .anterior = p.anterior,
                              .primera = EntradaMirror::de_entrada(p.primera),
                              .segunda = EntradaMirror::de_entrada(p.segunda)});
}

tl::expected<ForkProof, ErrorCable> importar_prueba(std::span<const std::uint8_t> bytes) {
  auto m = decoded<PruebaMirror>(bytes);
  if (!m) return tl::unexpected(std::move(m.error()));
  auto primera = std::move(m->primera).a_entrada();
  if (!primera) return tl::unexpected(std::move(primera.error()));
  auto segunda = std::move(m->segunda).a_entrada();
  if (!segunda) return tl::unexpected(std::move(segunda.error()));
  return ForkProof{.autor = m->autor, .indice = m->indice, .anterior = m->anterior,
                   .primera = std::move(*primera), .segunda = std::move(*segunda)};
}

tl::expected<Bytes, ErrorCable> exportar_testigo(const testigo::Testigo& t) {
  TestigoMirror m;
  m.logs.reserve(t.logs.size());
  // The map keys are not written. Each log and seal carries its own author, and the import files
  // them again from that.
  for (const auto& [autor, log] : t.logs) m.logs.push_back(LogMirror::de(log));
  m.sellos.reserve(t.sellos.size());
  for (const auto& [autor, sello] : t.sellos) m.sellos.push_back(sello);
  return encoded(m);
}

tl::expected<testigo::Testigo, ErrorCable> importar_testigo(std::span<const std::uint8_t> bytes) {
  TestigoMirror m;
  if (auto full = format::decode<TestigoMirror>(bytes)) {
    m = std::move(*full);
  } else {
    // The older form is a bare sequence of logs. Only an input that is nothing else counts
    // as one, so a full export with a damaged seal part is not read as logs without seals.
    format::Decoder decoder(bytes);
    auto older = format::read<std::vector<LogMirror>>(decoder);
    // When neither form fits, the error reported is the one from decoding the full form.
    if (!older || decoder.remaining() != 0) return tl::unexpected(ErrorCable::de(full.error()));
    m.logs = std::move(*older);
  }
  testigo::Testigo t;
  for (LogMirror& lm : m.logs) {
    auto log = std::move(lm).a_log();
    if (!log) return tl::unexpected(std::move(log.error()));
    // The verdict is dropped, so a log that decodes but does not verify is left out without
    // failing the import. With two logs of one author, the second replaces the first only if it is
    // longer and does not fork from it.
    static_cast<void>(t.observar_log(*log));
  }
  // Seals are judged in the order they were written, and a refused one is likewise left out
  // silently.
  for (const auto& sello : m.sellos) static_cast<void>(t.observar_sello(sello));
  return t;
}

tl::expected<Bytes, ErrorCable> checkpoint_a_bytes(const testigo::Checkpoint& checkpoint) {
  return encoded(checkpoint);
}

tl::expected<testigo::Checkpoint, ErrorCable> checkpoint_desde_bytes(std::span<const std::uint8_t> bytes) {
  return decoded<testigo::Checkpoint>(bytes);
}

}  // namespace fork_proof::cable
