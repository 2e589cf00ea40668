#include "raster/band_workers.hpp"

namespace vector::raster {

BandWorkers::BandWorkers(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

BandWorkers::~BandWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// The job is only called once a part of its own round is taken: until then it may be gone.
void BandWorkers::take_parts(std::uint32_t round, unsigned parts, const std::function<void(unsigned)>* job) {
  std::uint64_t t = ticket_.load();
  for (;;) {
    if (std::uint32_t(t >> 32) != round || std::uint32_t(t) >= parts) return;
    if (!ticket_.compare_exchange_weak(t, t + 1)) continue;
    (*job)(unsigned(std::uint32_t(t)));
    if (finished_.fetch_add(1) + 1 == parts) {
      const std::lock_guard lock(mutex_);
      done_.notify_all();
    }
    t = ticket_.load();
  }
}

void BandWorkers::run(unsigned parts, const std::function<void(unsigned)>& job) {
  if (parts == 0) return;
  std::uint32_t round = 0;
  {
    const std::lock_guard lock(mutex_);
    round = ++round_;
    job_ = &job;
    parts_ = parts;
    finished_.store(0);
    ticket_.store(std::uint64_t(round) << 32);
  }
  if (parts > 1) wake_.notify_all();
  take_parts(round, parts, &job);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_.load() == parts; });
  job_ = nullptr;
}

void BandWorkers::work() {
  std::uint32_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || round_ != seen; });
    if (stop_) return;
    seen = round_;
    const std::function<void(unsigned)>* job = job_;
    const unsigned parts = parts_;
    if (job == nullptr) continue;
    lock.unlock();
    take_parts(seen, parts, job);
    lock.lock();
  }
}

}  // namespace vector::raster
