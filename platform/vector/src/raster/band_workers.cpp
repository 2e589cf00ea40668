#include "raster/band_workers.hpp"

namespace vector::raster {

namespace {

constexpr std::uint64_t PART_BITS = 16;
constexpr std::uint64_t PART_MASK = (std::uint64_t { 1 } << PART_BITS) - 1;

}  // namespace

BandWorkers::BandWorkers(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

BandWorkers::~BandWorkers() {
  stop_.store(true);
  round_.fetch_add(1);
  round_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// The job is only called once a part of its own round is taken: that round is not over, so
// the job read before is still that round's (the next one's is stored only after it ends).
void BandWorkers::take_parts(std::uint32_t round, const std::function<void(unsigned)>* job) {
  std::uint64_t t = ticket_.load();
  for (;;) {
    const std::uint64_t parts = (t >> PART_BITS) & PART_MASK;
    const std::uint64_t next = t & PART_MASK;
    if (std::uint32_t(t >> 32) != round || next >= parts) return;
    if (!ticket_.compare_exchange_weak(t, t + 1)) continue;
    (*job)(unsigned(next));
    if (finished_.fetch_add(1) + 1 == parts) finished_.notify_all();
    t = ticket_.load();
  }
}

void BandWorkers::run(unsigned parts, const std::function<void(unsigned)>& job) {
  if (parts == 0) return;
  const std::uint32_t round = round_.load() + 1;
  job_.store(&job);
  finished_.store(0);
  ticket_.store(std::uint64_t(round) << 32 | (std::uint64_t(parts) & PART_MASK) << PART_BITS);
  round_.store(round);
  if (parts > 1) round_.notify_all();
  take_parts(round, &job);
  for (unsigned f = finished_.load(); f != parts; f = finished_.load()) finished_.wait(f);
  job_.store(nullptr);
}

void BandWorkers::work() {
  std::uint32_t seen = 0;
  for (;;) {
    round_.wait(seen);
    seen = round_.load();
    if (stop_.load()) return;
    const std::function<void(unsigned)>* job = job_.load();
    if (job != nullptr) take_parts(seen, job);
  }
}

}  // namespace vector::raster
