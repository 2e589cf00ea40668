/*
 * Keeps one spending account for an epoch as a signed, hash-chained log plus a running total. The
 * opening terms (epoch, starting total, link digest) are hashed into the root of the log, so the
 * chain is tied to them. Each spending is appended through the writer as one fixed-length entry,
 * and sellar signs a summary of where the account stands.
 */
#include "fork_proof/monotonico.hpp"

#include <format/fixed_width.hpp>

#include <format/cable.hpp>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace fork_proof::monotonico {

namespace {

constexpr std::string_view kGenesisTag = "fork-proof::cuenta-soberana:genesis";

}  // namespace

// Every field after the tag has a fixed width, so different terms cannot give the same bytes.
// Order and widths must stay as they are, since reconstruir_gasto derives this root again to check
// a log.
Digest raiz_cuenta(std::uint64_t epoca, std::uint64_t gastado_inicial, const Digest& eslabon) {
  std::vector<std::uint8_t> m(kGenesisTag.begin(), kGenesisTag.end());
  format::fixed::put_le(m, 1, 2);
  format::fixed::put_le(m, epoca, 8);
  format::fixed::put_le(m, gastado_inicial, 8);
  format::fixed::put_bytes(m, eslabon);
  return format::cable::hash(m);
}

std::array<std::uint8_t, Avance::kCargaLen> Avance::a_carga() const {
  std::array<std::uint8_t, kCargaLen> out{};
  std::uint8_t* p = format::fixed::put_le(out.data(), epoca, 8);
  p = format::fixed::put_le(p, cantidad, 8);
  std::copy(referencia.begin(), referencia.end(), p);
  return out;
}

std::optional<Avance> Avance::de_carga(std::span<const std::uint8_t> carga) {
  // The exact length is required, which keeps the subspans below in range.
  if (carga.size() != kCargaLen) return std::nullopt;
  Avance a{.epoca = format::fixed::get_le(carga.subspan(0, 8), 8),
           .cantidad = format::fixed::get_le(carga.subspan(8, 8), 8)};
  std::copy(carga.begin() + 16, carga.end(), a.referencia.begin());
  return a;
}

CuentaSoberana::CuentaSoberana(Escritor escritor, std::uint64_t epoca, std::uint64_t gastado_inicial,
                               const Digest& eslabon)
    : escritor_(std::move(escritor)),
      gastado_(gastado_inicial),
      epoca_(epoca),
      gastado_inicial_(gastado_inicial),
      eslabon_(eslabon) {}

CuentaSoberana CuentaSoberana::nueva(const Semilla& semilla, std::uint64_t epoca) {
  return reanudar_tras(semilla, epoca, 0, Digest{});
}

CuentaSoberana CuentaSoberana::reanudar(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado_inicial) {
  return reanudar_tras(semilla, epoca, gastado_inicial, Digest{});
}

CuentaSoberana CuentaSoberana::reanudar_tras(const Semilla& semilla, std::uint64_t epoca,
                                             std::uint64_t gastado_inicial, const Digest& eslabon) {
  const Digest raiz = raiz_cuenta(epoca, gastado_inicial, eslabon);
  return CuentaSoberana(Escritor::desde_vozudaz_con_raiz(semilla, raiz), epoca, gastado_inicial, eslabon);
}

tl::expected<void, DesbordeGasto> CuentaSoberana::gastar(std::uint64_t cantidad) {
  return gastar_por(Digest{}, cantidad);
}

tl::expected<void, DesbordeGasto> CuentaSoberana::gastar_por(const Digest& referencia, std::uint64_t cantidad) {
  // Tests by subtraction because the sum itself could wrap: with gastado_ at the maximum minus 4,
  // an amount of 4 passes and 5 is refused with nothing appended.
  if (cantidad > std::numeric_limits<std::uint64_t>::max() - gastado_) {
    return tl::unexpected(DesbordeGasto{.gastado = gastado_, .cantidad = cantidad});
  }
  const Avance avance{.referencia = referencia, .epoca = epoca_, .cantidad = cantidad};
  const auto carga = avance.a_carga();
  escritor_.anexar(std::vector<std::uint8_t>(carga.begin(), carga.end()));
  // Counted after the append, so an append that throws leaves the total unchanged.
  gastado_ += cantidad;
  return {};
}

// With no spendings yet, cabeza is the root and longitud is 0.
SelloEpoca CuentaSoberana::sellar() const {
  SelloEpoca s{
      .epoca = epoca_,
      .gastado = gastado_,
      .cabeza = escritor_.cabeza(),
      .longitud = escritor_.log().entradas.size(),
      .eslabon = eslabon_,
      .autor = escritor_.log().autor,
      .firma = {},
  };
  // Signed last, because mensaje() is taken from the seal's own fields.
  s.firma = escritor_.firmar_mensaje(s.mensaje());
  return s;
}

}  // namespace fork_proof::monotonico
