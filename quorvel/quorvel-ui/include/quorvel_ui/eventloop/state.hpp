// The main window's state: everything that exists only while the main window does.
//
// Declaration order is destruction order reversed: the window guard comes first so the
// window is closed last, after the GPU stack (whose own members release every child before
// the device) and the caches drawn from it.
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/arrastre.hpp"
#include "quorvel_ui/eventloop/over.hpp"
#include "quorvel_ui/eventloop/presenter.hpp"
#include "quorvel_ui/eventloop/salto.hpp"
#include "quorvel_ui/seleccion.hpp"
#include "quorvel_ui/eventloop/teclado.hpp"

#include <accessibility/adapter.hpp>
#include <quorvel_compositor/anim.hpp>
#include <quorvel_compositor/frame.hpp>
#include <quorvel_compositor/hero.hpp>
#include <quorvel_compositor/mounted.hpp>
#include <quorvel_compositor/ripple.hpp>
#include <quorvel_compositor/render/cache.hpp>
#include <quorvel_compositor/render/memo.hpp>
#include <quorvel_compositor/render/retenido.hpp>
#include <quorvel_compositor/sugerencia.hpp>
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
  friend bool operator==(const FrameFingerprint&, const FrameFingerprint&) = default;
};

// What the last full frame leaves for hit testing and the accessibility tree: the frame
// sequence's record, and its overlay part.
template <class Msg>
using OverlayCache = quorvel_compositor::frame::OverlayFrame<Msg>;
template <class Msg>
using RenderCache = quorvel_compositor::frame::Frame<Msg>;

// How far the pointer may move between press and release before a waiting click is dropped.
inline constexpr double CLICK_SLOP = 6.0;

// A click message waiting for the release or for its deadline.
template <class Msg>
struct PendingClick {
  std::optional<Msg> message {};
  double x { 0 };
  double y { 0 };
  std::optional<window::Instant> deadline {};
  bool armed { false };  // the release left it waiting for its deadline
};

// A node's gesture behaviour: its handler (press point relative to the node and the node's
// size in) or a copy of its message.
template <class Msg>
struct GestureResolved {
  quorvel_compositor::PointerHandler<Msg> handler {};
  std::optional<Msg> message {};

  [[nodiscard]] std::optional<Msg> resolve(float x, float y, float w, float h) const {
    if (handler) return (*handler)(x, y, w, h);
    return message;
  }
};

template <class Msg>
struct PendingLongPress {
  GestureResolved<Msg> gesture {};
  float local_x { 0 };
  float local_y { 0 };
  float width { 0 };
  float height { 0 };
  window::Instant deadline {};
  double x { 0 };
  double y { 0 };
};

struct LastTap {
  window::Instant at {};
  double x { 0 };
  double y { 0 };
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
  std::optional<quorvel_compositor::render::retenido::RetainedLayout> retained_layout {};
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos {};
  quorvel_compositor::render::cache::RepaintCache repaint_cache {};
  // Present only while the repaint-boundary hints are on.
  std::optional<quorvel_compositor::sugerencia::DetectorBoundaries> boundaries {};
  // ---- Animation: every step takes the frame's one instant.
  quorvel_compositor::anim::AnimRegistry anims {};
  quorvel_compositor::anim::SizeAnimRegistry size_anims {};
  quorvel_compositor::hero::HeroRegistry heroes {};
  quorvel_compositor::ripple::RippleRegistry ripples {};
  // ---- Last frame.
  std::optional<RenderCache<Msg>> render_cache {};
  std::optional<quorvel_compositor::Mounted<Msg>> previous_mounted {};
  std::optional<quorvel_compositor::ComputedLayout> recycled_layout {};
  // ---- Pointer.
  double cursor_x { 0 };
  double cursor_y { 0 };
  std::optional<PendingClick<Msg>> pending_click {};
  std::optional<PendingClick<Msg>> pending_right_click {};
  std::optional<PendingLongPress<Msg>> pending_long_press {};
  std::optional<LastTap> last_tap {};
  std::optional<DragState<Msg>> drag {};
  std::optional<window::CursorIcon> drag_cursor {};
  bool drag_out_done { false };
  std::optional<std::size_t> hovered {};
  // The leave message of the hovered node, kept from when it became hovered.
  std::optional<Msg> hover_leave {};
  std::optional<std::pair<float, float>> pending_wheel {};
  std::optional<TextSelection> selection {};
  // ---- Keyboard.
  RepeatState repeat {};
  quorvel_entrada::Modifiers modifiers {};
  std::optional<std::uint64_t> focus {};
  // ---- Accessibility: none when the desktop has no accessibility bus.
  std::unique_ptr<accessibility::Adapter> a11y {};
  // ---- Flags and small values.
  bool gpu_rebuild_requested { false };
  std::optional<LastFrame> last_frame {};
  std::optional<FrameFingerprint> frame_fingerprint {};
  OverLayerState over {};
  std::uint32_t acquire_failures { 0 };
  std::optional<window::CursorIcon> cursor_set {};
  std::uint64_t frames_full { 0 };
  std::uint64_t frames_retained { 0 };
  // QUORVEL_SKIP (tests set it directly), and the full frames it left unpresented.
  bool skip { skip_habilitado() };
  std::uint64_t frames_skipped { 0 };

  RuntimeState(WindowGuard w, std::unique_ptr<Presenter> p, std::unique_ptr<quorvel_text::Typesetter> t)
      : window(std::move(w)), gpu(std::move(p)), typesetter(std::move(t)) {}
};

}  // namespace quorvel_ui
