#include "brimtal_vozudaz_quorvel/guardado.hpp"

#include "brimtal_vozudaz_quorvel/archivo_score.hpp"

#include <atomic_file/atomic_file.hpp>
#include <brimtal_vozudaz_core/historial.hpp>
#include <thread_hints/thread_hints.hpp>

#include <cstdio>
#include <utility>

namespace brimtal_vozudaz_quorvel {

namespace {

class Score final : public GuardadoEnFondo::Destino {
 public:
  explicit Score(std::filesystem::path salida) : salida_(std::move(salida)) {}

  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t> bytes) override {
    auto escrito = escribir_score(salida_, bytes, reclamo_);
    if (!escrito) return {.ruta = salida_, .fallo = escrito.error().message()};
    if (escrito->aviso) {
      std::fprintf(stderr, "%s\n", escrito->aviso->c_str());
      std::fflush(stderr);
    }
    salida_ = std::move(escrito->ruta);
    reclamo_ = std::move(escrito->reclamo);
    return {.ruta = salida_, .fallo = std::nullopt};
  }

 private:
  std::filesystem::path salida_;
  std::optional<atomic_file::Held> reclamo_;
};

class HistorialEnDisco final : public GuardadoEnFondo::Destino {
 public:
  explicit HistorialEnDisco(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}

  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t> bytes) override {
    if (auto hecho = brimtal_vozudaz_core::Historial::escribir_en(ruta_, bytes); !hecho) {
      return {.ruta = ruta_, .fallo = hecho.error().message()};
    }
    return {.ruta = ruta_, .fallo = std::nullopt};
  }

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

GuardadoEnFondo::GuardadoEnFondo(std::unique_ptr<Destino> destino)
    : destino_(std::move(destino)), hilo_([this] { trabajar(); }) {}

GuardadoEnFondo::~GuardadoEnFondo() {
  {
    const std::lock_guard lock(mutex_);
    fin_ = true;
  }
  cambio_.notify_all();
  hilo_.join();
}

std::uint64_t GuardadoEnFondo::pedir(std::vector<std::uint8_t> bytes, std::size_t entradas) {
  std::uint64_t numero = 0;
  {
    const std::lock_guard lock(mutex_);
    numero = ++pedidos_;
    Pedido pedido{.numero = numero, .bytes = std::move(bytes), .entradas = entradas, .destino = nullptr, .tramo = tramos_};
    if (!pendientes_.empty() && !pendientes_.back().destino) {
      pendientes_.back() = std::move(pedido);
    } else {
      pendientes_.push_back(std::move(pedido));
    }
  }
  cambio_.notify_all();
  return numero;
}

void GuardadoEnFondo::pasar_a(std::unique_ptr<Destino> destino) {
  {
    const std::lock_guard lock(mutex_);
    ++tramos_;
    pendientes_.push_back(Pedido{.numero = 0, .bytes = {}, .entradas = 0, .destino = std::move(destino), .tramo = tramos_});
    hecho_.reset();
  }
  cambio_.notify_all();
}

std::uint64_t GuardadoEnFondo::siguiente() const {
  const std::lock_guard lock(mutex_);
  return pedidos_ + 1;
}

std::optional<GuardadoEnFondo::Hecho> GuardadoEnFondo::recoger() {
  const std::lock_guard lock(mutex_);
  return std::exchange(hecho_, std::nullopt);
}

std::optional<GuardadoEnFondo::Hecho> GuardadoEnFondo::esperar() {
  std::unique_lock lock(mutex_);
  cambio_.wait(lock, [this] { return pendientes_.empty() && !escribiendo_; });
  return std::exchange(hecho_, std::nullopt);
}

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
    lock.unlock();

    std::optional<Hecho> hecho;
    if (pedido.destino) {
      // The old destination goes here, after its last write and before the new one's first.
      destino_ = std::move(pedido.destino);
    } else {
      Escrito escrito = destino_->escribir(pedido.bytes);
      hecho = Hecho{.numero = pedido.numero,
                    .ruta = std::move(escrito.ruta),
                    .entradas = pedido.entradas,
                    .bytes = pedido.bytes.size(),
                    .fallo = std::move(escrito.fallo)};
    }

    lock.lock();
    if (hecho && pedido.tramo == tramos_) hecho_ = std::move(hecho);
    escribiendo_ = false;
    cambio_.notify_all();
  }
}

}  // namespace brimtal_vozudaz_quorvel
