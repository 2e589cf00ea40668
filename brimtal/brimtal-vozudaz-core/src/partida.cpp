/*
 * Turns a signed log into a storable game record and back, and derives the root digest for a game.
 * desde_log wraps the log's entries with a day and number the caller supplies, guardar_partida
 * encodes the record and replaces the file, and a_log rebuilds the log from a record. Signatures
 * are not verified along this path: a_log checks only their length.
 */
#include "brimtal_vozudaz_core/partida.hpp"

#include <atomic_file/atomic_file.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace brimtal_vozudaz_core {

// Hashes 37 bytes: the 23-byte tag, then 2 of esquema, 4 of dia and 8 of vozudaz, each low byte
// first, so dia 258 goes in as 02 01 00 00. A tag of another length needs another array size.
fork_proof::Digest raiz_genesis(std::uint16_t esquema, std::uint32_t dia, std::uint64_t vozudaz) {
  constexpr std::string_view TAG = "brimtal-vozudaz:genesis";
  std::array<std::uint8_t, 37> m{};
  std::memcpy(m.data(), TAG.data(), TAG.size());
  std::size_t o = TAG.size();
  for (int i = 0; i < 2; ++i) m[o++] = std::uint8_t(esquema >> (8 * i));
  for (int i = 0; i < 4; ++i) m[o++] = std::uint8_t(dia >> (8 * i));
  for (int i = 0; i < 8; ++i) m[o++] = std::uint8_t(vozudaz >> (8 * i));
  return format::cable::hash(m);
}

PartidaFirmada PartidaFirmada::desde_log(std::uint32_t dia, std::uint64_t vozudaz,
                                         const fork_proof::LogFirmado& log) {
  PartidaFirmada p{.esquema = ESQUEMA, .dia = dia, .vozudaz = vozudaz, .autor = log.autor, .entradas = {}};
  p.entradas.reserve(log.entradas.size());
  for (const auto& e : log.entradas) {
    p.entradas.push_back(EntradaWire{.indice = e.indice,
                                     .anterior = e.anterior,
                                     .datos = e.datos,
                                     .firma = std::vector<std::uint8_t>(e.firma.begin(), e.firma.end())});
  }
  return p;
}

tl::expected<fork_proof::LogFirmado, fork_proof::ErrorVerificacion> PartidaFirmada::a_log() const {
  fork_proof::LogFirmado log;
  log.autor = autor;
  log.entradas.reserve(entradas.size());
  for (const auto& e : entradas) {
    // The copy below fills a fixed-size firma, so any other length has to be turned away first.
    if (e.firma.size() != 64) return tl::unexpected(fork_proof::ErrorVerificacion::FirmaInvalida);
    fork_proof::EntradaFirmada f{.indice = e.indice, .anterior = e.anterior, .datos = e.datos, .firma = {}};
    std::copy(e.firma.begin(), e.firma.end(), f.firma.begin());
    log.entradas.push_back(std::move(f));
  }
  return log;
}

fork_proof::Digest PartidaFirmada::raiz() const { return raiz_genesis(esquema, dia, vozudaz); }

// Reads one leading varint, seven bits a byte with the low group first, and leaves the rest
// undecoded: AC 02 gives 44 + (2 << 7) = 300. None when the bytes end, or five pass, before one
// with its top bit clear.
std::optional<std::uint32_t> PartidaFirmada::esquema_de(std::span<const std::uint8_t> bytes) {
  std::uint64_t valor = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    if (i >= bytes.size()) return std::nullopt;
    valor |= std::uint64_t(bytes[i] & 0x7F) << (7 * i);
    if ((bytes[i] & 0x80) == 0) return static_cast<std::uint32_t>(valor);
  }
  return std::nullopt;
}

tl::expected<void, std::error_code> guardar_partida(const std::filesystem::path& ruta,
                                                    const PartidaFirmada& partida) {
  auto bytes = format::encode(partida);
  if (!bytes) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  return atomic_file::replace(ruta, *bytes, atomic_file::Mode::Shared);
}

}  // namespace brimtal_vozudaz_core
