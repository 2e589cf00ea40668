#include "format/cable/puente.hpp"

#include "format/cable/cabecera.hpp"
#include "format/fixed_width.hpp"

#include <algorithm>

namespace format::cable {

std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(std::uint16_t tipo, std::uint64_t id,
                                                                      std::span<const std::uint8_t> carga) {
  const std::size_t n = std::max<std::size_t>(1, (carga.size() + kFragmentoCarga - 1) / kFragmentoCarga);
  if (n > kMaxFragmentos) return std::nullopt;
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i * kFragmentoCarga;
    const std::size_t to = std::min(from + kFragmentoCarga, carga.size());
    std::vector<std::uint8_t> f(kCabeceraPuenteLen + (to - from));
    static_cast<void>(escribir_cabecera_puente(f, tipo, id, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(n)));
    std::copy(carga.begin() + static_cast<std::ptrdiff_t>(from), carga.begin() + static_cast<std::ptrdiff_t>(to),
              f.begin() + kCabeceraPuenteLen);
    out.push_back(std::move(f));
  }
  return out;
}

ResultadoAbsorcion ArmadorPuente::absorber(std::span<const std::uint8_t> fragmento, std::span<std::uint8_t> buffer) {
  // 1. Not a bridge fragment: the state is left as it was.
  if (fragmento.size() < kCabeceraPuenteLen || fragmento[0] != 'P' || fragmento[1] != 'R') {
    return absorcion::Rechazado{};
  }
  const auto f_tipo = static_cast<std::uint16_t>(fixed::get_be(fragmento.subspan(2), 2));
  const std::uint64_t f_id = fixed::get_be(fragmento.subspan(4), 8);
  const auto f_indice = static_cast<std::uint16_t>(fixed::get_be(fragmento.subspan(12), 2));
  const auto f_total = static_cast<std::uint16_t>(fixed::get_be(fragmento.subspan(14), 2));
  if (f_tipo < 1 || f_tipo > 3) return absorcion::Rechazado{};

  // 2. A count outside 1 to 64 drops the message in progress.
  if (f_total == 0 || f_total > kMaxFragmentos) {
    activo = false;
    return absorcion::Rechazado{};
  }
  if (f_indice == 0) {
    // 3. Fragment 0 starts a message, whatever was in progress.
    activo = true;
    tipo = f_tipo;
    id = f_id;
    total_fragmentos = f_total;
    siguiente = 0;
    acumulado = 0;
  } else if (!activo || f_id != id || f_tipo != tipo || f_total != total_fragmentos) {
    // 4. A later fragment must belong to the message in progress.
    activo = false;
    return absorcion::Rechazado{};
  }
  // 5. In order only.
  if (f_indice != siguiente) {
    activo = false;
    return absorcion::Rechazado{};
  }
  // 6. Never past the caller's buffer, even one that shrank since the last fragment.
  const auto carga = fragmento.subspan(kCabeceraPuenteLen);
  if (acumulado > buffer.size() || carga.size() > buffer.size() - acumulado) {
    activo = false;
    return absorcion::Desbordado{};
  }
  // 7. Take the payload.
  std::copy(carga.begin(), carga.end(), buffer.begin() + static_cast<std::ptrdiff_t>(acumulado));
  acumulado += carga.size();
  siguiente = static_cast<std::uint16_t>(f_indice + 1);
  if (siguiente == total_fragmentos) {
    activo = false;
    return absorcion::Completo{.tipo = tipo, .id = id, .longitud = acumulado};
  }
  return absorcion::Pendiente{};
}

}  // namespace format::cable
