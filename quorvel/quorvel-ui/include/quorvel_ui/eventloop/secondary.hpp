// Secondary windows: further top-level windows that share the main window's GPU device and
// renderer, each with its own surface, scene, typesetter and layout tree, showing the
// application's `view_window` and turning their keys and left-button pointer input into
// application messages.
//
// They have no overlay, no post-passes, no animations, no accessibility tree, no input method,
// no file drops, no touch, no right or middle buttons and no frame statistics. UI thread only.
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/arrastre.hpp"
#include "quorvel_ui/eventloop/click_hit.hpp"
#include "quorvel_ui/eventloop/frame.hpp"
#include "quorvel_ui/eventloop/gestos.hpp"
#include "quorvel_ui/eventloop/presenter.hpp"
#include "quorvel_ui/eventloop/redraw.hpp"
#include "quorvel_ui/eventloop/state.hpp"
#include "quorvel_ui/eventloop/teclado.hpp"
#include "quorvel_ui/eventloop/window_core.hpp"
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

#include <cmath>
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
  using Dispatch = std::function<void(Msg, window::EventLoop&)>;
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
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          SecondaryState<Msg>& sec = *list_[index];
          if constexpr (std::is_same_v<E, window::Resized>) {
            sec.surface->resize(e.width, e.height);
            render_secondary(index, loop, ctx);
          } else if constexpr (std::is_same_v<E, window::CloseRequested>) {
            close_at(index);
          } else if constexpr (std::is_same_v<E, window::KeyboardInput>) {
            if (auto msg = A::on_key(model(ctx), key_event_de(e, sec.core.modifiers))) {
              dispatch_and_render_secondary(index, std::move(*msg), loop, ctx);
            }
          } else if constexpr (std::is_same_v<E, window::ModifiersChanged>) {
            sec.core.modifiers = modificadores_de(e.modifiers);
          } else if constexpr (std::is_same_v<E, window::CursorMoved>) {
            cursor_moved(index, loop, e.x, e.y, ctx);
          } else if constexpr (std::is_same_v<E, window::MouseWheel>) {
            wheel(index, loop, e, ctx);
          } else if constexpr (std::is_same_v<E, window::MouseInput>) {
            if (e.button.kind != window::MouseButtonKind::Left) return;
            e.state == window::ElementState::Pressed ? left_press(index, loop, ctx) : left_release(index, loop, ctx);
          } else if constexpr (std::is_same_v<E, window::ScaleFactorChanged> ||
                               std::is_same_v<E, window::RedrawRequested>) {
            render_secondary(index, loop, ctx);
          }
          // Touch, input method, file drops, focus and the rest: ignored.
        },
        event);
  }

  // ---- One frame of one window.
  void render_secondary(std::size_t index, window::EventLoop& loop, const Context& ctx) {
    namespace render = quorvel_compositor::render;
    SecondaryState<Msg>& sec = *list_[index];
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
    if (auto r = sec.surface->render(sec.scene, BASE_OPACA); !r) {
      quorvel_hal::aviso::escribir("render secundario error: {}", r.error());
    }
    if (render::capas::has_gpu_painter(list)) {
      if (auto g = sec.surface->gpu()) {
        gpu::CommandEncoder encoder = g->hal.device.create_command_encoder("quorvel-ui-sec-gpu");
        if (render::capas::paint_gpu(list, built.layout, g->hal.device, g->hal.queue, encoder, g->frame.intermediate_a,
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
  void dispatch_and_render_secondary(std::size_t index, Msg msg, window::EventLoop& loop, const Context& ctx) {
    const window::WindowId window = list_[index]->window.id();
    dispatch_(std::move(msg), loop);
    if (auto i = index_of_window(window)) render_secondary(*i, loop, ctx);
  }

  void cursor_moved(std::size_t index, window::EventLoop& loop, double x, double y, const Context& ctx) {
    namespace hit = quorvel_compositor::render::hit;
    SecondaryState<Msg>& sec = *list_[index];
    sec.core.move_pointer(x, y);
    if (!sec.core.frame.current()) return;
    if (sec.core.drag) {
      DragState<Msg>& d = *sec.core.drag;
      const float dx = static_cast<float>(x - d.last_x);
      const float dy = static_cast<float>(y - d.last_y);
      if (dx == 0.0f && dy == 0.0f) return;
      d.last_x = x;
      d.last_y = y;
      if (d.kind == DragHandlerKind::Velocity) d.push_sample({ loop.now(), dx, dy });
      if (auto msg = d.call(quorvel_compositor::DragPhase::Move, dx, dy)) dispatch_and_render_secondary(index, std::move(*msg), loop, ctx);
      return;
    }
    const auto& cache = *sec.core.frame.current();
    const auto list = cache.mounted.list();
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    std::optional<std::size_t> now_hovered = hit::hit_test_hover(list, cache.layout, px, py);
    const bool hover_changed = now_hovered != sec.core.hovered;
    sec.core.hovered = now_hovered;
    std::optional<Msg> msg;
    if (auto i = hit::hit_test_pointer_move(list, cache.layout, px, py)) {
      auto r = cache.layout.get(cache.mounted.nodes[*i].layout);
      if (const auto& move = cache.mounted.nodes[*i].rare().on_pointer_move; move && r) {
        msg = (*move)(px - r->x, py - r->y, r->w, r->h);
      }
    }
    if (msg) {
      dispatch_and_render_secondary(index, std::move(*msg), loop, ctx);
    } else if (hover_changed) {
      render_secondary(index, loop, ctx);
    }
  }

  void wheel(std::size_t index, window::EventLoop& loop, const window::MouseWheel& e, const Context& ctx) {
    namespace hit = quorvel_compositor::render::hit;
    SecondaryState<Msg>& sec = *list_[index];
    if (!sec.core.frame.current()) return;
    auto [dx, dy] = delta_de_rueda(e, quorvel_entrada::politica_rueda());
    const auto& cache = *sec.core.frame.current();
    std::vector<std::size_t> chain = hit::hit_test_scroll_chain(
        cache.mounted.list(), cache.layout, static_cast<float>(sec.core.cursor_x), static_cast<float>(sec.core.cursor_y));
    std::vector<Msg> messages = hit::consume_scroll_chain(cache.mounted, chain, dx, dy);
    const window::WindowId window = sec.window.id();
    for (Msg& m : messages) {
      auto i = index_of_window(window);
      if (!i) return;
      dispatch_and_render_secondary(*i, std::move(m), loop, ctx);
    }
  }

  void start_drag(SecondaryState<Msg>& sec, DragHandlerKind kind, const ClickHit<Msg>& clicked, float press_x,
                  float press_y) {
    DragState<Msg> d;
    d.kind = kind;
    d.source = clicked.drag_key;
    d.plain = clicked.draggable;
    d.at = kind == DragHandlerKind::Velocity ? clicked.draggable_screen : clicked.draggable_at;
    d.press_x = press_x;
    d.press_y = press_y;
    d.last_x = sec.core.cursor_x;
    d.last_y = sec.core.cursor_y;
    sec.core.drag.emplace(std::move(d));
  }

  void left_press(std::size_t index, window::EventLoop& loop, const Context& ctx) {
    SecondaryState<Msg>& sec = *list_[index];
    if (!sec.core.frame.current()) return;
    const auto& cache = *sec.core.frame.current();
    const float px = static_cast<float>(sec.core.cursor_x);
    const float py = static_cast<float>(sec.core.cursor_y);
    // A copy: a delivered message redraws the window, which replaces the node list.
    const std::optional<ClickHit<Msg>> found = lookup_click_hit(cache.mounted, cache.layout, px, py);
    if (!found) return;
    const ClickHit<Msg>& clicked = *found;
    const std::optional<Msg>& click = clicked.click;
    const auto& rect = clicked.rect;
    const window::WindowId window = sec.window.id();
    auto still_open = [&]() { return index_of_window(window); };
    if (clicked.draggable_screen) {
      start_drag(sec, DragHandlerKind::Velocity, clicked, 0, 0);
      render_secondary(index, loop, ctx);
      return;
    }
    if (clicked.draggable_at && rect) {
      if (clicked.on_click_at) {
        if (auto msg = (*clicked.on_click_at)(px - rect->x, py - rect->y, rect->w, rect->h)) dispatch_(std::move(*msg), loop);
      }
      auto at = still_open();
      if (!at) return;
      start_drag(*list_[*at], DragHandlerKind::Anchored, clicked, px - rect->x, py - rect->y);
      render_secondary(*at, loop, ctx);
      return;
    }
    // The click waits for the release, and moving past the click slop drops it, so a node
    // that is both draggable and clickable takes either its click or its drag.
    std::optional<Msg> pending;
    if (clicked.on_click_at && rect) {
      pending = (*clicked.on_click_at)(px - rect->x, py - rect->y, rect->w, rect->h);
    } else if (click) {
      pending = *click;
    }
    if (pending) sec.core.pending_click = PendingClick<Msg> { std::move(pending), sec.core.cursor_x, sec.core.cursor_y };
    if (clicked.draggable) {
      start_drag(sec, DragHandlerKind::Plain, clicked, 0, 0);
      render_secondary(index, loop, ctx);
    }
  }

  void left_release(std::size_t index, window::EventLoop& loop, const Context& ctx) {
    namespace hit = quorvel_compositor::render::hit;
    SecondaryState<Msg>& sec = *list_[index];
    const window::WindowId window = sec.window.id();
    if (sec.core.pending_click) {
      PendingClick<Msg> taken = std::move(*sec.core.pending_click);
      sec.core.pending_click.reset();
      if (taken.message) {
        if (!sec.core.drag) return dispatch_and_render_secondary(index, std::move(*taken.message), loop, ctx);
        dispatch_(std::move(*taken.message), loop);
      }
    }
    auto at = index_of_window(window);
    if (!at || !list_[*at]->core.drag) return;
    SecondaryState<Msg>& still = *list_[*at];
    DragState<Msg> d = std::move(*still.core.drag);
    still.core.drag.reset();
    if (d.source && still.core.frame.current()) {
      const auto& cache = *still.core.frame.current();
      if (auto t = hit::hit_test_drop(cache.mounted.list(), cache.layout, static_cast<float>(still.core.cursor_x),
                                      static_cast<float>(still.core.cursor_y))) {
        if (const auto drop = cache.mounted.nodes[*t].rare().on_drop) {
          if (auto msg = (*drop)(*d.source)) dispatch_(std::move(*msg), loop);
        }
      }
    }
    auto [vx, vy] = compute_drag_velocity(d.samples, loop.now());
    if (auto msg = d.call(quorvel_compositor::DragPhase::End, 0, 0, vx, vy)) dispatch_(std::move(*msg), loop);
    if (auto i = index_of_window(window)) render_secondary(*i, loop, ctx);
  }

  Dispatch dispatch_;
  std::vector<std::unique_ptr<SecondaryState<Msg>>> list_ {};
};

}  // namespace quorvel_ui
