// What both score-file fuzzers ask of their input: what decodes as a match record must encode
// and decode again to the same record, its schema must read the same without decoding, and the
// log it carries must convert and verify from its own root without fault, whatever it holds.
#pragma once

#include "brimtal_vozudaz_core/partida.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <optional>

namespace brimtal_vozudaz_core::fuzz {

// The record, when its log verifies.
inline std::optional<PartidaFirmada> partida_verificada(std::span<const std::uint8_t> bytes) {
  const auto esquema = PartidaFirmada::esquema_de(bytes);
  auto partida = format::decode<PartidaFirmada>(bytes);
  if (!partida) return std::nullopt;
  format_fuzz::require(esquema.has_value() && *esquema == partida->esquema);
  format_fuzz::codec_roundtrip<PartidaFirmada>(bytes);
  auto log = partida->a_log();
  if (!log || !log->verificar_desde(partida->raiz())) return std::nullopt;
  return std::move(*partida);
}

}  // namespace brimtal_vozudaz_core::fuzz
