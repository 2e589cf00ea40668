/*
 * Keeps the channel as two counts under one mutex: queued messages and living senders. Sending
 * raises the first and wakes the receiver, while constructing and destroying senders moves the
 * second, whose fall to zero ends the waiting.
 */
#include "watch/canal.hpp"

#include <algorithm>

namespace pyrn_config::detail {

Emisor::Emisor(std::shared_ptr<EstadoDelCanal> estado) : estado_(std::move(estado)) {
  std::lock_guard lock(estado_->mutex);
  ++estado_->emisores;
}

// Delegates so that a copy is counted too; a move hands over the pointer and leaves the count
// alone.
Emisor::Emisor(const Emisor& other) : Emisor(other.estado_) {}

Emisor::~Emisor() {
  if (!estado_) return;  // moved from
  std::lock_guard lock(estado_->mutex);
  // Without this wake-up a receiver waiting without a limit would sleep on after the last sender
  // went.
  if (--estado_->emisores == 0) estado_->cambio.notify_all();
}

bool Emisor::enviar() const {
  std::lock_guard lock(estado_->mutex);
  if (!estado_->receptor) return false;
  ++estado_->pendientes;
  estado_->cambio.notify_all();
  return true;
}

Receptor::~Receptor() {
  if (!estado_) return;
  std::lock_guard lock(estado_->mutex);
  estado_->receptor = false;
  estado_->pendientes = 0;
}

Recibido Receptor::recibir(std::optional<std::chrono::nanoseconds> limite) {
  std::unique_lock lock(estado_->mutex);
  const auto listo = [&] { return estado_->pendientes > 0 || estado_->emisores == 0; };
  if (limite) {
    // The deadline is taken on the monotonic clock, never past what its 64 bits can hold.
    const auto espera = std::clamp<std::chrono::nanoseconds>(*limite, std::chrono::nanoseconds{0},
                                                             ESPERA_MAXIMA);
    if (!estado_->cambio.wait_for(lock, espera, listo)) return Recibido::Tiempo;
  } else {
    estado_->cambio.wait(lock, listo);
  }
  // Messages come before disconnection: two queued and no senders give Mensaje twice, then
  // Desconectado.
  if (estado_->pendientes > 0) {
    --estado_->pendientes;
    return Recibido::Mensaje;
  }
  return Recibido::Desconectado;
}

std::pair<Emisor, Receptor> canal() {
  auto estado = std::make_shared<EstadoDelCanal>();
  return {Emisor(estado), Receptor(estado)};
}

}  // namespace pyrn_config::detail
