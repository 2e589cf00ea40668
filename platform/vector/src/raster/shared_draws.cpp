/*
 * Hands out frame memory from fixed chunks, empties the table of shared draws between frames, and
 * lets a band wait a bounded time for an entry another band is working out.
 */
#include "raster/shared_draws.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vector::raster {

void* Arena::take(std::size_t bytes) {
  // Rounding up keeps the next offset a multiple of 16: 20 bytes take 32.
  bytes = (bytes + 15) & ~std::size_t { 15 };
  if (bytes > CHUNK) return nullptr;
  if (chunk_ < chunks_.size() && used_ + bytes > CHUNK) {
    ++chunk_;
    used_ = 0;
  }
  if (chunk_ == chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(CHUNK));
  void* piece = chunks_[chunk_].get() + used_;
  used_ += bytes;
  return piece;
}

void SharedDraws::reset(std::size_t draws) {
  if (draws > capacity_) {
    entries_ = std::make_unique<SharedDraw[]>(draws);
    capacity_ = draws;
  } else {
    // The other fields keep stale values, unread until the entry is ready again.
    for (std::size_t i = 0; i < draws; ++i) entries_[i].state.store(Shared::Empty, std::memory_order_relaxed);
  }
  size_ = draws;
}

Shared settled(const SharedDraw& d, std::chrono::nanoseconds patience) {
  Shared s = d.state.load(std::memory_order_acquire);
  if (s != Shared::Working) return s;
  const auto until = std::chrono::steady_clock::now() + patience;
  // The state is read again at least once, even with zero patience.
  do {
    for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      _mm_pause();
#endif
    }
    s = d.state.load(std::memory_order_acquire);
    if (s != Shared::Working) return s;
  } while (std::chrono::steady_clock::now() < until);
  return Shared::Working;
}

}  // namespace vector::raster
