// Writes the seed corpora of the identity library's fuzzers from its own writers: every
// record, signed by real keys, and both header texts. Run by hand when a writer changes:
// veska-core-fuzz-seeds veska/veska-core/fuzz/corpus
#include "veska_core/desafio.hpp"
#include "veska_core/registros.hpp"

#include <format_fuzz/seeds.hpp>

#include <array>
#include <string>

namespace {

using namespace veska_core;

// Filling the seed with one byte makes the pair depend on b alone, so each run signs with the same
// keys.
identity::Keypair keys(std::uint8_t b) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(b);
  return identity::Keypair::from_seed(seed);
}

}  // namespace

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  const auto a = keys(1);
  const auto b = keys(2);
  // Points at the two locals above; the multi-signature and the signed revocation both use this
  // list of signers.
  const identity::Keypair* both[] = {&a, &b};
  const std::uint8_t message[] = {'h', 'o', 'l', 'a'};
  const claim::Claim claim{.scope = "app", .statement = "es de fiar", .subject = a.public_key(), .stamp = 300};

  s.put("veska-identity-id", "uno", format::encode(a.identity_id()));
  s.put("veska-identity", "servicio",
        format::encode(identity::Identity{.kind = identity::IdentityKind::Servicio, .public_key = b.public_key()}));
  const auto multi = multisig::MultiSignature::create(both, message);
  // Reuses one of the two signatures just made, so front() has an element to return.
  s.put("veska-single-sig", "uno", format::encode(multi.signatures.front()));
  s.put("veska-multi-signature", "dos", format::encode(multi));
  // A default-built record adds the encoding with no signatures to the corpus.
  s.put("veska-multi-signature", "vacia", format::encode(multisig::MultiSignature{}));
  s.put("veska-claim", "uno", format::encode(claim));
  s.put("veska-claim", "vacio", format::encode(claim::Claim{}));
  s.put("veska-attestation", "uno", format::encode(attest::Attestation::create(a, claim)));
  s.put("veska-key-rotation", "uno", format::encode(lifecycle::KeyRotation::create(a, b, 300)));
  s.put("veska-revocation", "dos-firmas",
        format::encode(lifecycle::Revocation::create(a.public_key(), lifecycle::RevReason::Superseded, 300, 9, both)));
  // The sparse counterpart of the revocation above: stamp 0, no optional value and no signers.
  s.put("veska-revocation", "sin-firmas",
        format::encode(lifecycle::Revocation::create(b.public_key(), lifecycle::RevReason::Unspecified, 0,
                                                     std::nullopt, {})));
  std::array<std::uint8_t, 32> target{};
  target.fill(7);
  s.put("veska-retractacion", "uno", format::encode(lifecycle::Retractacion::create(a, target, 300)));

  const desafio::Desafio reto{.realm = "servicio", .nonce = "n0nce"};
  // The writer can decline to give a header, in which case no seed is written.
  if (auto header = reto.cabecera()) s.put("veska-desafio", "desafio", *header);
  if (auto respuesta = desafio::Respuesta::firmar(a, reto.realm, reto.nonce)) {
    // Challenge and response share one corpus because the header fuzzer hands every input to both
    // parsers.
    s.put("veska-desafio", "respuesta", respuesta->cabecera());
  }
  // Written by hand since the challenge writer drops double quotes; it also brings in upper-case
  // names and uneven spacing.
  s.put("veska-desafio", "mayusculas", std::string_view("VESKA  REALM = x ,NONCE=\"y\""));
  return 0;
}
