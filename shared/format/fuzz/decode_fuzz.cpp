// libFuzzer entry: decodes arbitrary bytes as a few representative types. Whatever decodes
// must encode, and its encoding must decode back to the same encoding.
#include "format/agente.hpp"
#include "format/cable/asistente.hpp"
#include "format/cable/puente.hpp"
#include "format/cable/solicitud_puente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/firma/concesion_capacidad.hpp"
#include "format/firma/cuaderno.hpp"
#include "format/firma/revocacion.hpp"
#include "format/format.hpp"
#include "format/grafo/arbol.hpp"
#include "format/grafo/celda.hpp"
#include "format/grafo/conflicto.hpp"
#include "format/recado.hpp"
#include "format/tipos/canal.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/super_bloque.hpp"
#include "format/unidad.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/protocolo.hpp"

#include <cstdlib>

namespace {

// Feeds one input through a series of independent round-trip checks. The types declared first give
// the compact codec a recursive shape to read; the helpers after them compare encodings, decoded
// values or raw bridge bytes, and the last replays the input as a stream of fragments. Input that
// a decoder refuses is skipped, while a broken property aborts the process. The helpers keep no
// state of their own between inputs.
struct Hoja {
  std::uint8_t a{0};
  bool b{false};
  std::int16_t c{0};
  float d{0};
  FORMAT_FIELDS(a, b, c, d)
};

// Has no fields, so inside `tipo` just the chosen alternative carries information, and inside
// `vacios` just presence or absence.
struct Vacio {
  FORMAT_FIELDS()
};

enum class Clase : std::uint8_t { Uno, Dos, Tres };
FORMAT_ENUM(Clase, Tres)

struct Rama {
  std::vector<Hoja> hojas;
  std::optional<std::string> nombre;
  std::variant<Vacio, Clase, std::uint32_t, std::vector<std::uint8_t>> tipo;
  std::array<std::uint8_t, 3> marca{};
  // A vector may hold the still incomplete `Rama`, which makes the record recursive: the input
  // decides how deep it nests.
  std::vector<Rama> hijos;
  std::vector<std::optional<Vacio>> vacios;
  std::int64_t ajuste{0};
  // The seed writer encodes `format_fuzz::Rama`, a separate declaration with the same fields in
  // the same order. If the two drift apart, the "rama" seed no longer has this type's layout.
  FORMAT_FIELDS(hojas, nombre, tipo, marca, hijos, vacios, ajuste)
};

// Compares encodings, so `T` needs no equality operator and a NaN in a float field does no harm.
// The first encoding is not held against the input itself.
template <typename T>
void check(const std::uint8_t* data, std::size_t size) {
  auto v = format::decode<T>(std::span(data, size));
  if (!v) return;
  auto once = format::encode(*v);
  if (!once) std::abort();
  auto back = format::decode<T>(*once);
  if (!back) std::abort();
  auto twice = format::encode(*back);
  if (!twice || *twice != *once) std::abort();
}

// A record's own decoder (with its checks): whatever it accepts must encode and be accepted
// again as the same value.
template <typename T>
void check_record(const std::uint8_t* data, std::size_t size) {
  auto v = T::deserializar(std::span(data, size));
  if (!v) return;
  auto bytes = v->serializar();
  if (!bytes) std::abort();
  auto back = T::deserializar(*bytes);
  // Values are compared here, so `T` needs `operator==`, and a field unequal to itself, such as a
  // NaN, would abort.
  if (!back || !(*back == *v)) std::abort();
}

// A bridge request or response that reads must write back to exactly its input.
void check_bridge(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  // Exactly as long as the input: a writer that needs more room returns none, and one that writes
  // less fails the `*n != size` test.
  std::vector<std::uint8_t> out(size);
  if (auto s = format::cable::leer_solicitud_puente(in)) {
    auto n = format::cable::escribir_solicitud_puente(out, *s);
    if (!n || *n != size || out != std::vector<std::uint8_t>(in.begin(), in.end())) std::abort();
  }
  // Tried even when the request reader accepted, since the same bytes can be both. 01 00 00 00 00
  // is a request of kind 1 with two empty texts, and also a response with code 256, an empty text
  // and one body byte.
  if (auto r = format::cable::leer_respuesta_puente(in)) {
    auto n = format::cable::escribir_respuesta_puente(out, *r);
    if (!n || *n != size || out != std::vector<std::uint8_t>(in.begin(), in.end())) std::abort();
  }
}

// The input as fragments, each behind one length byte (times 8), into a buffer of a size
// chosen by the first byte: address checks catch any write past it.
void check_reassembly(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // From 0 to 4080 bytes; a first byte of 0 tests reassembly into an empty buffer.
  std::vector<std::uint8_t> buffer(std::size_t{data[0]} * 16);
  format::cable::ArmadorPuente armador;
  std::size_t at = 1;
  while (at < size) {
    // Cut to the bytes left: with size 20, `at` 1 and a length byte of 5, min(40, 18) gives 18.
    // The loop condition keeps `size - at - 1` from wrapping below zero.
    const std::size_t len = std::min<std::size_t>(std::size_t{data[at]} * 8, size - at - 1);
    const auto r = armador.absorber(std::span(data + at + 1, len), buffer);
    if (const auto* done = std::get_if<format::cable::absorcion::Completo>(&r); done && done->longitud > buffer.size()) {
      std::abort();
    }
    // Advances by at least one, so a zero length byte, which passes an empty fragment, cannot
    // stall the loop.
    at += 1 + len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check<Rama>(data, size);
  check<format::tipos::SelloEpoca>(data, size);
  check<fork_proof::cable::LogMirror>(data, size);
  check<fork_proof::cable::PruebaMirror>(data, size);
  check<fork_proof::cable::TestigoMirror>(data, size);
  check<fork_proof::cable::Peticion>(data, size);
  check<fork_proof::cable::Respuesta>(data, size);
  // Goes through `check` although it has its own pair: `Propuesta::valor` is a float, and a NaN
  // there would fail the value comparison in `check_record`.
  check<format::cable::MensajeAsistente>(data, size);
  check<std::vector<format::grafo::CeldaPyrn>>(data, size);
  check_record<format::tipos::Objeto>(data, size);
  check_record<format::tipos::SuperBloque>(data, size);
  check_record<format::tipos::Manifiesto>(data, size);
  check_record<format::tipos::ManifiestoFirmado>(data, size);
  check_record<format::tipos::Configuracion>(data, size);
  check_record<format::tipos::Canal>(data, size);
  check_record<format::firma::ConcesionCapacidad>(data, size);
  check_record<format::firma::CuadernoFirmado>(data, size);
  check_record<format::firma::OverlayRevocacion>(data, size);
  check_record<format::grafo::Arbol>(data, size);
  check_record<format::grafo::ValorConflictuado>(data, size);
  check_record<format::concesion_tejido::ConcesionTejido>(data, size);
  check_record<format::recado::Recado>(data, size);
  check_record<format::agente::ConcesionAgente>(data, size);
  check_record<format::unidad::ConcesionUnidad>(data, size);
  check_bridge(data, size);
  check_reassembly(data, size);
  check<std::vector<std::string>>(data, size);
  check<std::tuple<std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t>>(data, size);
  return 0;
}
