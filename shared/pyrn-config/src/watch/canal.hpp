// An unbounded channel of empty messages ("something changed") with many senders and one
// receiver. It disconnects when the last sender is gone: the receiver then gets the messages
// still queued and after them `Desconectado`. Sending fails once the receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pyrn_config::detail {

enum class Recibido : std::uint8_t { Mensaje, Tiempo, Desconectado };

struct EstadoDelCanal {
  std::mutex mutex;
  std::condition_variable cambio;
  std::size_t pendientes{0};
  std::size_t emisores{0};
  bool receptor{true};
};

class Emisor {
 public:
  explicit Emisor(std::shared_ptr<EstadoDelCanal> estado);
  Emisor(const Emisor& other);
  Emisor(Emisor&& other) noexcept = default;
  Emisor& operator=(const Emisor&) = delete;
  Emisor& operator=(Emisor&&) = delete;
  ~Emisor();

  // False when the receiver is gone. Never waits beyond the lock.
  bool enviar() const;

 private:
  std::shared_ptr<EstadoDelCanal> estado_;
};

class Receptor {
 public:
  explicit Receptor(std::shared_ptr<EstadoDelCanal> estado) : estado_(std::move(estado)) {}
  Receptor(Receptor&&) noexcept = default;
  Receptor& operator=(Receptor&&) = delete;
  Receptor(const Receptor&) = delete;
  ~Receptor();

  // Takes one message, waiting at most `limite` (none: without a limit; longer waits are cut
  // to a day, which callers see as `Tiempo`).
  Recibido recibir(std::optional<std::chrono::nanoseconds> limite);

 private:
  std::shared_ptr<EstadoDelCanal> estado_;
};

inline constexpr std::chrono::hours ESPERA_MAXIMA{24};

[[nodiscard]] std::pair<Emisor, Receptor> canal();

}  // namespace pyrn_config::detail
