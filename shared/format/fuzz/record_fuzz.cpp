// libFuzzer entry over one record type of this library, chosen when the program is built
// (FUZZ_RECORD names the type): a record with its own `deserializar` goes through that pair,
// checks included; the others through the compact codec.
#include "format/agente.hpp"
#include "format/cable/asistente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/firma/concesion_capacidad.hpp"
#include "format/firma/cuaderno.hpp"
#include "format/firma/revocacion.hpp"
#include "format/grafo/arbol.hpp"
#include "format/grafo/celda.hpp"
#include "format/grafo/conflicto.hpp"
#include "format/recado.hpp"
#include "format/tipos/canal.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "format/tipos/super_bloque.hpp"
#include "format/unidad.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <type_traits>
#include <vector>

#ifndef FUZZ_RECORD
#error "FUZZ_RECORD names the record type this program fuzzes"
#endif

namespace {

template <typename T>
concept OwnPair = requires(std::span<const std::uint8_t> bytes) { T::deserializar(bytes); };

using Celdas = std::vector<format::grafo::CeldaPyrn>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using T = FUZZ_RECORD;
  const std::span<const std::uint8_t> bytes(data, size);
  if constexpr (std::is_same_v<T, Celdas>) {
    // A list of cells has its own pair as free functions.
    if (auto celdas = format::grafo::deserializar_celdas(bytes)) {
      auto written = format::grafo::serializar_celdas(*celdas);
      format_fuzz::require(written.has_value());
      auto back = format::grafo::deserializar_celdas(*written);
      format_fuzz::require(back.has_value() && *back == *celdas);
    }
  } else if constexpr (OwnPair<T>) {
    format_fuzz::record_roundtrip<T>(bytes);
  } else {
    format_fuzz::codec_roundtrip<T>(bytes);
  }
  return 0;
}
