// A conflicted value: an odd number of optional terms, one more positive (`sumas`) than
// negative (`restas`). Any term may be absent (format version 1).
#pragma once

#include "format/codec.hpp"
#include "format/grafo/modo.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"

#include <optional>
#include <vector>

namespace format::grafo {

struct TerminoConflicto {
  ModoEntrada modo{ModoEntrada::Archivo};
  Digesto objeto{};

  FORMAT_FIELDS(modo, objeto)
  bool operator==(const TerminoConflicto&) const = default;
};

struct ValorConflictuado {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version{kVersion};
  std::vector<std::optional<TerminoConflicto>> sumas;
  std::vector<std::optional<TerminoConflicto>> restas;

  FORMAT_FIELDS(version, sumas, restas)

  // `sumas` [a, b], `restas` [base].
  [[nodiscard]] static ValorConflictuado de_tres(std::optional<TerminoConflicto> base,
                                                 std::optional<TerminoConflicto> a,
                                                 std::optional<TerminoConflicto> b);
  // True when `sumas` has exactly one term more than `restas`.
  [[nodiscard]] bool impar() const { return sumas.size() == restas.size() + 1; }

  // "conflicto :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "conflicto :: deserializacion fallida", "conflicto :: version de format desconocida",
  // "conflicto :: invariante impar violado", in that order.
  [[nodiscard]] static tl::expected<ValorConflictuado, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const ValorConflictuado&) const = default;
};

// The stored object of a conflicted value: its encoding, with the digests of the present
// terms (`sumas` first, then `restas`, repeats kept) as links. Fails with
// "conflicto :: invariante impar violado" (the version is not checked) or
// "conflicto :: serializacion fallida".
[[nodiscard]] tl::expected<tipos::Objeto, Fallo> objeto_conflicto(const ValorConflictuado& valor);

}  // namespace format::grafo
