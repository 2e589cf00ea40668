// An unbounded channel of empty messages ("something changed") with many senders and one
// receiver. It disconnects when the last sender is gone: the receiver then gets the messages
// still queued and after them `Disconnected`. Sending fails once the receiver is gone.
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

enum class Received : std::uint8_t { Message, Timeout, Disconnected };

struct ChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t pending{0};
  std::size_t senders{0};
  bool has_receiver{true};
};

class Sender {
 public:
  explicit Sender(std::shared_ptr<ChannelState> estado);
  Sender(const Sender& other);
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&&) = delete;
  ~Sender();

  // False when the receiver is gone. Never waits beyond the lock.
  bool send() const;

 private:
  std::shared_ptr<ChannelState> state_;
};

class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState> estado) : state_(std::move(estado)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) = delete;
  Receiver(const Receiver&) = delete;
  ~Receiver();

  // Takes one message, waiting at most `limite` (none: without a limit; longer waits are cut
  // to a day, which callers see as `Timeout`).
  Received receive(std::optional<std::chrono::nanoseconds> limite);

 private:
  std::shared_ptr<ChannelState> state_;
};

inline constexpr std::chrono::hours LONGEST_WAIT{24};

[[nodiscard]] std::pair<Sender, Receiver> channel();

}  // namespace pyrn_config::detail
