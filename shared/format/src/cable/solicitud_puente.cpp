/*
 * Writes and reads bridge requests and responses: a fixed start, texts with a big-endian u16
 * length, then a body that runs to the end of the input. The body has no length of its own, so the
 * caller must pass exactly one message. Writers check sizes before touching the buffer, and
 * readers walk the texts with a shared offset, giving none at the first one that fails.
 */
#include "format/cable/solicitud_puente.hpp"

#include "format/fixed_width.hpp"
#include "format/utf8.hpp"

#include <algorithm>
#include <limits>

namespace format::cable {

namespace {

constexpr std::size_t kTextoMax = std::numeric_limits<std::uint16_t>::max();

std::uint8_t* put_text16(std::uint8_t* out, std::string_view text) {
  out = fixed::put_be(out, text.size(), 2);
  return std::copy(text.begin(), text.end(), out);
}

// A u16 BE length and that many UTF-8 bytes at `at`, advancing it; none when they do not fit.
std::optional<std::string_view> take_text16(std::span<const std::uint8_t> bytes, std::size_t& at) {
  // `at` never passes the end, as callers check the minimum size first and it advances only over
  // bytes already checked; otherwise this unsigned subtraction would wrap.
  if (bytes.size() - at < 2) return std::nullopt;
  const std::size_t len = fixed::get_be(bytes.subspan(at), 2);
  at += 2;
  if (bytes.size() - at < len) return std::nullopt;
  // A view into `bytes`, not a copy, so the input must outlive it.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data() + at), len);
  if (!is_utf8(text)) return std::nullopt;
  at += len;
  return text;
}

}  // namespace

std::optional<std::size_t> escribir_solicitud_puente(std::span<std::uint8_t> out, const SolicitudPuente& s) {
  if (s.campo_a.size() > kTextoMax || s.campo_b.size() > kTextoMax) return std::nullopt;
  // 5 is the type byte and two 2-byte lengths; texts of 3 and 4 bytes with a body of 10 give 22.
  const std::size_t total = 5 + s.campo_a.size() + s.campo_b.size() + s.cuerpo.size();
  if (out.size() < total) return std::nullopt;
  std::uint8_t* p = out.data();
  *p++ = s.tipo;
  p = put_text16(p, s.campo_a);
  p = put_text16(p, s.campo_b);
  std::copy(s.cuerpo.begin(), s.cuerpo.end(), p);
  return total;
}

std::optional<std::size_t> escribir_respuesta_puente(std::span<std::uint8_t> out, const RespuestaPuente& r) {
  if (r.texto.size() > kTextoMax) return std::nullopt;
  const std::size_t total = 4 + r.texto.size() + r.cuerpo.size();
  if (out.size() < total) return std::nullopt;
  std::uint8_t* p = fixed::put_be(out.data(), r.codigo, 2);
  p = put_text16(p, r.texto);
  std::copy(r.cuerpo.begin(), r.cuerpo.end(), p);
  return total;
}

std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 5 || bytes[0] < 1 || bytes[0] > 5) return std::nullopt;
  std::size_t at = 1;
  // The texts must be read in this order, since the first moves `at` to the length of the second.
  auto a = take_text16(bytes, at);
  if (!a) return std::nullopt;
  auto b = take_text16(bytes, at);
  if (!b) return std::nullopt;
  return SolicitudPuente{.tipo = bytes[0], .campo_a = *a, .campo_b = *b, .cuerpo = bytes.subspan(at)};
}

std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  std::size_t at = 2;
  auto texto = take_text16(bytes, at);
  if (!texto) return std::nullopt;
  return RespuestaPuente{.codigo = static_cast<std::uint16_t>(fixed::get_be(bytes, 2)), .texto = *texto,
                         .cuerpo = bytes.subspan(at)};
}

}  // namespace format::cable
