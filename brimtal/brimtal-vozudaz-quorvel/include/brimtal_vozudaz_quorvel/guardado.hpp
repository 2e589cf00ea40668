// A file written off the frame: the score file after every move, the history file after a
// start, a restart or a new floor won. The caller hands the newest content to a writer thread
// and goes on at once; the disk's syncs no longer sit inside the move's update.
//
// Writes are coalesced. A whole content (the score file) still waiting behind a running write is
// replaced by a newer one, since only the newest content needs to reach the file; a batch of
// changes (the history's) is joined to the batches still waiting, since every change must be
// made. A write that has started always finishes whole (its destination replaces the file
// atomically), and the destructor writes whatever is still asked before it returns, so no
// content asked for is left unwritten.
//
// A content whose write failed stays pending until a write succeeds: a whole content until a
// newer one is written, a batch joined in front of the next one. Another destination's failed
// content is tried again before each later write, and while it still fails it is named by
// `sin_escribir`, so that a file left behind is never taken for written. At the end of the run
// `reintentar` tries every failed content once more, whether or not anything newer is asked.
//
// A destination that finds its file held by another copy of the game may wait for it, within
// the writer's `Plazo`: `apurar` brings that near, also for a write already waiting, so that
// the end of the run waits only so long.
//
// The destination is the writer thread's alone: it is called there, one write at a time, so
// what it keeps from one write to the next (the score file's path and hold) needs no lock. The
// outcome of the newest finished write waits to be collected.
//
// A writer can be handed to another destination (another world's score file) without waiting:
// what was asked for the old one is still written there first, then the old destination is
// released on the writer thread (its hold with it), and only then does the new one see a write.
// Writes never overtake one another, across destinations too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brimtal_vozudaz_quorvel {

class GuardadoEnFondo {
 public:
  // What writing one content did.
  struct Escrito {
    std::filesystem::path ruta;        // where the content went, or the path tried
    std::optional<std::string> fallo;  // the system's error text of a failed write
    std::optional<std::string> aviso;  // what the status line must show once, whatever the outcome
  };

  // The latest moment a write may still wait for another copy of the game that holds its file;
  // it only ever comes nearer. Read on the writer thread while the owner's thread brings it near.
  class Plazo {
   public:
    [[nodiscard]] std::chrono::steady_clock::time_point hasta() const;
    void acortar(std::chrono::steady_clock::time_point hasta);

   private:
    std::atomic<std::chrono::steady_clock::rep> hasta_{std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  };

  // How a content reaches its file.
  class Destino {
   public:
    virtual ~Destino() = default;
    // Writes `bytes`; a wait for another writer of the file ends by `plazo.hasta()` at the latest.
    [[nodiscard]] virtual Escrito escribir(std::span<const std::uint8_t> bytes, const Plazo& plazo) = 0;
    // Where the next write goes, as far as it is known before the write.
    [[nodiscard]] virtual std::filesystem::path ruta() const = 0;
  };

  // What one finished write did.
  struct Hecho {
    std::uint64_t numero{0};       // the request it answers (see `pedir`)
    std::filesystem::path ruta;    // where the content goes now: where it went, or the path tried
    std::size_t entradas{0};       // entries of the content written, as the request counted them
    std::size_t bytes{0};          // its size
    std::optional<std::string> fallo;  // the system's error text of a failed write
    // The destination's word for the status line (see `Escrito`); a later write's outcome that
    // replaces this one before it is collected keeps it.
    std::optional<std::string> aviso;
  };

  // What one request carries.
  enum class Contenido : std::uint8_t {
    Entero,   // the file's whole new content
    Cambios,  // a batch of changes to make on the file, after those asked before
  };

  explicit GuardadoEnFondo(std::unique_ptr<Destino> destino, Contenido contenido = Contenido::Entero);
  ~GuardadoEnFondo();
  GuardadoEnFondo(const GuardadoEnFondo&) = delete;
  GuardadoEnFondo& operator=(const GuardadoEnFondo&) = delete;

  // Asks for `bytes`, a content of `entradas` entries, to become the file's content; returns the
  // request's number, 1 for the first and one more for each later one.
  std::uint64_t pedir(std::vector<std::uint8_t> bytes, std::size_t entradas);
  // Sends every later request to `destino`; requests asked before still go to the old
  // destination, ahead of them. Returns at once. Outcomes of the old destination's writes are no
  // longer collected: they described a file the caller has left.
  void pasar_a(std::unique_ptr<Destino> destino);
  // Asks for the contents whose last write failed (the current destination's and the earlier
  // ones') to be tried once more, after what is asked already; returns at once.
  void reintentar();
  // From now on no write waits longer than `espera` for another writer of its file, the one
  // running included.
  void apurar(std::chrono::steady_clock::duration espera);
  // The number the next request will get.
  [[nodiscard]] std::uint64_t siguiente() const;
  // The newest finished write not collected yet; none when no write finished since.
  [[nodiscard]] std::optional<Hecho> recoger();
  // Waits until every request has been written (or has failed), or until `hasta` has passed,
  // then collects as `recoger`. A write that never returns (a stuck disk) holds no one past it.
  [[nodiscard]] std::optional<Hecho> esperar(
      std::chrono::steady_clock::time_point hasta = std::chrono::steady_clock::time_point::max());
  // The contents asked and not written yet, with the path each goes to as far as it is known and
  // `SIN_TERMINAR` as why: the one being written and those waiting behind it. Empty once every
  // request has been written or has failed (a failed one is `fallido` or `sin_escribir`).
  [[nodiscard]] std::vector<Escrito> sin_terminar() const;
  // The earlier destinations (left by `pasar_a`) whose newest content could not be written yet,
  // with the path tried and why it failed, oldest first.
  [[nodiscard]] std::vector<Escrito> sin_escribir() const;
  // The current destination's content whose last write failed, with the path tried and why; none
  // when its last write succeeded or nothing failed.
  [[nodiscard]] std::optional<Escrito> fallido() const;

 private:
  // One step of the writer's queue: a content to write, the switch to another destination
  // (with `destino`), or another try of what failed (`reintento`).
  struct Pedido {
    std::uint64_t numero{0};
    std::vector<std::uint8_t> bytes;
    std::size_t entradas{0};
    std::unique_ptr<Destino> destino;
    std::uint64_t tramo{0};  // how many switches were asked before it
    bool reintento{false};
  };

  // A destination left behind with its newest content unwritten.
  struct Atrasado {
    std::unique_ptr<Destino> destino;
    std::vector<std::uint8_t> bytes;
    Escrito escrito;  // its last try
  };

  void trabajar();
  // Writes `pedido`'s content, after the failed content still pending for the destination.
  [[nodiscard]] Hecho escribir(Pedido& pedido);
  // Tries the earlier destinations' pending contents again; those written are let go.
  void reintentar_atrasados();

  mutable std::mutex mutex_;
  std::condition_variable cambio_;
  // Asked, not started, in order: at most one content per destination, since the newest
  // replaces a waiting one for the same destination.
  std::deque<Pedido> pendientes_;
  std::uint64_t tramos_{0};          // switches asked
  bool escribiendo_{false};          // a write runs outside the lock
  std::filesystem::path en_curso_;   // where the running write goes (under the lock)
  bool fin_{false};
  std::uint64_t pedidos_{0};
  std::optional<Hecho> hecho_;
  const Contenido contenido_;
  std::unique_ptr<Destino> destino_;  // touched only by the writer thread once it runs
  // The current destination's content whose write failed (its request's number and entries
  // with it), written or replaced by the next write; the writer thread's alone.
  std::optional<Pedido> fallido_;
  std::optional<Escrito> fallo_;      // its last try
  std::vector<Atrasado> atrasados_;   // the writer thread's alone
  std::vector<Escrito> sin_escribir_;  // the last tries of `atrasados_`, under the lock
  std::optional<Escrito> fallido_visto_;  // `fallo_`, under the lock
  Plazo plazo_;
  std::thread hilo_;
};

// Why a content that `sin_terminar` gives is not written.
inline constexpr std::string_view SIN_TERMINAR = "la escritura no termino a tiempo";

// The match's signed score file, asked for at `salida`: from its first write on the destination
// owns the file, the path it goes to (which the first write may move to a numbered name, saying
// why on standard error) and the hold on it (see archivo_score.hpp). A write that meets another
// copy of the game in the middle of a write of the file it owns waits for it as the history's
// does (below).
[[nodiscard]] std::unique_ptr<GuardadoEnFondo::Destino> destino_de_score(std::filesystem::path salida);

// The history file at `ruta`, its folder created owner-only. Its contents are batches of changes
// (`Cambio::codificar`, with `Contenido::Cambios`), made on what the file holds at each write
// (`Historial::anotar_en`); a write that meets another copy of the game writing the file is
// tried again for a few seconds (never past the writer's `Plazo`) before it counts as failed. A
// write that had to move aside a file holding no history of ours says so on standard error, and
// in its outcome's `aviso`.
[[nodiscard]] std::unique_ptr<GuardadoEnFondo::Destino> destino_de_historial(std::filesystem::path ruta);

// What is said when the file under the history's name `ruta`, which held no history of ours,
// was moved to `apartado`: the line for standard error, and the status line.
[[nodiscard]] std::string linea_historial_apartado(const std::filesystem::path& ruta,
                                                   const std::filesystem::path& apartado);
[[nodiscard]] std::string estado_historial_apartado(const std::filesystem::path& apartado);

}  // namespace brimtal_vozudaz_quorvel
