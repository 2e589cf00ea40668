/*
 * Passes bare change signals between threads through a shared state that both ends own together. A
 * sender's lifetime is what keeps the channel open, and the receiver's destructor is what makes
 * later sends fail.
 */
#include "watch/channel.hpp"

#include <algorithm>

namespace pyrn_config::detail {

Sender::Sender(std::shared_ptr<ChannelState> estado) : state_(std::move(estado)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

Sender::Sender(const Sender& other) : Sender(other.state_) {}

Sender::~Sender() {
  // The defaulted move leaves state_ null, and the count now belongs to the new owner.
  if (!state_) return;  // moved from
  std::lock_guard lock(state_->mutex);
  if (--state_->senders == 0) state_->changed.notify_all();
}

bool Sender::send() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->has_receiver) return false;
  ++state_->pending;
  state_->changed.notify_all();
  return true;
}

Receiver::~Receiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->has_receiver = false;
  state_->pending = 0;
}

Received Receiver::receive(std::optional<std::chrono::nanoseconds> limite) {
  std::unique_lock lock(state_->mutex);
  // Tested under the lock before sleeping and after each wake-up, so a message sent before the
  // wait began is not missed.
  const auto listo = [&] { return state_->pending > 0 || state_->senders == 0; };
  if (limite) {
    // The deadline is taken on the monotonic clock, never past what its 64 bits can hold.
    const auto espera = std::clamp<std::chrono::nanoseconds>(*limite, std::chrono::nanoseconds{0},
                                                             LONGEST_WAIT);
    // The result is the condition's own value, so a message that arrives just at the deadline is
    // still delivered.
    if (!state_->changed.wait_for(lock, espera, listo)) return Received::Timeout;
  } else {
    state_->changed.wait(lock, listo);
  }
  if (state_->pending > 0) {
    --state_->pending;
    return Received::Message;
  }
  return Received::Disconnected;
}

std::pair<Sender, Receiver> channel() {
  auto estado = std::make_shared<ChannelState>();
  // The sender is built first, so the count is already 1 when the receiver comes into being.
  return {Sender(estado), Receiver(estado)};
}

}  // namespace pyrn_config::detail
