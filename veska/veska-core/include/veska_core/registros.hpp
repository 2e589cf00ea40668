// Decoding the identity library's records with an error that names what was expected.
#pragma once

#include "veska_core/attest.hpp"
#include "veska_core/claim.hpp"
#include "veska_core/identity.hpp"
#include "veska_core/lifecycle.hpp"
#include "veska_core/multisig.hpp"

#include <format/codec.hpp>

#include <string>
#include <string_view>

namespace veska_core {

// The shape name that decodificar puts in front of a decoding error. That function accepts a type
// only when its text here is non-empty, so a new record type needs its own specialisation below
// before it can be decoded through it; otherwise the call does not compile.
template <typename T>
inline constexpr std::string_view ESPERADO = "";
template <>
inline constexpr std::string_view ESPERADO<identity::IdentityId> = "tuple struct IdentityId";
template <>
inline constexpr std::string_view ESPERADO<identity::Identity> = "struct Identity";
template <>
inline constexpr std::string_view ESPERADO<identity::IdentityKind> = "enum IdentityKind";
template <>
inline constexpr std::string_view ESPERADO<multisig::SingleSig> = "struct SingleSig";
template <>
inline constexpr std::string_view ESPERADO<multisig::MultiSignature> = "struct MultiSignature";
template <>
inline constexpr std::string_view ESPERADO<attest::Attestation> = "struct Attestation";
template <>
inline constexpr std::string_view ESPERADO<claim::Claim> = "struct Claim";
template <>
inline constexpr std::string_view ESPERADO<lifecycle::KeyRotation> = "struct KeyRotation";
template <>
inline constexpr std::string_view ESPERADO<lifecycle::Revocation> = "struct Revocation";
template <>
inline constexpr std::string_view ESPERADO<lifecycle::RevReason> = "enum RevReason";
template <>
inline constexpr std::string_view ESPERADO<lifecycle::Retractacion> = "struct Retractacion";

// One record from the front of `bytes`; on failure "<expected shape>: <what failed>".
template <typename T>
  requires(!ESPERADO<T>.empty())
[[nodiscard]] tl::expected<T, std::string> decodificar(std::span<const std::uint8_t> bytes) {
  auto v = format::decode<T>(bytes);
  // A failed Claim gives "struct Claim: " followed by the codec's text for the error. Both views
  // are copied into strings first, because the joined message must own its characters after this
  // function returns.
  if (!v) return tl::unexpected(std::string(ESPERADO<T>) + ": " + std::string(format::to_string(v.error())));
  // Moves the record out of the local result, so its strings and vectors are not copied.
  return std::move(*v);
}

}  // namespace veska_core
