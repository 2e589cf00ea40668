#include "brimtal_vozudaz_quorvel/guardado.hpp"

#include "brimtal_vozudaz_quorvel/archivo_score.hpp"

#include <cstdio>
#include <utility>

namespace brimtal_vozudaz_quorvel {

GuardadoEnFondo::GuardadoEnFondo(std::filesystem::path salida)
    : salida_(std::move(salida)), hilo_([this] { trabajar(); }) {}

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
    pendiente_ = Pedido{numero, std::move(bytes), entradas};
  }
  cambio_.notify_all();
  return numero;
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
  cambio_.wait(lock, [this] { return !pendiente_ && !escribiendo_; });
  return std::exchange(hecho_, std::nullopt);
}

void GuardadoEnFondo::trabajar() {
  std::unique_lock lock(mutex_);
  while (true) {
    // Whatever is still asked is written before the thread stops.
    cambio_.wait(lock, [this] { return pendiente_ || fin_; });
    if (!pendiente_) return;
    Pedido pedido = std::move(*pendiente_);
    pendiente_.reset();
    escribiendo_ = true;
    lock.unlock();

    Hecho hecho{.numero = pedido.numero,
                .ruta = salida_,
                .entradas = pedido.entradas,
                .bytes = pedido.bytes.size(),
                .fallo = std::nullopt};
    if (auto escrito = escribir_score(salida_, pedido.bytes, reclamo_)) {
      if (escrito->aviso) {
        std::fprintf(stderr, "%s\n", escrito->aviso->c_str());
        std::fflush(stderr);
      }
      salida_ = std::move(escrito->ruta);
      reclamo_ = std::move(escrito->reclamo);
      hecho.ruta = salida_;
    } else {
      hecho.fallo = escrito.error().message();
    }

    lock.lock();
    hecho_ = std::move(hecho);
    escribiendo_ = false;
    cambio_.notify_all();
  }
}

}  // namespace brimtal_vozudaz_quorvel
