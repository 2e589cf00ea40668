/*
 * Computes entry digests and checks a log as a chain: each entry must sit at its own index, name
 * the digest of the one before it and carry the author's signature over its own digest. The log
 * checks all run through verificar_resto.
 */
#include "fork_proof/entrada.hpp"

#include "blake3/blake3.hpp"
#include "ed25519.hpp"
#include <format/fixed_width.hpp>

#include <ostream>

namespace fork_proof {

// The index and previous digest have fixed lengths and come first, so no payload can shift their
// boundary. Index 300 is hashed as 2C 01 and six zero bytes.
Digest EntradaFirmada::resumen(std::uint64_t indice, const Digest& anterior, std::span<const std::uint8_t> datos) {
  std::array<std::uint8_t, 8> index{};
  format::fixed::put_le(index.data(), indice, 8);
  blake3::Hasher hasher;
  hasher.update(index);
  hasher.update(anterior);
  hasher.update(datos);
  return hasher.finalize();
}

Digest EntradaFirmada::hash() const { return resumen(indice, anterior, datos); }

bool EntradaFirmada::verificar_firma(const ClavePublica& autor) const {
  const Digest d = hash();
  return ed25519::verificar(autor, firma, d);
}

std::string_view to_string(ErrorVerificacion error) {
  switch (error) {
    case ErrorVerificacion::IndiceInesperado: return "indice de entrada inesperado";
    case ErrorVerificacion::CadenaRota: return "cadena de resumenes rota";
    case ErrorVerificacion::FirmaInvalida: return "firma invalida";
  }
  return "error de verificacion desconocido";
}

std::ostream& operator<<(std::ostream& out, ErrorVerificacion error) { return out << to_string(error); }

tl::expected<void, ErrorVerificacion> LogFirmado::verificar_desde(const Digest& raiz) const {
  return verificar_resto(0, raiz);
}

// Entries before desde are not looked at: the caller vouches for them and passes the digest of the
// last one. If desde is at or past the end, the result is success.
tl::expected<void, ErrorVerificacion> LogFirmado::verificar_resto(std::size_t desde, const Digest& anterior) const {
  Digest expected = anterior;
  for (std::size_t i = desde; i < entradas.size(); ++i) {
    const EntradaFirmada& e = entradas[i];
    if (e.indice != i) return tl::unexpected(ErrorVerificacion::IndiceInesperado);
    if (e.anterior != expected) return tl::unexpected(ErrorVerificacion::CadenaRota);
    const Digest d = e.hash();
    if (!ed25519::verificar(autor, e.firma, d)) return tl::unexpected(ErrorVerificacion::FirmaInvalida);
    expected = d;
  }
  return {};
}

tl::expected<void, ErrorVerificacion> LogFirmado::verificar() const { return verificar_desde(Digest{}); }

// An empty log gives the zero digest, where Escritor::cabeza gives the writer's root.
Digest LogFirmado::cabeza() const { return entradas.empty() ? Digest{} : entradas.back().hash(); }

}  // namespace fork_proof
