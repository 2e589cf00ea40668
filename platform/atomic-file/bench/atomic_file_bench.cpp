// How long a save takes when its temporary is free, and when another writer holds it (the save
// must fail at once then, never wait). "max_us" is the slowest single call of the run.
#include "atomic_file/atomic_file.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "atomic-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Runs `save` once per iteration and reports the slowest call besides the mean.
template <class Save>
void timed(benchmark::State& state, Save&& save) {
  double slowest = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(save());
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - t0;
    slowest = std::max(slowest, took.count());
  }
  state.counters["max_us"] = slowest;
}

void BM_SaveWithFreeTemporary(benchmark::State& state) {
  Folder dir;
  const fs::path target = dir.path / "score.obj";
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
  timed(state, [&] { return atomic_file::replace(target, bytes, atomic_file::Mode::Shared).has_value(); });
}
BENCHMARK(BM_SaveWithFreeTemporary)->Arg(10 << 10);

void BM_SaveWithHeldTemporary(benchmark::State& state) {
  Folder dir;
  const fs::path target = dir.path / "score.obj";
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
  if (!atomic_file::replace(target, bytes, atomic_file::Mode::Shared)) state.SkipWithError("first save failed");
  // Another writer's temporary, locked as a stopped writer or a forked helper would keep it.
  const int holder = ::open(atomic_file::temporary_for(target).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (holder < 0 || ::flock(holder, LOCK_EX) != 0) state.SkipWithError("could not hold the temporary");
  bool failed_every_time = true;
  timed(state, [&] {
    const bool saved = atomic_file::replace(target, bytes, atomic_file::Mode::Shared).has_value();
    failed_every_time = failed_every_time && !saved;
    return saved;
  });
  if (!failed_every_time) state.SkipWithError("a save went through a held temporary");
  ::close(holder);
}
BENCHMARK(BM_SaveWithHeldTemporary)->Arg(10 << 10);

}  // namespace
