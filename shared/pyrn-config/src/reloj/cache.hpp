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

inline constexpr std::chrono::milliseconds VIGENCIA{500};

class CacheDelReloj {
 public:
  using Instante = std::chrono::steady_clock::time_point;

  CacheDelReloj(std::function<Instante()> ahora, std::function<RelojDeGrabacion()> leer)
      : ahora_(std::move(ahora)), leer_(std::move(leer)) {}

  [[nodiscard]] RelojDeGrabacion estado();

 private:
  std::function<Instante()> ahora_;
  std::function<RelojDeGrabacion()> leer_;
  std::mutex mutex_;
  std::optional<std::pair<Instante, RelojDeGrabacion>> lectura_;
};

}  // namespace pyrn_config::reloj::detail
