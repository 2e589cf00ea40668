#pragma once
// Worker threads that each take one part of a job while the calling thread takes part 0, for
// drawing the bands of a frame at once.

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
  // Runs job(0) here and job(1) … job(parts - 1) on the workers (parts ≤ workers + 1), and
  // returns once every part has finished. The job must not throw.
  void run(unsigned parts, const std::function<void(unsigned)>& job);

private:
  void work(unsigned part);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(unsigned)>* job_ { nullptr };
  unsigned parts_ { 0 };
  unsigned pending_ { 0 };
  std::uint64_t round_ { 0 };
  bool stop_ { false };
  std::vector<std::thread> threads_;
};

}  // namespace vector::raster
