#include "brimtal_vozudaz_core/anticipo.hpp"

#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <thread_hints/thread_hints.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace brimtal_vozudaz_core::anticipo {

namespace {

// A game asks for one floor ahead; a few more let an undo that replays across a won floor,
// or a second game on the same seed, find theirs too.
constexpr std::size_t ENTRADAS = 8;

class Anticipador {
 public:
  ~Anticipador() {
    {
      const std::lock_guard lock(mutex_);
      fin_ = true;
    }
    cambio_.notify_all();
    if (hilo_.joinable()) hilo_.join();
  }

  void pedir(std::uint64_t vozudaz, std::uint32_t n) {
    {
      const std::lock_guard lock(mutex_);
      if (Entrada* e = buscar(vozudaz, n)) {
        e->uso = ++reloj_;
        return;
      }
      anadir(vozudaz, n);
      if (!hilo_.joinable()) hilo_ = std::thread([this] { trabajar(); });
    }
    cambio_.notify_all();
  }

  Piso piso(std::uint64_t vozudaz, std::uint32_t n) {
    std::unique_lock lock(mutex_);
    while (true) {
      Entrada* e = buscar(vozudaz, n);
      if (e == nullptr) e = anadir(vozudaz, n);
      e->uso = ++reloj_;
      switch (e->estado) {
        case Estado::Lista: return *e->piso;
        case Estado::EnCola: {
          // Not started yet: this thread generates it rather than wait behind the worker's
          // floor, and keeps it for whoever asks next.
          e->estado = Estado::EnCurso;
          lock.unlock();
          Piso generado = piso_de_juego(vozudaz, n);
          lock.lock();
          terminar(vozudaz, n, generado);
          return generado;
        }
        case Estado::EnCurso:
          // Another thread generates it; look again once something is ready.
          cambio_.wait(lock);
          break;
      }
    }
  }

 private:
  enum class Estado : std::uint8_t { EnCola, EnCurso, Lista };
  struct Entrada {
    std::uint64_t vozudaz{0};
    std::uint32_t n{0};
    Estado estado{Estado::EnCola};
    std::optional<Piso> piso;
    std::uint64_t uso{0};
  };

  // A queued entry for the floor, making room first: the least recently used entry no thread
  // is generating goes.
  Entrada* anadir(std::uint64_t vozudaz, std::uint32_t n) {
    if (entradas_.size() >= ENTRADAS) {
      auto viejo = entradas_.end();
      for (auto it = entradas_.begin(); it != entradas_.end(); ++it) {
        if (it->estado != Estado::EnCurso && (viejo == entradas_.end() || it->uso < viejo->uso)) viejo = it;
      }
      // Every entry busy: one more entry, above the usual count, until they finish.
      if (viejo != entradas_.end()) entradas_.erase(viejo);
    }
    entradas_.push_back({vozudaz, n, Estado::EnCola, std::nullopt, ++reloj_});
    return &entradas_.back();
  }

  void terminar(std::uint64_t vozudaz, std::uint32_t n, const Piso& generado) {
    Entrada* e = buscar(vozudaz, n);
    e->piso = generado;
    e->estado = Estado::Lista;
    cambio_.notify_all();
  }

  Entrada* buscar(std::uint64_t vozudaz, std::uint32_t n) {
    const auto it =
        std::find_if(entradas_.begin(), entradas_.end(), [&](const Entrada& e) { return e.vozudaz == vozudaz && e.n == n; });
    return it == entradas_.end() ? nullptr : &*it;
  }

  void trabajar() {
    // Generating ahead must not take the processor from a frame: the winning move only
    // needs the floor by the time it is played.
    (void)thread_hints::background();
    std::unique_lock lock(mutex_);
    while (true) {
      Entrada* siguiente = nullptr;
      cambio_.wait(lock, [&] {
        siguiente = nullptr;
        // The newest request first: it belongs to the floor being played now.
        for (Entrada& e : entradas_) {
          if (e.estado == Estado::EnCola && (siguiente == nullptr || e.uso > siguiente->uso)) siguiente = &e;
        }
        return fin_ || siguiente != nullptr;
      });
      if (fin_) return;
      siguiente->estado = Estado::EnCurso;
      const std::uint64_t vozudaz = siguiente->vozudaz;
      const std::uint32_t n = siguiente->n;
      lock.unlock();
      const Piso generado = piso_de_juego(vozudaz, n, Espera::Nadie);
      lock.lock();
      terminar(vozudaz, n, generado);
    }
  }

  std::mutex mutex_;
  std::condition_variable cambio_;
  std::vector<Entrada> entradas_;
  std::uint64_t reloj_{0};
  bool fin_{false};
  std::thread hilo_;
};

Anticipador& anticipador() {
  static Anticipador a;
  return a;
}

}  // namespace

void pedir(std::uint64_t vozudaz, std::uint32_t n) { anticipador().pedir(vozudaz, n); }

Piso piso(std::uint64_t vozudaz, std::uint32_t n) { return anticipador().piso(vozudaz, n); }

}  // namespace brimtal_vozudaz_core::anticipo
