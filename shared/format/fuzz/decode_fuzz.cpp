// libFuzzer entry: decodes arbitrary bytes as a few representative types. Whatever decodes
// must encode, and its encoding must decode back to the same encoding.
#include "format/format.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/protocolo.hpp"

#include <cstdlib>

namespace {

struct Hoja {
  std::uint8_t a{0};
  bool b{false};
  std::int16_t c{0};
  float d{0};
  FORMAT_FIELDS(a, b, c, d)
};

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
  std::vector<Rama> hijos;
  std::vector<std::optional<Vacio>> vacios;
  std::int64_t ajuste{0};
  FORMAT_FIELDS(hojas, nombre, tipo, marca, hijos, vacios, ajuste)
};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check<Rama>(data, size);
  check<format::tipos::SelloEpoca>(data, size);
  check<fork_proof::cable::LogMirror>(data, size);
  check<fork_proof::cable::PruebaMirror>(data, size);
  check<fork_proof::cable::TestigoMirror>(data, size);
  check<fork_proof::cable::Peticion>(data, size);
  check<fork_proof::cable::Respuesta>(data, size);
  check<std::vector<std::string>>(data, size);
  check<std::tuple<std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t>>(data, size);
  return 0;
}
