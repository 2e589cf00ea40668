// The writer of a signed log: owns the log, its Ed25519 key and the root entry 0 chains to.
//
// The private key never leaves the writer and is overwritten with zeros when the writer is
// destroyed or moved from. Writers can be moved but not copied. Not thread-safe; one holder.
#pragma once

#include "fork_proof/entrada.hpp"
#include "fork_proof/tipos.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fork_proof {

class Escritor {
 public:
  // Key from the BLAKE3 of `vozudaz`, root of 32 zero bytes.
  [[nodiscard]] static Escritor desde_vozudaz(const Semilla& vozudaz);
  // Key from the BLAKE3 of `vozudaz`, the given root.
  [[nodiscard]] static Escritor desde_vozudaz_con_raiz(const Semilla& vozudaz, const Digest& raiz);
  // `vozudaz` itself as the private seed; none for an all-zero seed.
  [[nodiscard]] static std::optional<Escritor> desde_vozudaz_estandar_con_raiz(const Semilla& vozudaz,
                                                                               const Digest& raiz);
  // Takes over `log` when it was written by the key of `desde_vozudaz` and verifies from `raiz`.
  [[nodiscard]] static std::optional<Escritor> reanudar_desde(const Semilla& vozudaz, LogFirmado log,
                                                              const Digest& raiz);
  [[nodiscard]] static std::optional<Escritor> reanudar(const Semilla& vozudaz, LogFirmado log);

  Escritor(Escritor&& other) noexcept;
  Escritor& operator=(Escritor&& other) noexcept;
  Escritor(const Escritor&) = delete;
  Escritor& operator=(const Escritor&) = delete;
  ~Escritor();

  // Signs and appends the next entry, chained to the current head.
  void anexar(std::vector<std::uint8_t> datos);
  // The root while the log is empty, else the digest of the last entry.
  [[nodiscard]] Digest cabeza() const;
  // Deterministic Ed25519 signature of any message with the writer's key.
  [[nodiscard]] Firma firmar_mensaje(std::span<const std::uint8_t> mensaje) const;

  [[nodiscard]] const LogFirmado& log() const { return log_; }
  [[nodiscard]] const Digest& raiz() const { return raiz_; }

 private:
  // Ed25519 secret key: the 32-byte private seed followed by the public key.
  using ClaveSecreta = std::array<std::uint8_t, 64>;

  Escritor(const std::uint8_t* private_seed, const Digest& raiz);
  void wipe() noexcept;

  LogFirmado log_;
  ClaveSecreta par_{};
  Digest raiz_{};
};

}  // namespace fork_proof
