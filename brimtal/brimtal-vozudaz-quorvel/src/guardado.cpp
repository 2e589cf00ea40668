/*
 * Writes files from a background thread, one per GuardadoEnFondo, so that callers do not wait for
 * the disk. Requests go into a queue under the mutex; trabajar takes them in order, writes each
 * through the current destination with the mutex released, and leaves the outcome for recoger or
 * esperar to take. Changes of destination and retries travel in the same queue, so they keep their
 * place among the writes. Content that failed to reach its file is kept by the writer thread and
 * tried again with later requests.
 */
#include "brimtal_vozudaz_quorvel/guardado.hpp"

#include "brimtal_vozudaz_quorvel/archivo_score.hpp"

#include <atomic_file/atomic_file.hpp>
#include <brimtal_vozudaz_core/historial.hpp>
#include <std_streams/std_streams.hpp>
#include <thread_hints/thread_hints.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

namespace brimtal_vozudaz_quorvel {

namespace {

// How long a write waits for another copy of the game that holds its file at most.
constexpr std::chrono::seconds ESPERA_AL_OTRO{5};

// Makes `intento` again while its outcome says that another copy of the game is in the middle of
// a write of the file (`otro_escribe`): that copy holds it only for a moment, so the write waits
// for it rather than fail, but not for ever (a stopped copy keeps its hold), nor past the
// writer's deadline, where it is made a last time. Returns the last outcome.
template <typename Intento, typename OtroEscribe>
auto esperando_al_otro(const GuardadoEnFondo::Plazo& plazo, Intento intento, OtroEscribe otro_escribe) {
  using Reloj = std::chrono::steady_clock;
  const auto limite = Reloj::now() + ESPERA_AL_OTRO;
  auto pausa = std::chrono::milliseconds(1);
  while (true) {
    auto hecho = intento();
    // The deadline is read again on each turn because apurar can shorten it from another thread
    // while this loop runs.
    const auto hasta = std::min(limite, plazo.hasta());
    const auto ahora = Reloj::now();
    // The test follows the attempt, so one attempt is made even when the deadline has already
    // passed.
    if (!otro_escribe(hecho) || ahora >= hasta) return hecho;
    // Pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, each cut to the time left so that the last
    // attempt falls at the limit and not a full pause after it.
    std::this_thread::sleep_for(std::min<Reloj::duration>(pausa, hasta - ahora));
    pausa = std::min(pausa * 2, std::chrono::milliseconds(50));
  }
}

class Score final : public GuardadoEnFondo::Destino {
 public:
  explicit Score(std::filesystem::path salida) : salida_(std::move(salida)) {}

  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t> bytes, const GuardadoEnFondo::Plazo& plazo) override {
    auto escrito = esperando_al_otro(
        plazo, [&] { return escribir_score(salida_, bytes, reclamo_); },
        [](const auto& hecho) { return !hecho && hecho.error() == std::errc::resource_unavailable_try_again; });
    if (!escrito) return {.ruta = salida_, .fallo = escrito.error().message(), .aviso = std::nullopt};
    if (escrito->aviso) (void)std_streams::standard_error().line(*escrito->aviso);
    // The path and the claim that come back replace the ones held, so the next write starts from
    // where this one landed. A failure returns earlier and leaves both as they were.
    salida_ = std::move(escrito->ruta);
    reclamo_ = std::move(escrito->reclamo);
    return {.ruta = salida_, .fallo = std::nullopt, .aviso = std::nullopt};
  }
  std::filesystem::path ruta() const override { return salida_; }

 private:
  std::filesystem::path salida_;
  std::optional<atomic_file::Held> reclamo_;
};

class HistorialEnDisco final : public GuardadoEnFondo::Destino {
 public:
  explicit HistorialEnDisco(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}

  // The bytes can be several encoded batches end to end, since pedir and GuardadoEnFondo::escribir
  // join them, so decodificar has to accept that form. Bytes that do not decode fail before the
  // history is touched.
  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t> bytes, const GuardadoEnFondo::Plazo& plazo) override {
    const auto cambios = brimtal_vozudaz_core::Cambio::decodificar(bytes);
    if (!cambios) {
      return {.ruta = ruta_, .fallo = std::make_error_code(std::errc::invalid_argument).message(), .aviso = std::nullopt};
    }
    // Lives outside the attempts: one attempt may set the old file aside and still have to be
    // repeated, and its notice must reach the caller whatever the last attempt says, failure
    // included.
    std::optional<std::string> aviso;
    const auto hecho = esperando_al_otro(
        plazo,
        [&] {
          auto intento = brimtal_vozudaz_core::Historial::anotar_en(ruta_, *cambios);
          if (intento.apartado) {
            (void)std_streams::standard_error().line(linea_historial_apartado(ruta_, *intento.apartado));
            aviso = estado_historial_apartado(*intento.apartado);
          }
          return intento;
        },
        [](const auto& intento) {
          return !intento.escrito && intento.escrito.error() == std::errc::resource_unavailable_try_again;
        });
    if (hecho.escrito) return {.ruta = ruta_, .fallo = std::nullopt, .aviso = std::move(aviso)};
    return {.ruta = ruta_, .fallo = hecho.escrito.error().message(), .aviso = std::move(aviso)};
  }
  std::filesystem::path ruta() const override { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

}  // namespace

std::unique_ptr<GuardadoEnFondo::Destino> destino_de_score(std::filesystem::path salida) {
  return std::make_unique<Score>(std::move(salida));
}

std::unique_ptr<GuardadoEnFondo::Destino> destino_de_historial(std::filesystem::path ruta) {
  return std::make_unique<HistorialEnDisco>(std::move(ruta));
}

std::string linea_historial_apartado(const std::filesystem::path& ruta, const std::filesystem::path& apartado) {
  return "brimtal: el historial " + ruta.string() + " no se pudo leer; quedo guardado como " + apartado.string() +
         " y empieza uno nuevo";
}

std::string estado_historial_apartado(const std::filesystem::path& apartado) {
  return "historial ilegible guardado como " + apartado.string();
}

std::chrono::steady_clock::time_point GuardadoEnFondo::Plazo::hasta() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(hasta_.load()));
}

// Moves the deadline only earlier. A failed exchange reloads `visto`, so with 100 stored and two
// threads bringing 80 and 60, if 60 lands first the other call sees 60 and stops.
void GuardadoEnFondo::Plazo::acortar(std::chrono::steady_clock::time_point hasta) {
  const auto nuevo = hasta.time_since_epoch().count();
  auto visto = hasta_.load();
  while (nuevo < visto && !hasta_.compare_exchange_weak(visto, nuevo)) {
  }
}

// The thread starts running trabajar inside this list, so the members it uses must be declared
// before `hilo_` in the class.
GuardadoEnFondo::GuardadoEnFondo(std::unique_ptr<Destino> destino, Contenido contenido)
    : contenido_(contenido), destino_(std::move(destino)), hilo_([this] { trabajar(); }) {}

// Blocks until the queue is drained, since trabajar returns only when it is empty. `fin_` is set
// under the mutex so that the thread cannot miss it between its test and its sleep.
GuardadoEnFondo::~GuardadoEnFondo() {
  {
    const std::lock_guard lock(mutex_);
    fin_ = true;
  }
  cambio_.notify_all();
  hilo_.join();
}

// Returns the number of this request. A write still waiting at the back is merged with it: if 2
// and 3 arrive while 1 is being written, one write numbered 3 follows, with the bytes of 3 for
// whole contents or those of 2 then 3 for changes.
std::uint64_t GuardadoEnFondo::pedir(std::vector<std::uint8_t> bytes, std::size_t entradas) {
  std::uint64_t numero = 0;
  {
    const std::lock_guard lock(mutex_);
    numero = ++pedidos_;
    // Only the back of the queue may absorb new bytes. A change of destination or a retry there
    // stops the merge, otherwise bytes could end up in the old file or out of order.
    if (!pendientes_.empty() && !pendientes_.back().destino && !pendientes_.back().reintento) {
      Pedido& espera = pendientes_.back();
      espera.numero = numero;
      if (contenido_ == Contenido::Entero) {
        espera.bytes = std::move(bytes);
        espera.entradas = entradas;
      } else {
        espera.bytes.insert(espera.bytes.end(), bytes.begin(), bytes.end());
        espera.entradas += entradas;
      }
    } else {
      pendientes_.push_back(
          Pedido{.numero = numero, .bytes = std::move(bytes), .entradas = entradas, .destino = nullptr, .tramo = tramos_});
    }
  }
  cambio_.notify_all();
  return numero;
}

// Writes queued before this call still go to the old destination, but their outcome is no longer
// reported: the one at hand is dropped here, and trabajar discards later ones because their
// `tramo` is now behind.
void GuardadoEnFondo::pasar_a(std::unique_ptr<Destino> destino) {
  {
    const std::lock_guard lock(mutex_);
    ++tramos_;
    pendientes_.push_back(Pedido{.numero = 0, .bytes = {}, .entradas = 0, .destino = std::move(destino), .tramo = tramos_});
    hecho_.reset();
  }
  cambio_.notify_all();
}

void GuardadoEnFondo::reintentar() {
  {
    const std::lock_guard lock(mutex_);
    pendientes_.push_back(Pedido{.numero = 0, .bytes = {}, .entradas = 0, .destino = nullptr, .tramo = tramos_, .reintento = true});
  }
  cambio_.notify_all();
}

// Takes no lock and queues nothing, so it also reaches a write already waiting for another copy.
// The shorter deadline stays in force for later writes.
void GuardadoEnFondo::apurar(std::chrono::steady_clock::duration espera) {
  plazo_.acortar(std::chrono::steady_clock::now() + espera);
}

std::uint64_t GuardadoEnFondo::siguiente() const {
  const std::lock_guard lock(mutex_);
  return pedidos_ + 1;
}

// Hands out an outcome once and leaves nothing behind. It does not wait for a write in progress,
// as the mutex is free during the write.
std::optional<GuardadoEnFondo::Hecho> GuardadoEnFondo::recoger() {
  const std::lock_guard lock(mutex_);
  return std::exchange(hecho_, std::nullopt);
}

std::optional<GuardadoEnFondo::Hecho> GuardadoEnFondo::esperar(std::chrono::steady_clock::time_point hasta) {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: trabajar removes a request before writing it, and only
  // `escribiendo_` tells that it is still under way.
  const auto listo = [this] { return pendientes_.empty() && !escribiendo_; };
  // The largest time point stands for no limit. At any other limit the wait may end with work
  // left, and what has finished so far, or nothing, is returned.
  if (hasta == std::chrono::steady_clock::time_point::max()) {
    cambio_.wait(lock, listo);
  } else {
    (void)cambio_.wait_until(lock, hasta, listo);
  }
  return std::exchange(hecho_, std::nullopt);
}

// Replays the queue to find which file each unfinished write is for, as a queued destination
// changes the path of the writes behind it. While A is written with a write, a change to B and
// another write queued, the result is A, B; neighbouring repeats count once.
std::vector<GuardadoEnFondo::Escrito> GuardadoEnFondo::sin_terminar() const {
  const std::lock_guard lock(mutex_);
  std::vector<Escrito> out;
  const auto agregar = [&](const std::filesystem::path& ruta) {
    if (!out.empty() && out.back().ruta == ruta) return;
    out.push_back(Escrito{.ruta = ruta, .fallo = std::string(SIN_TERMINAR), .aviso = std::nullopt});
  };
  std::filesystem::path ruta = en_curso_;
  if (escribiendo_) agregar(ruta);
  for (const Pedido& p : pendientes_) {
    // A destination not yet reached is the queue's, untouched by the writer thread.
    if (p.destino) {
      ruta = p.destino->ruta();
    } else if (!p.reintento) {
      agregar(ruta);
    }
  }
  return out;
}

std::vector<GuardadoEnFondo::Escrito> GuardadoEnFondo::sin_escribir() const {
  const std::lock_guard lock(mutex_);
  return sin_escribir_;
}

std::optional<GuardadoEnFondo::Escrito> GuardadoEnFondo::fallido() const {
  const std::lock_guard lock(mutex_);
  return fallido_visto_;
}

// Runs on the writer thread without the mutex. Destinations that now succeed are dropped; the
// others keep their bytes and their newest failure.
void GuardadoEnFondo::reintentar_atrasados() {
  std::erase_if(atrasados_, [this](Atrasado& a) {
    a.escrito = a.destino->escribir(a.bytes, plazo_);
    return !a.escrito.fallo;
  });
}

GuardadoEnFondo::Hecho GuardadoEnFondo::escribir(Pedido& pedido) {
  // A whole content stands for the failed one; a batch of changes goes after the failed batch.
  std::vector<std::uint8_t> bytes = std::move(pedido.bytes);
  // If batch 1 failed, batch 2 is written as 1 then 2; should that fail too, the joined bytes are
  // kept and batch 3 goes after them, so no change is lost or reordered.
  if (contenido_ == Contenido::Cambios && fallido_) {
    fallido_->bytes.insert(fallido_->bytes.end(), bytes.begin(), bytes.end());
    bytes = std::move(fallido_->bytes);
  }
  fallido_.reset();
  fallo_.reset();
  Escrito escrito = destino_->escribir(bytes, plazo_);
  // Built before `bytes` and `escrito` are moved away below, since it needs the size and the
  // failure.
  Hecho hecho{.numero = pedido.numero,
              .ruta = escrito.ruta,
              .entradas = pedido.entradas,
              .bytes = bytes.size(),
              .fallo = escrito.fallo,
              .aviso = escrito.aviso};
  if (escrito.fallo) {
    fallido_ = Pedido{.numero = pedido.numero, .bytes = std::move(bytes), .entradas = pedido.entradas, .destino = nullptr, .tramo = 0, .reintento = false};
    fallo_ = std::move(escrito);
  }
  return hecho;
}

// Holds the mutex except while writing. `destino_`, `fallido_`, `fallo_` and `atrasados_` are used
// by this thread alone once it runs, hence without the lock; other threads read the copies
// published at the end of each turn.
void GuardadoEnFondo::trabajar() {
  // The writes are off the frames: they must not take the processor from one either.
  (void)thread_hints::background();
  std::unique_lock lock(mutex_);
  while (true) {
    // Whatever is still asked is written before the thread stops.
    cambio_.wait(lock, [this] { return !pendientes_.empty() || fin_; });
    if (pendientes_.empty()) return;
    Pedido pedido = std::move(pendientes_.front());
    pendientes_.pop_front();
    escribiendo_ = true;
    // Copied under the mutex for sin_terminar, which may not look at `destino_` itself.
    en_curso_ = pedido.destino ? pedido.destino->ruta() : destino_->ruta();
    lock.unlock();

    std::optional<Hecho> hecho;
    if (pedido.destino) {
      // The old destination goes here, after its last write and before the new one's first;
      // with its newest content unwritten it stays, to be tried again with later writes.
      if (fallido_) {
        atrasados_.push_back(Atrasado{.destino = std::move(destino_), .bytes = std::move(fallido_->bytes), .escrito = *fallo_});
        fallido_.reset();
        fallo_.reset();
      }
      destino_ = std::move(pedido.destino);
    } else if (pedido.reintento) {
      reintentar_atrasados();
      if (fallido_) {
        Pedido otra_vez = std::move(*fallido_);
        // Emptied first, so that escribir finds no failed batch to join to the one it is given.
        fallido_.reset();
        hecho = escribir(otra_vez);
      }
    } else {
      reintentar_atrasados();
      hecho = escribir(pedido);
    }
    std::vector<Escrito> atrasados;
    for (const Atrasado& a : atrasados_) atrasados.push_back(a.escrito);

    lock.lock();
    if (hecho) en_curso_ = hecho->ruta;
    if (hecho && pedido.tramo == tramos_) {
      // Only one outcome is kept, so a newer one replaces one nobody has taken; an unread notice
      // moves over to it rather than vanish.
      if (hecho_ && hecho_->aviso && !hecho->aviso) hecho->aviso = std::move(hecho_->aviso);
      hecho_ = std::move(hecho);
    }
    sin_escribir_ = std::move(atrasados);
    fallido_visto_ = fallo_;
    escribiendo_ = false;
    cambio_.notify_all();
  }
}

}  // namespace brimtal_vozudaz_quorvel
