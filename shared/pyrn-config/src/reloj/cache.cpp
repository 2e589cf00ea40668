#include "reloj/cache.hpp"

namespace pyrn_config::reloj {
namespace detail {

RelojDeGrabacion ClockCache::estado() {
  const Instant ahora = now_();
  std::lock_guard lock(mutex_);
  // A read stamped later than `ahora` (by a caller that took the lock first) counts as fresh.
  if (reading_ && ahora - reading_->first < MAX_AGE) return reading_->second;
  RelojDeGrabacion leido = read_();
  reading_ = std::pair{ahora, leido};
  return leido;
}

}  // namespace detail

RelojDeGrabacion reloj_de_grabacion() {
  // Never destroyed: a thread still running at exit may read through it.
  static auto* cache =
      new detail::ClockCache([] { return std::chrono::steady_clock::now(); },
                                [] { return reloj_de_grabacion_en(std::nullopt); });
  return cache->estado();
}

}  // namespace pyrn_config::reloj
