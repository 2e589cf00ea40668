// The challenge–response authorisation header.
//
// A service challenges with a realm and a nonce; the client answers with its public key and
// an Ed25519 signature over a fixed message built from realm, nonce and key. The library only
// builds, parses and checks; issuing nonces and refusing replays are the caller's job.
//
// Header texts are one line: "Veska realm=\"…\", nonce=\"…\"" and
// "Veska cara=\"<64 hex>\", sig=\"<128 hex>\"". The parser does not honour quoting, so values
// that hold a comma or a control character could never round-trip: the writers refuse them
// rather than change them. The signed message separates realm and nonce with 0x1E, so a
// realm or nonce that holds 0x1E is refused by signing and verification alike; otherwise two
// different challenges could share one signature.
#pragma once

#include "veska_core/error.hpp"
#include "veska_core/identity.hpp"

#include <tl/expected.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veska_core::desafio {

using identity::Keypair;
using identity::PublicKey;
using identity::Signature;

struct Desafio {
  std::string realm;
  std::string nonce;

  // None when the realm or nonce holds a comma or a control character, or when the nonce is
  // empty once its double quotes are dropped (the header cannot carry them): what is written
  // always parses back.
  [[nodiscard]] std::optional<std::string> cabecera() const;
  [[nodiscard]] static std::optional<Desafio> de_cabecera(std::string_view header);

  friend bool operator==(const Desafio&, const Desafio&) = default;
};

struct Respuesta {
  Signature sig{};
  PublicKey cara{};

  // None when the realm or nonce holds the separator byte 0x1E.
  [[nodiscard]] static std::optional<Respuesta> firmar(const Keypair& keys, std::string_view realm,
                                                       std::string_view nonce);
  [[nodiscard]] std::string cabecera() const;
  [[nodiscard]] static std::optional<Respuesta> de_cabecera(std::string_view header);
  [[nodiscard]] tl::expected<void, VeskaError> verificar(std::string_view realm,
                                                         std::string_view nonce) const;

  friend bool operator==(const Respuesta&, const Respuesta&) = default;
};

// "veska-desafio-v1", 0x00, realm, 0x1E, nonce, 0x1E, public key.
[[nodiscard]] std::vector<std::uint8_t> mensaje(std::string_view realm, std::string_view nonce,
                                                const PublicKey& cara);

// The parameter list after the scheme word: key (ASCII lower-cased) and value pairs in order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parametros(std::string_view list);

[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> de_hex(std::string_view text);

}  // namespace veska_core::desafio
