/*
 * Builds byte messages for capabilities, numbered objects, key rotation and key revocation. Fields
 * follow each other in a fixed order, integers little-endian, without separators. Changing an
 * order or a width changes the message, so a signature over the earlier bytes would no longer
 * match.
 */
#include "format/grafo/mensajes.hpp"

#include "format/fixed_width.hpp"

#include <string_view>

namespace format::grafo {

namespace {

constexpr std::uint8_t kLayoutVersion = 1;

}  // namespace

std::vector<std::uint8_t> mensaje_capacidad(const Digesto& objeto, std::uint32_t valor) {
  std::vector<std::uint8_t> m;
  m.reserve(36);
  fixed::put_bytes(m, objeto);
  fixed::put_le(m, valor, 4);
  return m;
}

std::vector<std::uint8_t> mensaje_a_firmar(std::span<const std::uint8_t> prefijo, std::uint64_t numero,
                                           const Digesto& objeto) {
  std::vector<std::uint8_t> m;
  // The prefix goes in without its length; 40 is 8 for the number and 32 for the digest.
  m.reserve(prefijo.size() + 40);
  fixed::put_bytes(m, prefijo);
  fixed::put_le(m, numero, 8);
  fixed::put_bytes(m, objeto);
  return m;
}

std::vector<std::uint8_t> mensaje_rotacion_clave(const Clave& old_key, const Clave& new_key, std::uint64_t stamp) {
  std::vector<std::uint8_t> m;
  // 18 bytes of tag, 1 of version, two 32-byte keys and 8 of stamp.
  m.reserve(91);
  fixed::put_text(m, "veska-key-rotation");
  m.push_back(kLayoutVersion);
  fixed::put_bytes(m, old_key);
  fixed::put_bytes(m, new_key);
  fixed::put_le(m, stamp, 8);
  return m;
}

std::vector<std::uint8_t> mensaje_revocacion_clave(const Clave& target, std::uint8_t reason, std::uint64_t stamp,
                                                   std::optional<std::uint64_t> optional_stamp) {
  std::vector<std::uint8_t> m;
  m.reserve(67);
  fixed::put_text(m, "veska-revocation");
  m.push_back(kLayoutVersion);
  fixed::put_bytes(m, target);
  m.push_back(reason);
  fixed::put_le(m, stamp, 8);
  // The flag keeps an absent stamp distinct from a stamp of zero.
  m.push_back(optional_stamp ? 1 : 0);
  if (optional_stamp) fixed::put_le(m, *optional_stamp, 8);
  return m;
}

}  // namespace format::grafo
