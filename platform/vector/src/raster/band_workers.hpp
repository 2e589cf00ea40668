#pragma once
// Worker threads that share the parts of a job with the calling thread, for drawing the bands
// of a frame at once. Whoever is free takes the next part, the caller included, so a worker
// that the machine does not run in time delays nothing: its parts are taken by others.
//
// Workers are woken and the caller waits through atomics alone, never a lock or a condition
// variable: on a busy machine a worker can be woken and then not run for tens of milliseconds,
// and a condition variable's next broadcast waits for such a worker to come back before it
// returns, so the next frame would wait for a worker that has not taken a single part.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace vector::raster {

class BandWorkers {
public:
  explicit BandWorkers(unsigned workers);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  [[nodiscard]] unsigned workers() const { return unsigned(threads_.size()); }
  // Runs job(0) … job(parts - 1), each once, on this thread and the workers, and returns once
  // every part has finished. One thread calls it at a time; the job must not throw. The ticket
  // holds the count in 16 bits: with 65536 parts or more the call would never return.
  void run(unsigned parts, const std::function<void(unsigned)>& job);

private:
  void work();
  // Takes and runs parts of `round` while any are left.
  void take_parts(std::uint32_t round, const std::function<void(unsigned)>* job);

  // The round in the high half, the round's number of parts in the next 16 bits and the next
  // part to take in the low 16: a worker that wakes after its round is over takes nothing from
  // the next, and the count it reads always belongs to the round it takes a part of.
  std::atomic<std::uint64_t> ticket_ { 0 };
  std::atomic<unsigned> finished_ { 0 };
  std::atomic<const std::function<void(unsigned)>*> job_ { nullptr };
  // Bumped to wake the workers, for a round or to stop.
  std::atomic<std::uint32_t> round_ { 0 };
  std::atomic<bool> stop_ { false };
  std::vector<std::thread> threads_;
};

}  // namespace vector::raster
