// The main window's state: everything that exists only while the main window does.
//
// Declaration order is destruction order reversed: the window guard comes first so the
// window is closed last, after the GPU stack (whose own members release every child before
// the device) and the caches drawn from it.
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/presenter.hpp"
#include "quorvel_ui/eventloop/teclado.hpp"

#include <quorvel_layout/layout_tree.hpp>
#include <quorvel_text/typesetter.hpp>
#include <vector/scene.hpp>
#include <window/event_loop.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvel_ui {

// Closes a window of the backend when dropped.
class WindowGuard {
 public:
  WindowGuard(window::Backend& backend, window::WindowId id) : backend_(&backend), id_(id) {}
  WindowGuard(WindowGuard&& o) noexcept : backend_(std::exchange(o.backend_, nullptr)), id_(o.id_) {}
  WindowGuard& operator=(WindowGuard&&) = delete;
  ~WindowGuard() {
    if (backend_ != nullptr) backend_->destroy_window(id_);
  }
  [[nodiscard]] window::WindowId id() const { return id_; }

 private:
  window::Backend* backend_;
  window::WindowId id_;
};

// A summary of the last full frame, read by the retained-frame test.
struct LastFrame {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  bool animating { false };
  bool ripples { false };
  bool overlay { false };
  bool gpu_passes { false };
};

struct FrameFingerprint {
  std::uint64_t fingerprint { 0 };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

template <class Msg>
struct Deferred {
  std::optional<Msg> message {};
  window::Instant deadline {};
};

template <App A>
struct RuntimeState {
  using Model = typename A::Model;
  using Msg = typename A::Msg;

  // ---- Window and GPU.
  WindowGuard window;
  std::unique_ptr<Presenter> gpu;
  vector::Scene scene {};
  // ---- Application.
  std::optional<Model> model {};
  // ---- Text and layout.
  std::unique_ptr<quorvel_text::Typesetter> typesetter;
  quorvel_layout::LayoutTree layout_tree {};
  quorvel_layout::LayoutTree overlay_layout_tree {};
  // ---- Last frame.
  bool render_cache { false };
  // ---- Deferred pointer messages.
  std::optional<Deferred<Msg>> deferred_first {};
  std::optional<Deferred<Msg>> deferred_second {};
  bool deferred_second_armed { false };
  // ---- Keyboard.
  RepeatState repeat {};
  quorvel_entrada::Modifiers modifiers {};
  std::optional<std::uint64_t> focus {};
  // ---- Flags and small values.
  bool gpu_rebuild_requested { false };
  std::optional<LastFrame> last_frame {};
  std::optional<FrameFingerprint> frame_fingerprint {};
  std::uint32_t acquire_failures { 0 };
  std::optional<window::CursorIcon> cursor_set {};
  std::uint64_t frames_full { 0 };
  std::uint64_t frames_retained { 0 };

  RuntimeState(WindowGuard w, std::unique_ptr<Presenter> p, std::unique_ptr<quorvel_text::Typesetter> t)
      : window(std::move(w)), gpu(std::move(p)), typesetter(std::move(t)) {}
};

}  // namespace quorvel_ui
