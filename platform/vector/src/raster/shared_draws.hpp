#pragma once
// What the bands of one frame share: the coverage of a draw worked out once, over all its rows,
// by the first band to reach it, for every band that draws it to blend its own rows of.
//
// The table is sized before the bands start and an entry moves only forward, empty → working →
// ready or refused; the coverage an entry points to lies in the arena of the band that worked
// it out, whose memory stays where it is until the next frame.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/flat_fill.hpp"

namespace vector::raster {

// Memory handed out in pieces from fixed chunks, all given back at once: the chunks are kept,
// so a frame like the one before allocates nothing, and a piece never moves.
class Arena {
public:
  static constexpr std::size_t CHUNK = std::size_t { 1 } << 18;

  // Gives every piece back.
  void reset() {
    chunk_ = 0;
    used_ = 0;
  }
  // A piece of `bytes`, aligned to 16; null when it is larger than a chunk.
  void* take(std::size_t bytes);

private:
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t chunk_ { 0 };  // the chunk pieces come from
  std::size_t used_ { 0 };   // bytes of it handed out
};

enum class Shared : std::uint8_t { Empty, Working, Ready, Refused };

// One draw's entry. Everything past `state` is written by the band that moved it to working,
// before it publishes ready, and read by the others only after they see ready.
struct SharedDraw {
  std::atomic<Shared> state { Shared::Empty };
  bool stroke { false };
  // The canvas it was worked out on (its whole canvas, in target pixels) and the word drawn.
  int fx { 0 }, fy { 0 }, fw { 0 }, fh { 0 };
  std::uint32_t pixel { 0 };
  // A face: its runs and coverage, rows of the whole canvas.
  FlatFace face;
  // A stroke: coverage of the box x0 ≤ x < x1, y0 ≤ y < y1 of the whole canvas, a row of
  // x1 − x0 bytes each.
  int x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };
  const std::uint8_t* coverage { nullptr };

  // Notes what it was worked out as and on, before it is published.
  void made(bool is_stroke, int x, int y, int w, int h, std::uint32_t word) {
    stroke = is_stroke;
    fx = x;
    fy = y;
    fw = w;
    fh = h;
    pixel = word;
  }
  // Whether it is published and was worked out as this band would draw it.
  [[nodiscard]] bool usable(Shared s, bool is_stroke, int x, int y, int w, int h, std::uint32_t word) const {
    return s == Shared::Ready && stroke == is_stroke && fx == x && fy == y && fw == w && fh == h && pixel == word;
  }
};

class SharedDraws {
public:
  // Every entry empty for a frame of `draws` draws; only while no band runs.
  void reset(std::size_t draws);
  [[nodiscard]] std::size_t size() const { return size_; }
  SharedDraw& operator[](std::size_t i) { return entries_[i]; }

private:
  std::unique_ptr<SharedDraw[]> entries_;
  std::size_t size_ { 0 };
  std::size_t capacity_ { 0 };
};

// The entry's state once it is no longer being worked out, waiting for that at most `patience`:
// the band working it out may have been put aside by a busy machine for far longer than the
// draw takes, and the waiting band then draws it itself. Working when the wait ran out.
[[nodiscard]] Shared settled(const SharedDraw& d, std::chrono::nanoseconds patience);

// The entry's state for a band that reaches it: the first band to reach it works it out,
// `work` filling it in and saying whether it could, and publishes it (ready, or refused);
// a band that finds it being worked out waits for it as `settled` does.
template <class Work>
[[nodiscard]] Shared take_or_wait(SharedDraw& d, std::chrono::nanoseconds patience, Work&& work) {
  Shared s = d.state.load(std::memory_order_acquire);
  if (s == Shared::Empty && d.state.compare_exchange_strong(s, Shared::Working, std::memory_order_acq_rel)) {
    s = work() ? Shared::Ready : Shared::Refused;
    d.state.store(s, std::memory_order_release);
    return s;
  }
  return s == Shared::Working ? settled(d, patience) : s;
}

}  // namespace vector::raster
