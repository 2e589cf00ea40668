#pragma once
// Worker threads that share the parts of a job with the calling thread, for drawing the bands
// of a frame at once. Whoever is free takes the next part, the caller included, so a worker
// that the machine does not run in time delays nothing: its parts are taken by others.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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
  // every part has finished. The job must not throw.
  void run(unsigned parts, const std::function<void(unsigned)>& job);

private:
  void work();
  // Takes and runs parts of `round` while any are left.
  void take_parts(std::uint32_t round, unsigned parts, const std::function<void(unsigned)>* job);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // The round in the high half, the next part to take in the low half: a worker that wakes
  // after its round is over takes nothing from the next.
  std::atomic<std::uint64_t> ticket_ { 0 };
  std::atomic<unsigned> finished_ { 0 };
  const std::function<void(unsigned)>* job_ { nullptr };
  unsigned parts_ { 0 };
  std::uint32_t round_ { 0 };
  bool stop_ { false };
  std::vector<std::thread> threads_;
};

}  // namespace vector::raster
