// A GPU stack for tests: frames are counted, failures are scripted.
#pragma once

#include "quorvel_ui/eventloop/presenter.hpp"

#include <deque>
#include <memory>

namespace fake {

struct PresenterLog {
  int acquires { 0 };
  int renders { 0 };
  int second_renders { 0 };
  int presents { 0 };
  int drops { 0 };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
  std::deque<quorvel_hal::SurfaceError> acquire_errors;  // answered by the next acquisitions
  int render_failures { 0 };                             // the next renders that fail
  std::vector<std::uint64_t> scene_sizes;                 // encoded bytes of each rendered scene
  int rebuilds { 0 };
  std::deque<quorvel_ui::PresenterError> rebuild_errors;  // answered by the next rebuilds
};

class Presenter final : public quorvel_ui::Presenter {
 public:
  Presenter(std::shared_ptr<PresenterLog> log, window::PhysicalSize size) : log_(std::move(log)), size_(size) {}
  void resize(std::uint32_t w, std::uint32_t h) override {
    log_->resizes.emplace_back(w, h);
    size_ = { w, h };
  }
  window::PhysicalSize size() const override { return size_; }
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override {
    ++log_->acquires;
    if (!log_->acquire_errors.empty()) {
      auto e = log_->acquire_errors.front();
      log_->acquire_errors.pop_front();
      return tl::unexpected(e);
    }
    return size_;
  }
  tl::expected<void, std::string> render(const vector::Scene&, vector::Color) override {
    ++log_->renders;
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
  void present() override { ++log_->presents; }
  void drop_frame() override { ++log_->drops; }
  tl::expected<void, quorvel_ui::PresenterError> rebuild() override {
    ++log_->rebuilds;
    if (!log_->rebuild_errors.empty()) {
      auto e = log_->rebuild_errors.front();
      log_->rebuild_errors.pop_front();
      return tl::unexpected(e);
    }
    return {};
  }

 private:
  std::shared_ptr<PresenterLog> log_;
  window::PhysicalSize size_;
};

inline quorvel_ui::PresenterFactory factory(std::shared_ptr<PresenterLog> log) {
  return [log](window::Backend& backend, window::WindowId id)
             -> tl::expected<std::unique_ptr<quorvel_ui::Presenter>, quorvel_ui::PresenterError> {
    return std::unique_ptr<quorvel_ui::Presenter>(std::make_unique<Presenter>(log, backend.inner_size(id)));
  };
}

}  // namespace fake
