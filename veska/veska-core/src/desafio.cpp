/*
 * Writes and reads the challenge and answer headers and signs or checks the message that binds
 * them. Both readers go through lista_de, which checks the scheme word and hands the rest to
 * parametros; buscar and exacto then pick out and validate values. firmar and verificar build
 * their bytes with the same mensaje, so both sides must use the same realm and nonce, byte for
 * byte. Failed parsing gives an empty optional, without a reason.
 */
#include "veska_core/desafio.hpp"

#include "espacios.hpp"
#include <hex/hex.hpp>
#include <unicode/white_space.hpp>

#include <algorithm>
#include <cstring>

namespace veska_core::desafio {
namespace {

constexpr std::string_view TAG = "veska-desafio-v1";
constexpr char SEPARADOR = 0x1E;

// Bytes from 0x80 up pass, so UTF-8 text is allowed. The unsigned cast matters: as negative chars
// those bytes would compare below 0x20.
bool apto_para_cabecera(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return c == ',' || u < 0x20 || u == 0x7F;
  });
}

std::string sin_comillas(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (char c : v) {
    if (c != '"') out += c;
  }
  return out;
}

bool tiene_separador(std::string_view v) { return v.find(SEPARADOR) != std::string_view::npos; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The parameter list of a header whose scheme word is "veska" in any case; none otherwise.
std::optional<std::vector<std::pair<std::string, std::string>>> lista_de(std::string_view header) {
  std::string_view t = unicode::trim(header);
  if (t.empty()) return std::nullopt;
  // The space may take several bytes, so the list starts at pos + len: "Veska realm=x" gives 5 and
  // 1, and the list begins at byte 6. A scheme word with nothing after it has length 0 and is
  // refused.
  auto [pos, len] = espacios::primer_espacio(t);
  if (len == 0) return std::nullopt;
  std::string_view scheme = t.substr(0, pos);
  if (scheme.size() != 5) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    if (ascii_lower(scheme[i]) != "veska"[i]) return std::nullopt;
  }
  return parametros(t.substr(pos + len));
}

// The first match wins when a key is repeated. The pointer refers into the vector and is valid
// only while that vector lives unchanged.
const std::string* buscar(const std::vector<std::pair<std::string, std::string>>& ps,
                          std::string_view key) {
  for (const auto& [k, v] : ps) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A missing parameter, bad hexadecimal and a wrong length all give the same empty result.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> exacto(const std::string* v) {
  if (v == nullptr) return std::nullopt;
  auto bytes = de_hex(*v);
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace

std::vector<std::uint8_t> mensaje(std::string_view realm, std::string_view nonce, const PublicKey& cara) {
  // The 3 covers the zero byte and two separators. Realm "a" and nonce "b" take 16 + 3 + 1 + 1 +
  // 32 = 53 bytes; the puts below must add up to exactly this size.
  std::vector<std::uint8_t> m(TAG.size() + 3 + realm.size() + nonce.size() + cara.size());
  std::uint8_t* p = m.data();
  auto put = [&p](const void* src, std::size_t n) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n != 0) std::memcpy(p, src, n);
    p += n;
  };
  const std::uint8_t cero = 0x00, sep = SEPARADOR;
  put(TAG.data(), TAG.size());
  put(&cero, 1);
  put(realm.data(), realm.size());
  put(&sep, 1);
  put(nonce.data(), nonce.size());
  put(&sep, 1);
  put(cara.data(), cara.size());
  return m;
}

std::vector<std::pair<std::string, std::string>> parametros(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // Equality lets a trailing comma or an empty list yield one last empty piece, which has no '='
  // and is dropped.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string_view piece = list.substr(start, comma == std::string_view::npos ? list.npos : comma - start);
    piece = unicode::trim(piece);
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string key(unicode::trim(piece.substr(0, eq)));
      std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
      std::string_view value = unicode::trim(piece.substr(eq + 1));
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      out.emplace_back(std::move(key), std::string(value));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string hex(std::span<const std::uint8_t> bytes) { return ::hex::encode(bytes); }

std::optional<std::vector<std::uint8_t>> de_hex(std::string_view text) { return ::hex::decode(text); }

std::optional<std::string> Desafio::cabecera() const {
  // The checks and the output both use the copies without quotes, so a realm a"b is written as ab.
  std::string r = sin_comillas(realm);
  std::string n = sin_comillas(nonce);
  // A nonce made only of quotes would be written empty, which the parser refuses.
  if (n.empty() || !apto_para_cabecera(r) || !apto_para_cabecera(n)) return std::nullopt;
  return "Veska realm=\"" + r + "\", nonce=\"" + n + "\"";
}

std::optional<Desafio> Desafio::de_cabecera(std::string_view header) {
  auto ps = lista_de(header);
  if (!ps) return std::nullopt;
  const std::string* nonce = buscar(*ps, "nonce");
  // Outer quotes are already gone, so one found here lies inside the value, and cabecera could not
  // write it back.
  if (nonce == nullptr || nonce->empty() || nonce->find('"') != std::string::npos) return std::nullopt;
  const std::string* realm = buscar(*ps, "realm");
  // A missing realm is accepted as an empty one; only the nonce is required.
  return Desafio{realm ? *realm : std::string{}, *nonce};
}

std::optional<Respuesta> Respuesta::firmar(const Keypair& keys, std::string_view realm,
                                           std::string_view nonce) {
  if (tiene_separador(realm) || tiene_separador(nonce)) return std::nullopt;
  Respuesta r;
  r.cara = keys.public_key();
  // The key is part of the signed message, so cara must be set before this call.
  r.sig = keys.sign(mensaje(realm, nonce, r.cara));
  return r;
}

std::string Respuesta::cabecera() const {
  return "Veska cara=\"" + hex(cara) + "\", sig=\"" + hex(sig) + "\"";
}

std::optional<Respuesta> Respuesta::de_cabecera(std::string_view header) {
  auto ps = lista_de(header);
  if (!ps) return std::nullopt;
  auto cara = exacto<32>(buscar(*ps, "cara"));
  auto sig = exacto<64>(buscar(*ps, "sig"));
  if (!cara || !sig) return std::nullopt;
  return Respuesta{*sig, *cara};
}

tl::expected<void, VeskaError> Respuesta::verificar(std::string_view realm, std::string_view nonce) const {
  // Without this, realm "a" with nonce "b", 0x1E, "c" would build the same bytes as realm "a",
  // 0x1E, "b" with nonce "c". The refusal looks like any other bad signature to the caller.
  if (tiene_separador(realm) || tiene_separador(nonce)) return tl::unexpected(VeskaError::InvalidSignature);
  return identity::verify_signature(cara, mensaje(realm, nonce, cara), sig);
}

}  // namespace veska_core::desafio
