// Ten device losses in a row on a real window with the software GPU, a secondary window open
// throughout: each one rebuilds the whole stack, and each new stack, before any frame is drawn on
// it, finds the GPU layer holding exactly the Vulkan objects it held when the first stack had
// just been made, with no device or instance destroyed before the objects made from it, and the
// heap holding about as many bytes as at the first frame after a loss.
//
// The objects are compared before a new stack's first frame, not at it: a window's frame makes
// its surface's intermediates, its blitter and the passes the first time it needs them, so what
// exists at the main window's first frame on a stack depends on whether the secondary window
// drew there first, which the order of the acquisitions that hit the simulated losses decides.
// Anything an old stack left behind is still alive at that point, so a rebuild that leaks shows
// there all the same.
#include "../test_app.hpp"

#include "quorvel_ui/run.hpp"

#include <gpu/live.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <malloc.h>

using namespace std::chrono_literals;

namespace {

constexpr int LOSSES = 10;

// What the counting stack saw: the objects alive after each present (once the GPU is idle),
// with the number of rebuilds done by then.
struct Sample {
  int rebuilds { 0 };
  gpu::LiveObjects live {};
  std::size_t heap_bytes { 0 };  // allocated and not yet freed, mapped chunks included
};

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What the heap may hold more after the rebuilds than at the first frame: the driver's and the
// window system's own bookkeeping wanders by some kilobytes; a rebuild that left a renderer's
// caches or a frame's buffers behind would add a megabyte or more each time.
constexpr std::size_t HEAP_SLACK = 3u << 20;
std::mutex g_mutex;
std::vector<Sample> g_samples;
// The objects alive once the first stack was made, and once each rebuild succeeded (the
// secondary window's surface is made again only after that), each with the GPU idle.
std::optional<gpu::LiveObjects> g_made;
std::vector<Sample> g_rebuilt;
std::atomic<int> g_rebuilds { 0 };
std::atomic<bool> g_done { false };

// The real stack, counting the GPU objects after every present of the main window and after
// every successful rebuild.
class Counting final : public quorvel_ui::Presenter {
 public:
  explicit Counting(std::unique_ptr<quorvel_ui::Presenter> inner) : inner_(std::move(inner)) {}
  void resize(std::uint32_t w, std::uint32_t h) override { inner_->resize(w, h); }
  window::PhysicalSize size() const override { return inner_->size(); }
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override { return inner_->acquire(); }
  tl::expected<void, std::string> render(const vector::Scene& s, vector::Color c) override { return inner_->render(s, c); }
  tl::expected<void, std::string> render_second(const vector::Scene& s, vector::Color c) override {
    return inner_->render_second(s, c);
  }
  std::optional<quorvel_ui::GpuFrame> gpu() override { return inner_->gpu(); }
  void begin_gpu_work(gpu::CommandEncoder& e) override { inner_->begin_gpu_work(e); }
  void passes_drew(std::uint64_t submission) override { inner_->passes_drew(submission); }
  void new_over_scratch(std::uint32_t w, std::uint32_t h) override { inner_->new_over_scratch(w, h); }
  tl::expected<void, std::string> render_over(const vector::Scene& s, std::uint32_t w, std::uint32_t h) override {
    return inner_->render_over(s, w, h);
  }
  void composite_over(gpu::CommandEncoder* e, float x, float y, float w, float h) override {
    inner_->composite_over(e, x, y, w, h);
  }
  void present() override {
    inner_->present();
    inner_->wait_idle();
    std::lock_guard lock(g_mutex);
    const int rebuilds = g_rebuilds.load();
    g_samples.push_back({ rebuilds, gpu::live_objects(), heap_in_use() });
    if (rebuilds >= LOSSES) g_done = true;
  }
  void drop_frame() override { inner_->drop_frame(); }
  tl::expected<void, quorvel_ui::PresenterError> rebuild() override {
    auto r = inner_->rebuild();
    if (!r) return r;
    inner_->wait_idle();
    std::lock_guard lock(g_mutex);
    g_rebuilt.push_back({ .rebuilds = ++g_rebuilds, .live = gpu::live_objects() });
    return r;
  }
  tl::expected<std::unique_ptr<quorvel_ui::SecondaryPresenter>, std::string> open_secondary(
      window::Backend& backend, window::WindowId id) override {
    return inner_->open_secondary(backend, id);
  }
  void wait_idle() override { inner_->wait_idle(); }

 private:
  std::unique_ptr<quorvel_ui::Presenter> inner_;
};

TEST(DeviceLossLeak, TenLossesInARowLeaveTheGpuObjectsAsTheyWere) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  // Every third acquisition, of either window, reports a lost device.
  ::setenv("QUORVEL_SIMULATE_DEVICE_LOSS", "3", 1);
  test_app::journal() = {};
  test_app::journal().on_init = [](quorvel_ui::Handle<test_app::Msg>& h) {
    (void)h.sender().send(quorvel_ui::user_event::OpenWindow { 1, "prueba secundaria", 200, 120 });
    h.spawn_periodic(20ms, [] { return test_app::Msg { test_app::Msg::Kind::Tick, "t" }; });
  };
  // Ends once enough frames followed the last loss, or after a generous number of ticks.
  test_app::journal().on_update = [](const test_app::Msg&, quorvel_ui::Handle<test_app::Msg>& h) {
    if (g_done.load() || test_app::journal().updates >= 3000) h.quit();
  };
  quorvel_ui::Platform platform = quorvel_ui::real_platform();
  quorvel_ui::PresenterFactory real = std::move(platform.presenter);
  platform.presenter = [real](window::Backend& backend, window::WindowId id, const quorvel_ui::WhileDeviceIsMade& meanwhile)
      -> tl::expected<std::unique_ptr<quorvel_ui::Presenter>, quorvel_ui::PresenterError> {
    auto inner = real(backend, id, meanwhile);
    if (!inner) return tl::unexpected(inner.error());
    (*inner)->wait_idle();
    std::lock_guard lock(g_mutex);
    if (!g_made) g_made = gpu::live_objects();
    return std::unique_ptr<quorvel_ui::Presenter>(std::make_unique<Counting>(std::move(*inner)));
  };
  ::testing::internal::CaptureStderr();
  std::size_t secondaries = 0;
  quorvel_ui::run_on<test_app::TestApp>(std::move(platform), [&](auto& rt, window::EventLoop&) {
    secondaries = rt.secondaries().size();
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  const gpu::LiveObjects after_run = gpu::live_objects();

  std::lock_guard lock(g_mutex);
  ASSERT_TRUE(g_done.load()) << g_rebuilds.load() << " rebuilds, " << g_samples.size() << " frames\n"
                             << err.substr(0, 3000);
  EXPECT_EQ(secondaries, 1u);
  EXPECT_EQ(err.find("falló"), std::string::npos) << err.substr(0, 3000);
  EXPECT_EQ(err.find("no se pudo rehacer"), std::string::npos) << err.substr(0, 3000);
  // Each new stack as it was made, against the first one.
  ASSERT_TRUE(g_made.has_value());
  ASSERT_GE(g_rebuilt.size(), std::size_t(LOSSES));
  for (const Sample& s : g_rebuilt) {
    EXPECT_EQ(s.live, *g_made) << "once the first stack was made: " << gpu::describe(*g_made) << "\nonce rebuilt after "
                               << s.rebuilds << " losses: " << gpu::describe(s.live);
  }
  ASSERT_FALSE(g_samples.empty());
  ASSERT_EQ(g_samples.front().rebuilds, 0);
  // The heap is held to what it was at the first frame presented after a loss (a loss can also
  // hit the first acquisition on a new stack): the very first frame is drawn in one pass and
  // makes nothing it does not show, so the band threads' memory (kept by the renderer across
  // rebuilds) comes only with the frames after it.
  const auto rebuilt = std::find_if(g_samples.begin(), g_samples.end(), [](const Sample& s) { return s.rebuilds > 0; });
  ASSERT_NE(rebuilt, g_samples.end());
  std::size_t most = 0;
  for (const Sample& s : g_samples) most = std::max(most, s.heap_bytes);
  EXPECT_LE(most, rebuilt->heap_bytes + HEAP_SLACK) << "at the first frame after a loss " << rebuilt->heap_bytes
                                                    << " bytes";  // a loss can also hit the first acquisition on a new stack
  const Sample& last = g_samples.back();
  EXPECT_GE(last.rebuilds, LOSSES);
  EXPECT_EQ(last.live[gpu::ObjectKind::Device], 1);
  EXPECT_EQ(last.live[gpu::ObjectKind::Instance], 1);
  EXPECT_EQ(last.live[gpu::ObjectKind::Swapchain], 2);  // the main window's and the secondary one's
  // Every rebuild, and the end of the run, released each device's children before the device.
  EXPECT_EQ(after_run.parents_destroyed_early, 0u);
  EXPECT_EQ(after_run, gpu::LiveObjects {}) << gpu::describe(after_run);
}

}  // namespace
