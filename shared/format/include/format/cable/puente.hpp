// Cutting a bridge message into fragments (a "PR" header and at most 1400 payload bytes
// each, at most 64 fragments) and reassembling them in order into a caller's buffer.
//
// Reassembly accepts fragments only in order; a lost or repeated fragment discards the
// message in progress and the sender resends from fragment 0, which always restarts. The
// assembled bytes never go past the caller's buffer: a message that would is reported as
// `Desbordado` and dropped. One holder per state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace format::cable {

inline constexpr std::size_t kFragmentoCarga = 1400;
inline constexpr std::uint16_t kMaxFragmentos = 64;

// The fragments in order (an empty payload gives one), or none when more than 64 would be
// needed. The kind is not validated here.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(
    std::uint16_t tipo, std::uint64_t id, std::span<const std::uint8_t> carga);

namespace absorcion {
struct Rechazado {
  bool operator==(const Rechazado&) const = default;
};
struct Pendiente {
  bool operator==(const Pendiente&) const = default;
};
// The message is the first `longitud` bytes of the buffer.
struct Completo {
  std::uint16_t tipo{0};
  std::uint64_t id{0};
  std::size_t longitud{0};
  bool operator==(const Completo&) const = default;
};
struct Desbordado {
  bool operator==(const Desbordado&) const = default;
};
}  // namespace absorcion

using ResultadoAbsorcion =
    std::variant<absorcion::Rechazado, absorcion::Pendiente, absorcion::Completo, absorcion::Desbordado>;

struct ArmadorPuente {
  std::uint64_t id{0};
  std::size_t acumulado{0};
  std::uint16_t siguiente{0};
  std::uint16_t total_fragmentos{0};
  std::uint16_t tipo{0};
  bool activo{false};

  // Takes one fragment into `buffer`, which the caller keeps between calls.
  [[nodiscard]] ResultadoAbsorcion absorber(std::span<const std::uint8_t> fragmento, std::span<std::uint8_t> buffer);
};

}  // namespace format::cable
