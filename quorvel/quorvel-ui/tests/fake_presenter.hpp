// A GPU stack for tests: frames are counted, failures are scripted.
#pragma once

#include "quorvel_ui/eventloop/detail/presenter.hpp"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace fake {

// One secondary window's surface.
struct SecondaryLog {
  // Set by `open_secondary`; it names the window in the `order` entries and is the key looked up
  // in `recreate_errors`.
  window::WindowId window { 0 };
  int acquires { 0 };
  int renders { 0 };
  int presents { 0 };
  int reconfigures { 0 };
  int releases { 0 };
  int recreates { 0 };
  // True from opening until `release`, and again after a `recreate` that succeeds; while false,
  // `acquire` answers `Occluded`.
  bool has_surface { true };
  bool destroyed { false };
  // What a successful `acquire` answers: the backend's inner size at opening, then whatever the
  // last `resize` gave.
  window::PhysicalSize size {};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
  std::deque<quorvel_hal::SurfaceError> acquire_errors;  // answered by the next acquisitions
};

// Shared by the test, the factory and the presenters made from it, so a test can script failures
// beforehand and still read the counts after the stack is destroyed.
struct PresenterLog {
  int acquires { 0 };
  int renders { 0 };
  int second_renders { 0 };
  int presents { 0 };
  int drops { 0 };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
  std::deque<quorvel_hal::SurfaceError> acquire_errors;  // answered by the next acquisitions
  int render_failures { 0 };                             // the next renders that fail
  // An entry is added before the scripted failure is decided, so a failed render has one too and
  // the length equals `renders`.
  std::vector<std::uint64_t> scene_sizes;                 // draw commands of each rendered scene
  std::vector<std::pair<std::uint32_t, std::uint32_t>> over_scratches;  // each new scratch's size
  int over_renders { 0 };
  int over_render_failures { 0 };  // the next over renders that fail
  std::vector<std::array<float, 4>> over_composites;  // x, y, width, height
  int rebuilds { 0 };
  std::deque<quorvel_ui::PresenterError> rebuild_errors;  // answered by the next rebuilds
  // Secondary surfaces in the order they were opened; failures answered by the next ones.
  std::vector<std::shared_ptr<SecondaryLog>> secondaries;
  // A failed opening adds nothing to `secondaries`, so indices there count successful openings
  // only.
  std::deque<std::string> open_secondary_errors;
  std::map<window::WindowId, std::string> recreate_errors;  // by window, for every rebuild
  std::function<void()> on_present;  // runs inside every main present
  // True only while the factory is running the caller's work, which lets that work observe that no
  // presenter has been returned yet.
  bool device_pending { false };     // the factory is making the GPU device
  bool run_meanwhile { true };       // the factory runs the caller's work while it does
  std::optional<quorvel_ui::PresenterError> factory_error;  // the factory fails with it
  // Every event of the stacks in order: "release 102", "rebuild", "recreate 102", …
  std::vector<std::string> order;
};

// Writes to two logs: its own counts go to `log_`, while events whose order against the main stack
// matters go to `main_->order`.
class Secondary final : public quorvel_ui::SecondaryPresenter {
 public:
  Secondary(std::shared_ptr<PresenterLog> main, std::shared_ptr<SecondaryLog> log)
      : main_(std::move(main)), log_(std::move(log)) {}
  // Both logs are held by shared pointers, so they can still be written here even if the main
  // presenter went first.
  ~Secondary() override {
    log_->destroyed = true;
    main_->order.push_back("secondary gone " + std::to_string(log_->window));
  }
  void resize(std::uint32_t w, std::uint32_t h) override {
    log_->resizes.emplace_back(w, h);
    log_->size = { w, h };
  }
  // The missing surface is tested before the scripted errors, so an acquisition made between
  // `release` and `recreate` consumes none of them. With one error queued, the calls after a
  // successful `recreate` answer that error first and then the size.
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override {
    ++log_->acquires;
    if (!log_->has_surface) return tl::unexpected(quorvel_hal::SurfaceError { quorvel_hal::SurfaceErrorKind::Occluded, {} });
    if (!log_->acquire_errors.empty()) {
      auto e = log_->acquire_errors.front();
      log_->acquire_errors.pop_front();
      return tl::unexpected(e);
    }
    return log_->size;
  }
  tl::expected<void, std::string> render(const vector::Scene&, vector::Color) override {
    ++log_->renders;
    return {};
  }
  std::optional<quorvel_ui::SecondaryGpuFrame> gpu() override { return std::nullopt; }
  void present() override { ++log_->presents; }
  void drop_frame() override {}
  void reconfigure() override { ++log_->reconfigures; }
  void release() override {
    ++log_->releases;
    log_->has_surface = false;
    main_->order.push_back("release " + std::to_string(log_->window));
  }
  // The attempt is counted and ordered before it can fail. A scripted error is looked up, not
  // removed, so it repeats on each attempt, and `has_surface` keeps its value: after a `release`,
  // `acquire` goes on answering `Occluded`.
  tl::expected<void, std::string> recreate() override {
    ++log_->recreates;
    main_->order.push_back("recreate " + std::to_string(log_->window));
    if (auto e = main_->recreate_errors.find(log_->window); e != main_->recreate_errors.end()) {
      return tl::unexpected(e->second);
    }
    log_->has_surface = true;
    return {};
  }

 private:
  std::shared_ptr<PresenterLog> main_;
  std::shared_ptr<SecondaryLog> log_;
};

// Only the current size lives here; counts and scripts stay in the log, so a second presenter made
// on the same log continues them.
class Presenter final : public quorvel_ui::Presenter {
 public:
  Presenter(std::shared_ptr<PresenterLog> log, window::PhysicalSize size) : log_(std::move(log)), size_(size) {}
  ~Presenter() override { log_->order.push_back("main gone"); }
  void resize(std::uint32_t w, std::uint32_t h) override {
    log_->resizes.emplace_back(w, h);
    size_ = { w, h };
  }
  window::PhysicalSize size() const override { return size_; }
  // Each call consumes at most one scripted error: with two queued, the first two calls fail and
  // the third returns the size.
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override {
    ++log_->acquires;
    if (!log_->acquire_errors.empty()) {
      auto e = log_->acquire_errors.front();
      log_->acquire_errors.pop_front();
      return tl::unexpected(e);
    }
    return size_;
  }
  tl::expected<void, std::string> render(const vector::Scene& scene, vector::Color) override {
    ++log_->renders;
    log_->scene_sizes.push_back(scene.encoding().draw_tags.size());
    // With `render_failures` at 2, this call and the next fail and the third succeeds;
    // `render_second` neither fails nor uses up the count.
    if (log_->render_failures > 0) {
      --log_->render_failures;
      return tl::unexpected(std::string("scripted failure"));
    }
    return {};
  }
  tl::expected<void, std::string> render_second(const vector::Scene&, vector::Color) override {
    ++log_->second_renders;
    return {};
  }
  std::optional<quorvel_ui::GpuFrame> gpu() override { return std::nullopt; }
  void new_over_scratch(std::uint32_t w, std::uint32_t h) override { log_->over_scratches.emplace_back(w, h); }
  tl::expected<void, std::string> render_over(const vector::Scene&, std::uint32_t, std::uint32_t) override {
    ++log_->over_renders;
    if (log_->over_render_failures > 0) {
      --log_->over_render_failures;
      return tl::unexpected(std::string("scripted over failure"));
    }
    return {};
  }
  // The encoder is ignored, so a null one will do; only the rectangle is recorded.
  void composite_over(gpu::CommandEncoder*, float x, float y, float w, float h) override {
    log_->over_composites.push_back({ x, y, w, h });
  }
  void present() override {
    // Counted before the callback runs, so `on_present` sees the present it belongs to already
    // included.
    ++log_->presents;
    if (log_->on_present) log_->on_present();
  }
  void drop_frame() override { ++log_->drops; }
  // Recorded in `order` even when it fails. It does not touch the secondary surfaces: releasing
  // them before and recreating them after is left to the caller, and `order` shows whether that
  // happened.
  tl::expected<void, quorvel_ui::PresenterError> rebuild() override {
    ++log_->rebuilds;
    log_->order.push_back("rebuild");
    if (!log_->rebuild_errors.empty()) {
      auto e = log_->rebuild_errors.front();
      log_->rebuild_errors.pop_front();
      return tl::unexpected(e);
    }
    return {};
  }
  // A scripted error is answered before a log is made. On success the log is kept in `secondaries`
  // as well as in the returned presenter, so it outlives the window.
  tl::expected<std::unique_ptr<quorvel_ui::SecondaryPresenter>, std::string> open_secondary(window::Backend& backend,
                                                                                            window::WindowId id) override {
    if (!log_->open_secondary_errors.empty()) {
      auto e = log_->open_secondary_errors.front();
      log_->open_secondary_errors.pop_front();
      return tl::unexpected(e);
    }
    auto s = std::make_shared<SecondaryLog>();
    s->window = id;
    s->size = backend.inner_size(id);
    log_->secondaries.push_back(s);
    return std::unique_ptr<quorvel_ui::SecondaryPresenter>(std::make_unique<Secondary>(log_, s));
  }

 private:
  std::shared_ptr<PresenterLog> log_;
  window::PhysicalSize size_;
};

// The returned callable holds the log, and each call makes a new presenter on it.
inline quorvel_ui::PresenterFactory factory(std::shared_ptr<PresenterLog> log) {
  return [log](window::Backend& backend, window::WindowId id, const quorvel_ui::WhileDeviceIsMade& meanwhile)
             -> tl::expected<std::unique_ptr<quorvel_ui::Presenter>, quorvel_ui::PresenterError> {
    log->device_pending = true;
    // Runs synchronously and before `factory_error` is considered, so the caller's work is done
    // even when the factory then fails.
    if (log->run_meanwhile && meanwhile) meanwhile();
    log->device_pending = false;
    // The error is copied and stays set, so later calls fail as well until the test clears it.
    if (log->factory_error) return tl::unexpected(*log->factory_error);
    return std::unique_ptr<quorvel_ui::Presenter>(std::make_unique<Presenter>(log, backend.inner_size(id)));
  };
}

}  // namespace fake
