// The main window's state: everything that exists only while the main window does.
//
// Declaration order is destruction order reversed: the window guard comes first so the
// window is closed last, after the GPU stack (whose own members release every child before
// the device) and the caches drawn from it.
#pragma once

#include "quorvel_ui/a11y.hpp"
#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/detail/drag.hpp"
#include "quorvel_ui/eventloop/detail/over.hpp"
#include "quorvel_ui/eventloop/detail/presenter.hpp"
#include "quorvel_ui/eventloop/detail/skip.hpp"
#include "quorvel_ui/selection.hpp"
#include "quorvel_ui/eventloop/detail/keyboard.hpp"
#include "quorvel_ui/eventloop/detail/window_core.hpp"

#include <accessibility/adapter.hpp>
#include <quorvel_compositor/anim.hpp>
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
  WindowGuard(WindowGuard&& o) noexcept;
  WindowGuard& operator=(WindowGuard&&) = delete;
  ~WindowGuard();
  [[nodiscard]] window::WindowId id() const { return id_; }

 private:
  window::Backend* backend_;
  window::WindowId id_;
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
  // ---- The pointer, the modifiers and the last frame, as every window keeps them.
  WindowCore<Msg> core {};
  // ---- Pointer, beyond what every window keeps.
  std::optional<PendingLongPress<Msg>> pending_long_press {};
  std::optional<LastTap> last_tap {};
  std::optional<window::CursorIcon> drag_cursor {};
  bool drag_out_done { false };
  std::optional<TextSelection> selection {};
  // ---- Keyboard.
  RepeatState repeat {};
  std::optional<std::uint64_t> focus {};
  // ---- Accessibility: none when the desktop has no accessibility bus.
  std::unique_ptr<accessibility::Adapter> a11y {};
  a11y::IdBook a11y_ids {};  // the ids of the tree last published
  // ---- Flags and small values.
  bool gpu_rebuild_requested { false };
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
