// The score file written off the frame. A move hands the newest record to a writer thread and
// goes on at once; the disk's two syncs per save no longer sit inside the move's update.
//
// Writes are coalesced: a record still waiting behind a running write is replaced by a newer
// one, since only the newest content needs to reach the file. A write that has started always
// finishes whole (`escribir_score`'s atomic replace), and the destructor writes whatever is
// still asked before it returns, so no record asked for is left unwritten.
//
// The writer owns the match's file from its first write on: the path it goes to (which the first
// write may move to a numbered name) and the hold on it. The outcome of the newest finished
// write waits to be collected.
#pragma once

#include <atomic_file/atomic_file.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brimtal_vozudaz_quorvel {

class GuardadoEnFondo {
 public:
  // What one finished write did.
  struct Hecho {
    std::uint64_t numero{0};       // the request it answers (see `pedir`)
    std::filesystem::path ruta;    // where the record goes now: where it went, or the path tried
    std::size_t entradas{0};       // signed entries of the record written
    std::size_t bytes{0};          // its size
    std::optional<std::string> fallo;  // the system's error text of a failed write
  };

  explicit GuardadoEnFondo(std::filesystem::path salida);
  ~GuardadoEnFondo();
  GuardadoEnFondo(const GuardadoEnFondo&) = delete;
  GuardadoEnFondo& operator=(const GuardadoEnFondo&) = delete;

  // Asks for `bytes`, a record of `entradas` entries, to become the file's content; returns the
  // request's number, 1 for the first and one more for each later one.
  std::uint64_t pedir(std::vector<std::uint8_t> bytes, std::size_t entradas);
  // The number the next request will get.
  [[nodiscard]] std::uint64_t siguiente() const;
  // The newest finished write not collected yet; none when no write finished since.
  [[nodiscard]] std::optional<Hecho> recoger();
  // Waits until every request has been written (or has failed), then collects as `recoger`.
  [[nodiscard]] std::optional<Hecho> esperar();

 private:
  struct Pedido {
    std::uint64_t numero{0};
    std::vector<std::uint8_t> bytes;
    std::size_t entradas{0};
  };

  void trabajar();

  mutable std::mutex mutex_;
  std::condition_variable cambio_;
  std::optional<Pedido> pendiente_;  // asked, not started
  bool escribiendo_{false};          // a write runs outside the lock
  bool fin_{false};
  std::uint64_t pedidos_{0};
  std::optional<Hecho> hecho_;
  // Touched only by the writer thread once it runs.
  std::filesystem::path salida_;
  std::optional<atomic_file::Held> reclamo_;
  std::thread hilo_;
};

}  // namespace brimtal_vozudaz_quorvel
