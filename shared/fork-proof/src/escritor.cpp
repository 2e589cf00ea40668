/*
 * Owns a signing key and the log it extends. A seed becomes a key pair, either hashed first or
 * used as it is; each append then links to the current head, signs the entry's digest and stores
 * the entry. Moving from a writer wipes the key left in it, and so does destruction.
 */
#include "fork_proof/escritor.hpp"

#include "blake3/blake3.hpp"
#include "sodium_start/sodium_start.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace fork_proof {

Escritor::Escritor(const std::uint8_t* private_seed, const Digest& raiz) : raiz_(raiz) {
  sodium_start::start_or_fail();
  crypto_sign_seed_keypair(log_.autor.data(), par_.data(), private_seed);
}

Escritor Escritor::desde_vozudaz(const Semilla& vozudaz) { return desde_vozudaz_con_raiz(vozudaz, Digest{}); }

Escritor Escritor::desde_vozudaz_con_raiz(const Semilla& vozudaz, const Digest& raiz) {
  Digest seed = blake3::hash(vozudaz);
  Escritor writer(seed.data(), raiz);
  // The key pair is already derived, so this temporary seed is erased rather than left in memory.
  sodium_memzero(seed.data(), seed.size());
  return writer;
}

std::optional<Escritor> Escritor::desde_vozudaz_estandar_con_raiz(const Semilla& vozudaz, const Digest& raiz) {
  if (std::all_of(vozudaz.begin(), vozudaz.end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  return Escritor(vozudaz.data(), raiz);
}

std::optional<Escritor> Escritor::reanudar_desde(const Semilla& vozudaz, LogFirmado log, const Digest& raiz) {
  Escritor writer = desde_vozudaz_con_raiz(vozudaz, raiz);
  // A log is taken over only if this seed's key wrote it and it verifies from raiz; otherwise new
  // entries would extend a chain that fails.
  if (log.autor != writer.log_.autor || !log.verificar_desde(raiz)) return std::nullopt;
  writer.log_ = std::move(log);
  return writer;
}

std::optional<Escritor> Escritor::reanudar(const Semilla& vozudaz, LogFirmado log) {
  return reanudar_desde(vozudaz, std::move(log), Digest{});
}

Escritor::Escritor(Escritor&& other) noexcept
    : log_(std::move(other.log_)), par_(other.par_), raiz_(other.raiz_) {
  // Moving an array copies its bytes, so the source key has to be erased explicitly.
  other.wipe();
}

Escritor& Escritor::operator=(Escritor&& other) noexcept {
  // Without this test a self-move would wipe the writer's own key.
  if (this != &other) {
    log_ = std::move(other.log_);
    par_ = other.par_;
    raiz_ = other.raiz_;
    other.wipe();
  }
  return *this;
}

Escritor::~Escritor() { wipe(); }

void Escritor::wipe() noexcept { sodium_memzero(par_.data(), par_.size()); }

void Escritor::anexar(std::vector<std::uint8_t> datos) {
  const std::uint64_t n = log_.entradas.size();
  const Digest prev = cabeza();
  // Hashed before datos is moved into the entry, while its bytes are still here.
  const Digest d = EntradaFirmada::resumen(n, prev, datos);
  EntradaFirmada entry{.indice = n, .anterior = prev, .datos = std::move(datos)};
  crypto_sign_detached(entry.firma.data(), nullptr, d.data(), d.size(), par_.data());
  log_.entradas.push_back(std::move(entry));
}

// The root serves as the previous digest until there is an entry, so entry 0 links to raiz_.
Digest Escritor::cabeza() const { return log_.entradas.empty() ? raiz_ : log_.entradas.back().hash(); }

Firma Escritor::firmar_mensaje(std::span<const std::uint8_t> mensaje) const {
  Firma out{};
  crypto_sign_detached(out.data(), nullptr, mensaje.data(), mensaje.size(), par_.data());
  return out;
}

}  // namespace fork_proof
