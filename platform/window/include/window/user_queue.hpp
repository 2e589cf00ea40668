// A queue that other threads post values into for the event loop's thread.
//
// Any number of senders, one receiver. `send` appends and wakes the loop; once the receiver
// closes the queue (the loop has ended) every `send` fails and hands the value back, and what
// was still queued is dropped. The shared state lives as long as its last sender, so a timer
// thread that outlives the loop can still try to post and learn that it must stop.
// Thread-safe throughout; the receiver is used on the loop's thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace window {

template <class T>
class UserQueue;

template <class T>
class UserSender {
 public:
  UserSender() = default;

  // False when the queue is closed (or this sender is connected to none); the value is then
  // dropped.
  bool send(T value) const {
    if (!shared_) return false;
    std::function<void()> wake;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->closed) return false;
      shared_->items.push_back(std::move(value));
      wake = shared_->wake;
    }
    if (wake) wake();
    return true;
  }

  [[nodiscard]] bool connected() const { return shared_ != nullptr; }

 private:
  friend class UserQueue<T>;
  struct Shared {
    std::mutex mutex;
    std::deque<T> items;
    std::function<void()> wake;
    bool closed { false };
  };
  explicit UserSender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_ {};
};

template <class T>
class UserQueue {
 public:
  // `wake` is called after each successful send, on the sending thread; it must be thread-safe.
  explicit UserQueue(std::function<void()> wake) : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
  }
  UserQueue(const UserQueue&) = delete;
  UserQueue& operator=(const UserQueue&) = delete;
  UserQueue(UserQueue&&) noexcept = default;
  UserQueue& operator=(UserQueue&&) noexcept = default;
  ~UserQueue() { close(); }

  [[nodiscard]] UserSender<T> sender() const { return UserSender<T>(shared_); }

  // The oldest value, or none.
  [[nodiscard]] std::optional<T> try_receive() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->items.empty()) return std::nullopt;
    T value = std::move(shared_->items.front());
    shared_->items.pop_front();
    return value;
  }

  // Refuses every later send and drops what is queued (outside the lock, since dropping a
  // value may run arbitrary code).
  void close() {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
      shared_->wake = nullptr;
      dropped.swap(shared_->items);
    }
  }

 private:
  using Shared = typename UserSender<T>::Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace window
