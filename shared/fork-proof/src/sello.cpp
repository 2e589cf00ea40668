/*
 * Judges seals and logs from the outside. Two seals are compared by author, signatures and total
 * before their epochs decide which further rule applies, and a log can be replayed to recover the
 * total it stands for.
 */
#include "fork_proof/monotonico.hpp"

#include "ed25519.hpp"
#include <format/fixed_width.hpp>

namespace fork_proof::monotonico {

bool verificar_sello(const SelloEpoca& sello) { return ed25519::verificar(sello.autor, sello.firma, sello.mensaje()); }

ComparacionSello cotejar_sello(const SelloEpoca& guardado, const SelloEpoca& nuevo, const ClavePublica& autor) {
  using namespace comparacion;
  if (guardado.autor != autor || nuevo.autor != autor) return AutorDistinto{};
  if (!verificar_sello(guardado) || !verificar_sello(nuevo)) return FirmaRota{};
  // Totals carry across epochs, so a lower one is a step back whatever the epoch.
  if (nuevo.gastado < guardado.gastado) return Retroceso{.antes = guardado.gastado, .despues = nuevo.gastado};
  if (nuevo.epoca == guardado.epoca) {
    if (nuevo.longitud < guardado.longitud) return Retroceso{.antes = guardado.longitud, .despues = nuevo.longitud};
    if (nuevo.eslabon != guardado.eslabon) return Equivocacion{};
    if (nuevo.longitud == guardado.longitud) {
      // Equal lengths with different heads mean two histories. With a longer log the heads are
      // expected to differ, so they are not compared.
      if (nuevo.cabeza == guardado.cabeza) return Progresa{};
      return Equivocacion{};
    }
    return Progresa{};
  }
  if (nuevo.epoca < guardado.epoca) return Retroceso{.antes = guardado.epoca, .despues = nuevo.epoca};
  if (nuevo.epoca == guardado.epoca + 1) {
    // The next epoch must name the hash of the stored seal: after epoch 4, epoch 5 is tested this
    // way, while 6 passes unlinked.
    if (nuevo.eslabon == guardado.hash()) return Progresa{};
    return EslabonRoto{};
  }
  // Epochs in between are missing, so there is no link to compare.
  return Progresa{};
}

bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado, const ClavePublica& autor) {
  return sello.autor == autor && sello.epoca == epoca && sello.gastado == gastado && verificar_sello(sello);
}

// Gives no value if the log fails from the root of these terms, or if an entry has the wrong
// length, another epoch or an amount that overflows the sum. Starting at 10, entries of 3 and 4
// give 17.
std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca,
                                               std::uint64_t gastado_inicial, const Digest& eslabon) {
  if (!log.verificar_desde(raiz_cuenta(epoca, gastado_inicial, eslabon))) return std::nullopt;
  std::uint64_t total = gastado_inicial;
  for (const EntradaFirmada& e : log.entradas) {
    if (e.datos.size() != Avance::kCargaLen) return std::nullopt;
    const std::span<const std::uint8_t> carga(e.datos);
    if (format::fixed::get_le(carga.subspan(0, 8), 8) != epoca) return std::nullopt;
    const std::uint64_t cantidad = format::fixed::get_le(carga.subspan(8, 8), 8);
    if (__builtin_add_overflow(total, cantidad, &total)) return std::nullopt;
  }
  return total;
}

}  // namespace fork_proof::monotonico
