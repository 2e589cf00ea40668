// The signed match record: the whole content of a signed score file.
//
// A verifier recomputes the genesis root from `esquema`, `dia` and `vozudaz`, checks the
// entries from that root under `autor`, and replays the moves in `datos` on a fresh engine.
#pragma once

#include <fork_proof/entrada.hpp>

#include <format/cable.hpp>
#include <format/codec.hpp>
#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace brimtal_vozudaz_core {

inline constexpr std::uint16_t ESQUEMA = 1;

// BLAKE3 of "brimtal-vozudaz:genesis", the schema (u16 LE), the day (u32 LE), the seed (u64 LE).
[[nodiscard]] fork_proof::Digest raiz_genesis(std::uint16_t esquema, std::uint32_t dia, std::uint64_t vozudaz);

struct EntradaWire {
  std::uint64_t indice{0};
  std::array<std::uint8_t, 32> anterior{};
  std::vector<std::uint8_t> datos;
  std::vector<std::uint8_t> firma;
  FORMAT_FIELDS(indice, anterior, datos, firma)
  bool operator==(const EntradaWire&) const = default;
};

struct PartidaFirmada {
  std::uint16_t esquema{ESQUEMA};
  std::uint32_t dia{0};
  std::uint64_t vozudaz{0};
  std::array<std::uint8_t, 32> autor{};
  std::vector<EntradaWire> entradas;
  FORMAT_FIELDS(esquema, dia, vozudaz, autor, entradas)
  bool operator==(const PartidaFirmada&) const = default;

  [[nodiscard]] static PartidaFirmada desde_log(std::uint32_t dia, std::uint64_t vozudaz,
                                                const fork_proof::LogFirmado& log);
  // The log back; a signature that is not 64 bytes fails as FirmaInvalida. Nothing is verified.
  [[nodiscard]] tl::expected<fork_proof::LogFirmado, fork_proof::ErrorVerificacion> a_log() const;
  [[nodiscard]] fork_proof::Digest raiz() const;
  // The schema at the front of an encoded record, read without decoding the rest.
  [[nodiscard]] static std::optional<std::uint32_t> esquema_de(std::span<const std::uint8_t> bytes);
};

// Writes the encoded record as the whole score file, replacing any old one atomically: on
// failure the previous file is left as it was and the error is returned.
[[nodiscard]] tl::expected<void, std::error_code> guardar_partida(const std::filesystem::path& ruta,
                                                                  const PartidaFirmada& partida);

}  // namespace brimtal_vozudaz_core
