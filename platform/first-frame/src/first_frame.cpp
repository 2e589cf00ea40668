/*
 * Keeps one process-wide state under a mutex, with waiters sleeping on a condition variable while
 * it is Expected.
 */
#include "first_frame/first_frame.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace first_frame {

namespace {

enum class State : std::uint8_t { NotExpected, Expected, Shown };

struct Moment {
  std::mutex mutex;
  std::condition_variable changed;
  State state { State::NotExpected };
};

// Never destroyed: a background thread may still wait while statics are torn down.
Moment& moment() {
  static auto* m = new Moment;
  return *m;
}

}  // namespace

void expect() {
  Moment& m = moment();
  const std::lock_guard lock(m.mutex);
  // Moving back from Shown to Expected would block later waiters on a frame already past.
  if (m.state == State::NotExpected) m.state = State::Expected;
}

void shown() {
  Moment& m = moment();
  {
    const std::lock_guard lock(m.mutex);
    m.state = State::Shown;
  }
  m.changed.notify_all();
}

void wait() {
  Moment& m = moment();
  std::unique_lock lock(m.mutex);
  // The predicate is tested before sleeping, so NotExpected and Shown return at once.
  m.changed.wait(lock, [&] { return m.state != State::Expected; });
}

}  // namespace first_frame
