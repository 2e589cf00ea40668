/*
 * Lays out an epoch seal as bytes of fixed length. `mensaje` and `hash` share one writer, so the
 * hash is taken over exactly the bytes that `mensaje` returns.
 */
#include "format/tipos/sello_epoca.hpp"

#include "format/fixed_width.hpp"

#include <algorithm>
#include <string_view>

namespace format::tipos {

namespace {

constexpr std::string_view kTag = "pyrn::sello-epoca";
constexpr std::uint16_t kVersion = 1;

// `out` must have room for `kMensajeLen` bytes, as nothing here checks it. The tag and integers
// take 17 + 2 + 3 * 8 = 43, and the three arrays the rest.
void write_message(const SelloEpoca& s, std::uint8_t* out) {
  out = std::copy(kTag.begin(), kTag.end(), out);
  out = fixed::put_le(out, kVersion, 2);
  out = fixed::put_le(out, s.epoca, 8);
  out = fixed::put_le(out, s.gastado, 8);
  out = std::copy(s.cabeza.begin(), s.cabeza.end(), out);
  out = fixed::put_le(out, s.longitud, 8);
  out = std::copy(s.eslabon.begin(), s.eslabon.end(), out);
  std::copy(s.autor.begin(), s.autor.end(), out);
}

}  // namespace

std::vector<std::uint8_t> SelloEpoca::mensaje() const {
  std::vector<std::uint8_t> out(kMensajeLen);
  write_message(*this, out.data());
  return out;
}

cable::Hash SelloEpoca::hash() const {
  std::array<std::uint8_t, kMensajeLen> scratch{};
  write_message(*this, scratch.data());
  return cable::hash(scratch);
}

}  // namespace format::tipos
