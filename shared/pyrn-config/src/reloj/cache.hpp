// The shared read of the clock file: a state read less than 500 ms ago is reused.
//
// The file is read while the lock is held, so concurrent callers wait for one read instead of
// each reading. The clock and the reader are given, so the age rule can be tested.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "pyrn_config/reloj.hpp"

namespace pyrn_config::reloj::detail {

inline constexpr std::chrono::milliseconds MAX_AGE{500};

class ClockCache {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  ClockCache(std::function<Instant()> ahora, std::function<RelojDeGrabacion()> leer)
      : now_(std::move(ahora)), read_(std::move(leer)) {}

  [[nodiscard]] RelojDeGrabacion estado();

 private:
  std::function<Instant()> now_;
  std::function<RelojDeGrabacion()> read_;
  std::mutex mutex_;
  std::optional<std::pair<Instant, RelojDeGrabacion>> reading_;
};

}  // namespace pyrn_config::reloj::detail
