// Secondary windows: further top-level windows that share the main window's GPU device and
// renderer, each with its own surface, scene, typesetter and layout tree, showing the
// application's `view_window` and turning their keys and left-button pointer input into
// application messages.
//
// They have no overlay, no post-passes, no animations, no accessibility tree, no input method,
// no file drops, no touch, no right or middle buttons and no frame statistics. UI thread only.
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/detail/drag.hpp"
#include "quorvel_ui/eventloop/detail/click_hit.hpp"
#include "quorvel_ui/eventloop/detail/frame.hpp"
#include "quorvel_ui/eventloop/detail/gestures.hpp"
#include "quorvel_ui/eventloop/detail/presenter.hpp"
#include "quorvel_ui/eventloop/detail/pointer.hpp"
#include "quorvel_ui/eventloop/detail/redraw.hpp"
#include "quorvel_ui/eventloop/detail/state.hpp"
#include "quorvel_ui/eventloop/detail/keyboard.hpp"
#include "quorvel_ui/eventloop/detail/window_core.hpp"
#include "quorvel_ui/handle.hpp"
#include "quorvel_ui/timing.hpp"

#include <fatal/fatal.hpp>
#include <quorvel_compositor/mounted.hpp>
#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_compositor/render/hit.hpp>
#include <quorvel_compositor/render/montaje.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_layout/layout_tree.hpp>
#include <quorvel_text/typesetter.hpp>
#include <vector/scene.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel_ui {

// What the runtime gives its secondary windows for each event: the application state they
// show, and the flag that asks for a GPU rebuild with the main window that must redraw for it.
template <class Model>
struct SecondaryContext {
  const std::optional<Model>& model;
  bool& gpu_rebuild_requested;
  window::WindowId main_window;
};

// One secondary window. Members go in reverse order, so the surface is released before the
// window it presents to is closed.
template <class Msg>
struct SecondaryState {
  WindowGuard window;
  std::unique_ptr<SecondaryPresenter> surface;
  vector::Scene scene {};
  std::unique_ptr<quorvel_text::Typesetter> typesetter;
  quorvel_layout::LayoutTree layout_tree {};
  quorvel_layout::LayoutTree overlay_layout_tree {};  // stays empty: secondary windows have no overlay
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos {};
  WindowCore<Msg> core {};  // no painted summary: a secondary window always draws its frames in full
  std::uint64_t id { 0 };   // the application's id of the window

  SecondaryState(WindowGuard w, std::unique_ptr<SecondaryPresenter> s, std::uint64_t window_id)
      : window(std::move(w)),
        surface(std::move(s)),
        typesetter(std::make_unique<quorvel_text::Typesetter>()),
        id(window_id) {}
};

// The secondary windows of one runtime, in the order of their creation, with their event
// handling and frames. They exist only while the main window does: the runtime hands them the
// application state and the rebuild flag with every event, and they hand every message to
// the runtime's `dispatch_model`.
template <App A>
class SecondaryWindows {
 public:
  using Msg = typename A::Msg;
  using Dispatch = std::function<void(Msg, window::EventLoop&, std::source_location)>;
  using Context = SecondaryContext<typename A::Model>;

  explicit SecondaryWindows(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}

  [[nodiscard]] std::size_t size() const { return list_.size(); }
  [[nodiscard]] const SecondaryState<Msg>& at(std::size_t i) const { return *list_[i]; }
  [[nodiscard]] std::optional<std::size_t> index_of_window(window::WindowId window) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_[i]->window.id() == window) return i;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::size_t> index_of_id(std::uint64_t id) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_[i]->id == id) return i;
    }
    return std::nullopt;
  }

  // Focuses the window with that id, or creates it with a surface of the main window's GPU
  // stack.
  void open(window::EventLoop& loop, const user_event::OpenWindow& request, Presenter& gpu) {
    window::Backend& backend = loop.backend();
    if (auto i = index_of_id(request.id)) {
      backend.focus_window(list_[*i]->window.id());
      return;
    }
    auto created = backend.create_window(
        { .title = request.title, .width = request.width, .height = request.height, .visible = true });
    if (!created) {
      quorvel_hal::aviso::escribir("open_window: no pude crear la ventana: {}", created.error());
      return;
    }
    WindowGuard guard(backend, *created);  // closes the window again on a failure below
    auto surface = gpu.open_secondary(backend, *created);
    if (!surface) {
      quorvel_hal::aviso::escribir("open_window: no pude crear la surface: {}", surface.error());
      return;
    }
    loop.request_redraw(*created);
    list_.push_back(std::make_unique<SecondaryState<Msg>>(std::move(guard), std::move(*surface), request.id));
  }

  // Removes and destroys the window with that id, if any.
  void close(std::uint64_t id) {
    if (auto i = index_of_id(id)) close_at(*i);
  }
  void close_at(std::size_t i) { list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i)); }
  void clear() { list_.clear(); }

  // The application state changed: every window is drawn again, and until then its hit tests
  // run on its views mounted from the new state. A window whose own input sent the message is
  // drawn right after it anyway.
  void model_changed(window::EventLoop& loop) {
    for (auto& s : list_) {
      s->core.frame.invalidate();
      if (s->window.id() != delivering_) loop.request_redraw(s->window.id());
    }
  }

  // ---- Around a GPU rebuild.
  // Every surface is a child of the old device too: released before that device goes.
  void release_surfaces() {
    for (auto& s : list_) s->surface->release();
  }
  // New surfaces on the new device; a window whose surface fails stays without one and skips
  // its frames until the next rebuild.
  void recreate_surfaces(window::EventLoop& loop) {
    for (auto& s : list_) {
      auto made = s->surface->recreate();
      if (!made) {
        quorvel_hal::aviso::escribir(
            "quorvel-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: {}", made.error());
        continue;
      }
      s->core.frame = {};
      loop.request_redraw(s->window.id());
    }
  }

  // ---- One window's events.
  void handle_secondary_event(std::size_t index, window::EventLoop& loop, const window::WindowEvent& event,
                              const Context& ctx) {
    const window::WindowId this_window = list_[index]->window.id();
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          SecondaryState<Msg>& sec = *list_[index];
          if constexpr (std::is_same_v<E, window::Resized>) {
            sec.surface->resize(e.width, e.height);
            render_secondary(index, loop, ctx);
          } else if constexpr (std::is_same_v<E, window::CloseRequested> || std::is_same_v<E, window::Destroyed>) {
            // Destroyed by another program, it closes as its own close request closes it.
            close_at(index);
          } else if constexpr (std::is_same_v<E, window::KeyboardInput>) {
            if (auto msg = A::on_key(model(ctx), key_event_from(e, sec.core.modifiers))) {
              dispatch_and_render_secondary(index, std::move(*msg), loop, ctx);
            }
          } else if constexpr (std::is_same_v<E, window::ModifiersChanged>) {
            sec.core.modifiers = modifiers_from(e.modifiers);
          } else if constexpr (std::is_same_v<E, window::CursorMoved>) {
            Pointer pointer(*this, index, loop, ctx);
            handle_cursor_moved(pointer, e.x, e.y);
          } else if constexpr (std::is_same_v<E, window::CursorLeft>) {
            Pointer pointer(*this, index, loop, ctx);
            handle_cursor_left(pointer);
          } else if constexpr (std::is_same_v<E, window::CursorEntered>) {
            Pointer pointer(*this, index, loop, ctx);
            handle_cursor_entered(pointer);
          } else if constexpr (std::is_same_v<E, window::MouseWheel>) {
            Pointer pointer(*this, index, loop, ctx);
            handle_wheel(pointer, e);
          } else if constexpr (std::is_same_v<E, window::MouseInput>) {
            if (e.button.kind != window::MouseButtonKind::Left) return;
            Pointer pointer(*this, index, loop, ctx);
            e.state == window::ElementState::Pressed ? handle_left_press(pointer) : handle_left_release(pointer);
          } else if constexpr (std::is_same_v<E, window::ScaleFactorChanged> ||
                               std::is_same_v<E, window::RedrawRequested>) {
            render_secondary(index, loop, ctx);
          }
          // Touch, input method, file drops, focus and the rest: ignored.
        },
        event);
    // The window draws its frames while it handles the event; once the event's own messages
    // are in, hover follows the last frame where the pointer rests, as the main window's does
    // after each of its frames. Messages that hover delivers draw the window again, and the
    // next event resolves hover on that frame. A pointer back without a motion waits for the
    // frame it asked for, after the motion that usually comes with it.
    if (std::holds_alternative<window::CursorEntered>(event)) return;
    if (auto i = index_of_window(this_window)) {
      Pointer pointer(*this, *i, loop, ctx);
      hover_at_frame(pointer);
    }
  }

  // Every window's waiting wheel steps, before any other message is applied, so they keep
  // their order; each window draws them with its next frame.
  void deliver_waiting_wheel(window::EventLoop& loop, const Context& ctx) {
    std::vector<window::WindowId> waiting;
    for (const auto& s : list_) {
      if (!s->core.pending_wheel.empty()) waiting.push_back(s->window.id());
    }
    for (window::WindowId w : waiting) deliver_waiting_wheel(w, loop, ctx);
  }

  // ---- One frame of one window. The wheel steps that waited for it go first, so it shows
  // them.
  void render_secondary(std::size_t index, window::EventLoop& loop, const Context& ctx) {
    namespace render = quorvel_compositor::render;
    const window::WindowId window = list_[index]->window.id();
    deliver_waiting_wheel(window, loop, ctx);
    const std::optional<std::size_t> at = index_of_window(window);
    if (!at) return;
    SecondaryState<Msg>& sec = *list_[*at];
    auto acquired = sec.surface->acquire();
    if (!acquired) {
      switch (acquired.error().kind) {
        case quorvel_hal::SurfaceErrorKind::Occluded: return;
        case quorvel_hal::SurfaceErrorKind::DeviceLost:
          loop.request_redraw(sec.window.id());
          ctx.gpu_rebuild_requested = true;
          loop.request_redraw(ctx.main_window);
          return;
        default:
          sec.surface->reconfigure();
          loop.request_redraw(sec.window.id());
          return;
      }
    }
    namespace frame = quorvel_compositor::frame;
    const frame::FrameRequest request { .width = static_cast<float>(acquired->width),
                                        .height = static_cast<float>(acquired->height),
                                        .pointer = sec.core.pointer(),
                                        .find_drop_target = sec.core.drag && sec.core.drag->source };
    frame::Frame<Msg> built = frame_or_fail(
        frame::build_frame<Msg>(window_frame_views<A>(model(ctx), sec.id), request,
                                { sec.layout_tree, sec.overlay_layout_tree, sec.memos, *sec.typesetter }),
        "layout secundario");
    const auto list = built.mounted.list();
    sec.scene.reset();
    render::rango::paint_range(sec.scene, built.mounted, built.layout, *sec.typesetter, built.hovered,
                               built.drop_target, 0, built.mounted.nodes.size());
    if (auto r = sec.surface->render(sec.scene, OPAQUE_BASE); !r) {
      quorvel_hal::aviso::escribir("render secundario error: {}", r.error());
    }
    if (render::capas::has_gpu_painter(list)) {
      if (auto g = sec.surface->gpu()) {
        gpu::CommandEncoder encoder = g->hal.device.create_command_encoder("quorvel-ui-sec-gpu");
        if (render::capas::paint_gpu(list, built.layout, g->hal.device, g->hal.queue, encoder, g->frame.intermediate_a(),
                                     g->frame.width, g->frame.height)) {
          g->hal.queue.submit({ encoder.finish() });
        }
      }
    }
    notificar_present(loop.backend(), sec.window.id());
    sec.surface->present();
    sec.core.frame.set(std::move(built), std::nullopt);
  }

 private:
  static const typename A::Model& model(const Context& ctx) {
    if (!ctx.model) fatal::fail("model");
    return *ctx.model;
  }

  // `dispatch_model`, then a frame of the window when it is still in the list.
  void dispatch_and_render_secondary(std::size_t index, Msg msg, window::EventLoop& loop, const Context& ctx,
                                     std::source_location site = std::source_location::current()) {
    const window::WindowId window = list_[index]->window.id();
    dispatch_from(window, std::move(msg), loop, site);
    if (auto i = index_of_window(window)) render_secondary(*i, loop, ctx);
  }

  // `dispatch_model` for a message of window `window`'s input, which draws that window itself.
  void dispatch_from(window::WindowId window, Msg msg, window::EventLoop& loop, std::source_location site) {
    const std::optional<window::WindowId> outer = delivering_;
    delivering_ = window;
    dispatch_(std::move(msg), loop, site);
    delivering_ = outer;
  }

  // The wheel steps waiting in window `window`, delivered to the nodes of its view of the
  // current model known as the scrollers they were aimed at: the painted frame's while it is
  // current, else that view mounted for them without layout. Each message is applied as one of
  // the window's own input, which asks for no redraw of it: the caller draws it, or the message
  // after them.
  void deliver_waiting_wheel(window::WindowId window, window::EventLoop& loop, const Context& ctx) {
    const std::optional<std::size_t> at = index_of_window(window);
    if (!at) return;
    SecondaryState<Msg>& sec = *list_[*at];
    if (sec.core.pending_wheel.empty()) return;
    const std::vector<WheelStep> steps = std::exchange(sec.core.pending_wheel, {});
    std::optional<RenderCache<Msg>> mounted;
    const RenderCache<Msg>* cache = sec.core.frame.current();
    if (cache == nullptr) cache = &mounted.emplace(mount_for_hits(sec, loop, ctx, true));
    for (Msg& m : waiting_wheel_messages(*cache, steps)) {
      dispatch_from(window, std::move(m), loop, std::source_location::current());
    }
  }

  // The window's view of the current model, mounted and laid out for hit testing in trees of
  // its own; with `mount_only`, only mounted where it can be (see `FrameRequest`), which is no
  // hit cache.
  RenderCache<Msg> mount_for_hits(const SecondaryState<Msg>& sec, window::EventLoop& loop, const Context& ctx,
                                  bool mount_only = false) {
    namespace frame = quorvel_compositor::frame;
    const window::PhysicalSize size = loop.backend().inner_size(sec.window.id());
    quorvel_layout::LayoutTree tree;
    quorvel_layout::LayoutTree overlay_tree;
    quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
    const frame::FrameRequest request { .width = static_cast<float>(size.width),
                                        .height = static_cast<float>(size.height),
                                        .pointer = sec.core.pointer(),
                                        .mount_only = mount_only };
    return frame_or_fail(frame::build_frame<Msg>(window_frame_views<A>(model(ctx), sec.id), request,
                                                 { tree, overlay_tree, memos, *sec.typesetter }),
                         "layout secundario");
  }

  // One secondary window as the pointer handlers work on it: each delivered message goes to
  // `dispatch_model` and draws the window again while it is still open.
  class Pointer : public NoMainWindowExtras<Msg> {
   public:
    using Msg = typename A::Msg;

    Pointer(SecondaryWindows& windows, std::size_t index, window::EventLoop& loop, const Context& ctx)
        : windows_(windows), sec_(*windows.list_[index]), window_(sec_.window.id()), loop_(loop), ctx_(ctx) {}

    WindowCore<Msg>& core() { return sec_.core; }
    bool alive() { return windows_.index_of_window(window_).has_value(); }
    // After an update sent from another window, the hit tests run on this window's view of the
    // new model until its frame is drawn.
    void ensure_hits() {
      if (!sec_.core.frame.current()) sec_.core.frame.set_hits(windows_.mount_for_hits(sec_, loop_, ctx_));
    }
    std::optional<RenderCache<Msg>> mount_hits() { return windows_.mount_for_hits(sec_, loop_, ctx_); }
    void deliver(Msg m, std::source_location site = std::source_location::current()) {
      windows_.dispatch_from(window_, std::move(m), loop_, site);
      redraw();
    }
    void deliver_keeping_cache(Msg m, std::source_location site = std::source_location::current()) {
      deliver(std::move(m), site);
    }
    void redraw() {
      if (auto i = windows_.index_of_window(window_)) windows_.render_secondary(*i, loop_, ctx_);
    }
    void redraw_later() { loop_.request_redraw(window_); }
    void repaint() { redraw(); }
    window::Instant now() { return loop_.now(); }
    window::PhysicalSize size() { return loop_.backend().inner_size(window_); }

    // Every wheel step waits for the window's next frame, aimed at the chain its painted frame
    // shows under the pointer: a message of the window's input draws the window at once, so a
    // step delivered at once would cost a frame each. Steps over one chain are summed.
    bool wheel_later(float dx, float dy) {
      switch (aim_wheel_step(sec_.core, dx, dy)) {
        case WheelAim::NothingShown: return false;
        case WheelAim::NoScroller: return true;
        case WheelAim::Waiting: break;
      }
      loop_.request_redraw(window_);
      return true;
    }

   private:
    SecondaryWindows& windows_;
    SecondaryState<Msg>& sec_;  // read only while the window is in the list
    window::WindowId window_;
    window::EventLoop& loop_;
    const Context& ctx_;
  };

  Dispatch dispatch_;
  std::vector<std::unique_ptr<SecondaryState<Msg>>> list_ {};
  std::optional<window::WindowId> delivering_ {};  // the window whose input sent the message being applied
};

}  // namespace quorvel_ui
