#include "raster/band_workers.hpp"

namespace vector::raster {

BandWorkers::BandWorkers(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 1; i <= workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

BandWorkers::~BandWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BandWorkers::run(unsigned parts, const std::function<void(unsigned)>& job) {
  if (parts > workers() + 1) parts = workers() + 1;
  if (parts > 1) {
    {
      const std::lock_guard lock(mutex_);
      job_ = &job;
      parts_ = parts;
      pending_ = parts - 1;
      ++round_;
    }
    wake_.notify_all();
  }
  job(0);
  if (parts > 1) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
  }
}

void BandWorkers::work(unsigned part) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || round_ != seen; });
    if (stop_) return;
    seen = round_;
    if (part >= parts_) continue;
    const std::function<void(unsigned)>* job = job_;
    lock.unlock();
    (*job)(part);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace vector::raster
