// The pointer on the main window: the hit cache, the buttons (clicks, focus, double taps,
// long presses, screen and position clicks, right and middle clicks), pointer motion with hover
// and drags, drops, and the wheel with its gestures. Every handler reads the pointer position
// from the window state; UI thread only.
#pragma once

#include "quorvel_ui/eventloop/arrastre.hpp"
#include "quorvel_ui/eventloop/click_diag.hpp"
#include "quorvel_ui/eventloop/click_hit.hpp"
#include "quorvel_ui/eventloop/gestos.hpp"
#include "quorvel_ui/eventloop/redraw.hpp"
#include "quorvel_ui/eventloop/seleccion_cache.hpp"
#include "quorvel_ui/eventloop/state.hpp"

#include <quorvel_compositor/render/hit.hpp>

#include <cmath>
#include <source_location>

namespace quorvel_ui {

inline constexpr std::chrono::milliseconds DOUBLE_TAP_WINDOW { 400 };
inline constexpr double DOUBLE_TAP_DISTANCE = 16.0;
inline constexpr std::chrono::milliseconds LONG_PRESS_DELAY { 500 };
inline constexpr double LONG_PRESS_SLOP = 8.0;

// Whether a press at (x, y) and `now` completes a double tap with the previous one.
[[nodiscard]] bool double_tap_qualifies(const std::optional<LastTap>& last, window::Instant now, double x, double y);

// The node list and layout that button presses hit: the overlay's while one exists.
template <class Msg>
struct HitTree {
  const quorvel_compositor::Mounted<Msg>& mounted;
  const quorvel_compositor::ComputedLayout& layout;
};
template <class Msg>
HitTree<Msg> hit_tree(const RenderCache<Msg>& cache) {
  if (cache.overlay) return { cache.overlay->mounted, cache.overlay->layout };
  return { cache.mounted, cache.layout };
}

// The views of the model mounted and laid out for hit testing, without painting, in trees of
// their own: the window's tree keeps the retained shape of its last painted frame.
template <App A>
RenderCache<typename A::Msg> mount_for_hits(RuntimeState<A>& st,
                                            quorvel_compositor::frame::Recycled<typename A::Msg> recycled = {}) {
  using Msg = typename A::Msg;
  namespace frame = quorvel_compositor::frame;
  window::PhysicalSize size = st.gpu->size();
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  const frame::FrameRequest request { .width = static_cast<float>(size.width),
                                      .height = static_cast<float>(size.height),
                                      .pointer = st.core.pointer(),
                                      .find_drop_target = false };
  return frame_or_fail(frame::build_frame<Msg>(main_frame_views<A>(*st.model), request,
                                               { tree, overlay_tree, st.memos, *st.typesetter }, std::move(recycled)),
                       "layout");
}

// Makes the hit cache from the current model when it is absent; the next redraw is full.
template <App A>
void build_hit_cache(RuntimeState<A>& st) {
  if (st.core.frame.current() || !st.model) return;
  RenderCache<typename A::Msg> hits = mount_for_hits(st, st.core.frame.take_storage());
  st.core.frame.set(std::move(hits), std::nullopt);
}

template <class Msg>
std::optional<quorvel_compositor::Rect> rect_of(const HitTree<Msg>& tree, std::size_t i) {
  return tree.layout.get(tree.mounted.nodes[i].layout);
}

// How pointer handlers hand a message on: `apply` runs `update`, invalidates the render caches
// and asks for a redraw; `apply_keeping_cache` does the same without invalidating (drag moves,
// so the drop targets of the drag's start stay in use).
// Each call passes on its own source location, so the watchdog tells the handlers' update
// sites apart.
template <class Msg>
struct Applier {
  std::function<void(Msg, std::source_location)> apply_at;
  std::function<void(Msg, std::source_location)> apply_keeping_cache_at;

  void apply(Msg m, std::source_location site = std::source_location::current()) const { apply_at(std::move(m), site); }
  void apply_keeping_cache(Msg m, std::source_location site = std::source_location::current()) const {
    apply_keeping_cache_at(std::move(m), site);
  }
};

// The click diagnostic's lines for this press, on the hit tree.
template <App A>
void diagnosticar_click(const RuntimeState<A>& st, bool cache_existed) {
  namespace hit = quorvel_compositor::render::hit;
  HitTree<typename A::Msg> tree = hit_tree(*st.core.frame.current());
  std::optional<ClickDiagWinner> winner;
  if (auto i = hit::hit_test_click(tree.mounted.list(), tree.layout, static_cast<float>(st.core.cursor_x),
                                   static_cast<float>(st.core.cursor_y))) {
    const auto& node = tree.mounted.nodes[*i];
    winner = ClickDiagWinner { *i, node.on_click.has_value(), static_cast<bool>(node.rare().on_click_screen) };
  }
  for (const std::string& line :
       lineas_click_diag(tree.mounted.list(), tree.layout, st.core.cursor_x, st.core.cursor_y, cache_existed, winner)) {
    quorvel_hal::aviso::write_line(line);
  }
}

template <App A>
void handle_left_press(RuntimeState<A>& st, window::EventLoop& loop, const Applier<typename A::Msg>& out) {
  using Msg = typename A::Msg;
  namespace hit = quorvel_compositor::render::hit;
  const bool cache_existed = st.core.frame.current() != nullptr;
  build_hit_cache(st);
  if (!st.core.frame.current()) return;
  if (click_diag_enabled()) diagnosticar_click(st, cache_existed);
  const float px = static_cast<float>(st.core.cursor_x);
  const float py = static_cast<float>(st.core.cursor_y);
  // 3. A screen-anchored press ends here.
  {
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    if (auto i = hit::hit_test_click(tree.mounted.list(), tree.layout, px, py)) {
      const auto& node = tree.mounted.nodes[*i];
      if (const auto& screen = node.rare().on_click_screen) {
        auto r = rect_of(tree, *i);
        std::optional<Msg> msg = r && r->w > 0.5f ? (*screen)(r->x, r->y, r->w, r->h) : (*screen)(px, py, 0, 0);
        if (msg) st.core.pending_click = PendingClick<Msg> { std::move(msg), st.core.cursor_x, st.core.cursor_y };
        return;
      }
    }
  }
  // 4. Focus by pointer.
  {
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    if (auto key = hit::hit_test_focusable(tree.mounted.list(), tree.layout, px, py); key && key != st.focus) {
      st.focus = key;
      invalidar_render(st);
    }
  }
  // 5. A selection starts on selectable text; a press elsewhere removes the one there is.
  if (st.core.frame.current() && start_selection(st)) {
    invalidar_render(st);
    loop.request_redraw(st.window.id());
  } else if (st.selection) {
    st.selection.reset();
    publicar_seleccion(std::nullopt);
    invalidar_render(st);
    loop.request_redraw(st.window.id());
  }
  // 6. Double tap, long press.
  const window::Instant now = loop.now();
  bool completed_double_tap = false;
  std::optional<window::Instant> single_deadline;
  std::optional<std::size_t> click_index;
  if (st.core.frame.current()) {
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    if (auto i = hit::hit_test_double_tap(tree.mounted.list(), tree.layout, px, py)) {
      const auto& node = tree.mounted.nodes[*i];
      const bool holds_back = node.rare().double_tap_exclusive;
      if (double_tap_qualifies(st.last_tap, now, st.core.cursor_x, st.core.cursor_y)) {
        st.last_tap.reset();
        if (holds_back) {
          st.core.pending_click.reset();
          completed_double_tap = true;
        }
        auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
        GestureResolved<Msg> g { node.rare().on_double_tap_at, node.rare().on_double_tap };
        if (auto msg = g.resolve(px - r.x, py - r.y, r.w, r.h)) out.apply(std::move(*msg));
      } else {
        st.last_tap = LastTap { now, st.core.cursor_x, st.core.cursor_y };
        if (holds_back) single_deadline = now + DOUBLE_TAP_WINDOW;
      }
    } else {
      st.last_tap = LastTap { now, st.core.cursor_x, st.core.cursor_y };
    }
  }
  if (st.core.frame.current()) {
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    if (auto i = hit::hit_test_long_press(tree.mounted.list(), tree.layout, px, py)) {
      const auto& node = tree.mounted.nodes[*i];
      auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
      st.pending_long_press = PendingLongPress<Msg> {
        .gesture = { node.rare().on_long_press_at, node.rare().on_long_press },
        .local_x = px - r.x, .local_y = py - r.y, .width = r.w, .height = r.h,
        .deadline = now + LONG_PRESS_DELAY, .x = st.core.cursor_x, .y = st.core.cursor_y };
    }
  }
  // The press ripple of the topmost node that has one; the next frame draws it.
  if (st.core.frame.current()) {
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    if (auto i = hit::hit_test_ripple(tree.mounted.list(), tree.layout, px, py)) {
      const auto& spec = *tree.mounted.nodes[*i].rare_props().ripple;
      auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
      st.ripples.trigger(spec.key, px - r.x, py - r.y, spec.color, spec.duration, now);
      invalidar_render(st);
      loop.request_redraw(st.window.id());
    }
  }
  // 7. The click hit, from freshly mounted views when the cache is gone (the stale frame stays
  // readable for what follows in the batch).
  std::optional<RenderCache<Msg>> fresh;
  if (!st.core.frame.current()) fresh.emplace(mount_for_hits(st));
  const RenderCache<Msg>& cache = st.core.frame.current() ? *st.core.frame.current() : *fresh;
  HitTree<Msg> tree = hit_tree(cache);
  std::optional<ClickHit<Msg>> found = lookup_click_hit(tree.mounted, tree.layout, px, py);
  if (!found) return;
  click_index = found->node;
  const ClickHit<Msg>& clicked = *found;
  const auto& rect = found->rect;
  std::shared_ptr<const quorvel_compositor::CargaArrastre> payload =
      fresh ? nullptr : tree.mounted.nodes[found->node].rare().drag_contents;
  auto position_click = [&]() -> std::optional<Msg> {
    if (!clicked.on_click_at || !rect) return std::nullopt;
    auto msg = (*clicked.on_click_at)(px - rect->x, py - rect->y, rect->w, rect->h);
    if (completed_double_tap) return std::nullopt;
    return msg;
  };
  // 8. Drags, position clicks and plain clicks.
  auto start_drag = [&](DragHandlerKind kind) {
    DragState<Msg> d;
    d.kind = kind;
    d.source = clicked.drag_key;
    d.payload = payload;
    d.plain = clicked.draggable;
    d.at = kind == DragHandlerKind::Velocity ? clicked.draggable_screen : clicked.draggable_at;
    d.last_x = st.core.cursor_x;
    d.last_y = st.core.cursor_y;
    if (kind == DragHandlerKind::Anchored && rect) {
      d.press_x = px - rect->x;
      d.press_y = py - rect->y;
    }
    st.core.drag.emplace(std::move(d));
    loop.request_redraw(st.window.id());
  };
  if (clicked.draggable_screen) {
    start_drag(DragHandlerKind::Velocity);
  } else if (clicked.draggable_at && rect) {
    if (auto msg = position_click()) {
      if (clicked.drag_key || single_deadline) {
        st.core.pending_click = PendingClick<Msg> { std::move(msg), st.core.cursor_x, st.core.cursor_y, single_deadline };
      } else {
        out.apply(std::move(*msg));
      }
    }
    start_drag(DragHandlerKind::Anchored);
  } else if (clicked.draggable) {
    // A node that is both draggable and clickable (a rail tab, a board that orbits when
    // dragged) still takes its click: the press waits for the release as a click, and moving
    // past the click slop turns it into the drag alone.
    if (auto msg = position_click()) {
      st.core.pending_click = PendingClick<Msg> { std::move(msg), st.core.cursor_x, st.core.cursor_y, single_deadline };
    } else if (clicked.click && !completed_double_tap) {
      st.core.pending_click = PendingClick<Msg> { Msg(*clicked.click), st.core.cursor_x, st.core.cursor_y, single_deadline };
    }
    start_drag(DragHandlerKind::Plain);
    if (RenderCache<Msg>* current = st.core.frame.current(); clicked.drag_key && current) {
      current->drop_target = hit::hit_test_drop(current->mounted.list(), current->layout, px, py);
    }
  } else if (clicked.on_click_at && rect) {
    if (auto msg = position_click()) {
      st.core.pending_click = PendingClick<Msg> { std::move(msg), st.core.cursor_x, st.core.cursor_y, single_deadline };
    }
  } else if (clicked.click && !completed_double_tap) {
    st.core.pending_click = PendingClick<Msg> { Msg(*clicked.click), st.core.cursor_x, st.core.cursor_y, single_deadline };
  }
}

// The pointer shape of the node under the pointer (the default without hit cache).
template <App A>
void restore_cursor(RuntimeState<A>& st, window::Backend& backend) {
  window::CursorIcon icon = window::CursorIcon::Default;
  if (st.core.frame.current()) {
    HitTree<typename A::Msg> tree = hit_tree(*st.core.frame.current());
    if (auto kind = quorvel_compositor::render::hit::hit_test_cursor(
            tree.mounted.list(), tree.layout, static_cast<float>(st.core.cursor_x), static_cast<float>(st.core.cursor_y))) {
      icon = static_cast<window::CursorIcon>(*kind);
    }
  }
  set_cursor(st, backend, icon);
}

template <App A>
void set_cursor(RuntimeState<A>& st, window::Backend& backend, window::CursorIcon icon) {
  if (st.cursor_set == icon) return;
  st.cursor_set = icon;
  backend.set_cursor(st.window.id(), icon);
}

// Ends the drag: drop onto the target under the pointer, then the end phase.
template <App A>
void end_drag_on_release(RuntimeState<A>& st, window::EventLoop& loop, const Applier<typename A::Msg>& out) {
  if (!st.core.drag) return;
  DragState<typename A::Msg> d = std::move(*st.core.drag);
  st.core.drag.reset();
  if (d.source) {
    build_hit_cache(st);
    if (st.core.frame.current()) {
      const auto& cache = *st.core.frame.current();
      if (auto t = quorvel_compositor::render::hit::hit_test_drop(cache.mounted.list(), cache.layout,
                                                                 static_cast<float>(st.core.cursor_x),
                                                                 static_cast<float>(st.core.cursor_y))) {
        if (const auto& drop = cache.mounted.nodes[*t].rare().on_drop) {
          if (auto msg = (*drop)(*d.source)) out.apply(std::move(*msg));
        }
      }
    }
  }
  auto [vx, vy] = compute_drag_velocity(d.samples, loop.now());
  if (auto msg = d.call(quorvel_compositor::DragPhase::End, 0, 0, vx, vy)) out.apply(std::move(*msg));
  invalidar_render(st);
  loop.request_redraw(st.window.id());
}

template <App A>
void handle_left_release(RuntimeState<A>& st, window::EventLoop& loop, const Applier<typename A::Msg>& out) {
  if (st.drag_cursor) {
    st.drag_cursor.reset();
    restore_cursor(st, loop.backend());
  }
  st.pending_long_press.reset();
  st.drag_out_done = false;
  if (st.core.pending_click) {
    PendingClick<typename A::Msg> pending = std::move(*st.core.pending_click);
    st.core.pending_click.reset();
    if (pending.deadline && *pending.deadline > loop.now()) {
      pending.armed = true;
      st.core.pending_click.emplace(std::move(pending));
    } else if (pending.message) {
      out.apply(std::move(*pending.message));
    }
  }
  finish_selection(st);
  end_drag_on_release(st, loop, out);
}

template <App A>
void handle_right_press(RuntimeState<A>& st) {
  using Msg = typename A::Msg;
  build_hit_cache(st);
  if (!st.core.frame.current()) return;
  HitTree<Msg> tree = hit_tree(*st.core.frame.current());
  const float px = static_cast<float>(st.core.cursor_x);
  const float py = static_cast<float>(st.core.cursor_y);
  auto i = quorvel_compositor::render::hit::hit_test_right_click(tree.mounted.list(), tree.layout, px, py);
  if (!i) return;
  const auto& rare = tree.mounted.nodes[*i].rare();
  auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
  std::optional<Msg> msg;
  if (rare.on_right_click_screen) {
    msg = (*rare.on_right_click_screen)(px, py, r.w, r.h);
  } else if (rare.on_right_click_at) {
    msg = (*rare.on_right_click_at)(px - r.x, py - r.y, r.w, r.h);
  } else {
    msg = rare.on_right_click;
  }
  if (msg) st.core.pending_right_click = PendingClick<Msg> { std::move(msg), st.core.cursor_x, st.core.cursor_y };
}

// The right click waiting since the press, unless the pointer moved past the click slop.
template <App A>
void handle_right_release(RuntimeState<A>& st, const Applier<typename A::Msg>& out) {
  if (!st.core.pending_right_click) return;
  PendingClick<typename A::Msg> taken = std::move(*st.core.pending_right_click);
  st.core.pending_right_click.reset();
  if (taken.message) out.apply(std::move(*taken.message));
}

template <App A>
void handle_middle_press(RuntimeState<A>& st, const Applier<typename A::Msg>& out) {
  build_hit_cache(st);
  if (!st.core.frame.current()) return;
  HitTree<typename A::Msg> tree = hit_tree(*st.core.frame.current());
  auto i = quorvel_compositor::render::hit::hit_test_middle_click(
      tree.mounted.list(), tree.layout, static_cast<float>(st.core.cursor_x), static_cast<float>(st.core.cursor_y));
  if (!i) return;
  if (const auto& msg = tree.mounted.nodes[*i].rare().on_middle_click) out.apply(typename A::Msg(*msg));
}

// Pointer moved: cancel presses that moved too far, drive the drag or the hover, then the
// pointer-move handler under the pointer.
template <App A>
void handle_cursor_moved(RuntimeState<A>& st, window::EventLoop& loop, double x, double y,
                         const Applier<typename A::Msg>& out) {
  using Msg = typename A::Msg;
  namespace hit = quorvel_compositor::render::hit;
  st.core.move_pointer(x, y);
  if (st.pending_long_press && std::hypot(x - st.pending_long_press->x, y - st.pending_long_press->y) > LONG_PRESS_SLOP) {
    st.pending_long_press.reset();
  }
  if (extend_selection(st)) {
    invalidar_render(st);
    loop.request_redraw(st.window.id());
  }
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  if (st.core.drag) {
    drag_move(st, loop, out);
  } else if (st.core.frame.current()) {
    // Hover: the leave message is the one kept when the node became hovered, so it belongs to
    // that node even when a re-render has moved other nodes into its index.
    HitTree<Msg> tree = hit_tree(*st.core.frame.current());
    std::optional<std::size_t> now_hovered = hit::hit_test_hover(tree.mounted.list(), tree.layout, px, py);
    if (now_hovered != st.core.hovered) {
      std::optional<Msg> leave = std::move(st.hover_leave);
      st.hover_leave.reset();
      std::optional<Msg> enter;
      if (now_hovered) {
        const auto& rare = tree.mounted.nodes[*now_hovered].rare();
        enter = rare.on_pointer_enter;
        st.hover_leave = rare.on_pointer_leave;
      }
      restore_cursor(st, loop.backend());
      st.core.hovered = now_hovered;
      invalidar_render(st);
      loop.request_redraw(st.window.id());
      if (leave) out.apply(std::move(*leave));
      if (enter) out.apply(std::move(*enter));
    }
  }
  if (!st.core.frame.current()) return;
  HitTree<Msg> tree = hit_tree(*st.core.frame.current());
  if (auto i = hit::hit_test_pointer_move(tree.mounted.list(), tree.layout, px, py)) {
    if (auto r = rect_of(tree, *i)) {
      if (const auto& move = tree.mounted.nodes[*i].rare().on_pointer_move) {
        if (auto msg = (*move)(px - r->x, py - r->y, r->w, r->h)) out.apply(std::move(*msg));
      }
    }
  }
}

template <App A>
void drag_move(RuntimeState<A>& st, window::EventLoop& loop, const Applier<typename A::Msg>& out) {
  using Msg = typename A::Msg;
  namespace hit = quorvel_compositor::render::hit;
  DragState<Msg>& d = *st.core.drag;
  const float dx = static_cast<float>(st.core.cursor_x - d.last_x);
  const float dy = static_cast<float>(st.core.cursor_y - d.last_y);
  d.last_x = st.core.cursor_x;
  d.last_y = st.core.cursor_y;
  bool changed = false;
  if (dx != 0.0f || dy != 0.0f) {
    if (d.kind == DragHandlerKind::Velocity) d.push_sample({ loop.now(), dx, dy });
    if (auto msg = d.call(quorvel_compositor::DragPhase::Move, dx, dy)) out.apply_keeping_cache(std::move(*msg));
    loop.request_redraw(st.window.id());
  }
  if (!st.core.drag || !st.core.drag->source) return;
  DragState<Msg>& dd = *st.core.drag;
  std::optional<std::size_t> target;
  std::optional<Msg> spring_msg;
  if (RenderCache<Msg>* current = st.core.frame.current()) {
    target = hit::hit_test_drop(current->mounted.list(), current->layout, static_cast<float>(st.core.cursor_x),
                                static_cast<float>(st.core.cursor_y));
    if (target != current->drop_target) {
      current->drop_target = target;
      changed = true;
    }
    if (auto fired = paso_del_resorte(&dd.spring, target.has_value(), target.value_or(0), loop.now())) {
      spring_msg = current->mounted.nodes[*fired].rare().on_drop_hover;
    }
  }
  window::CursorIcon shape = st.core.modifiers.ctrl ? window::CursorIcon::Copy
                             : target               ? window::CursorIcon::Grabbing
                                                    : window::CursorIcon::NoDrop;
  if (st.drag_cursor != shape) {
    st.drag_cursor = shape;
    set_cursor(st, loop.backend(), shape);
  }
  dd.over_target = target.has_value();
  if (dd.payload) changed = true;
  if (!st.drag_out_done && dd.payload && !dd.payload->paths.empty()) {
    window::PhysicalSize size = st.gpu->size();
    if (st.core.cursor_x < 0 || st.core.cursor_y < 0 || st.core.cursor_x >= size.width || st.core.cursor_y >= size.height) {
      quorvel_hal::aviso::escribir("quorvel: arrastre entregado al compositor — {} archivo(s)", dd.payload->paths.size());
      quorvel_hal::aviso::escribir("quorvel: …pero no hay puente (¿X11?), se queda adentro");
      st.drag_out_done = true;
      dd.payload.reset();
      if (st.drag_cursor) {
        st.drag_cursor.reset();
        set_cursor(st, loop.backend(), window::CursorIcon::Default);
      }
      changed = true;
    }
  }
  if (spring_msg) {
    out.apply_keeping_cache(std::move(*spring_msg));
    loop.request_redraw(st.window.id());
  } else if (changed) {
    loop.request_redraw(st.window.id());
  }
}

// Focus loss: the drag ends with zero deltas and no drop, and the normal pointer shape returns.
template <App A>
void end_drag_on_focus_loss(RuntimeState<A>& st, window::EventLoop& loop, const Applier<typename A::Msg>& out) {
  if (!st.core.drag) return;
  DragState<typename A::Msg> d = std::move(*st.core.drag);
  st.core.drag.reset();
  if (auto msg = d.call(quorvel_compositor::DragPhase::End, 0, 0, 0, 0)) out.apply(std::move(*msg));
  if (st.drag_cursor) {
    st.drag_cursor.reset();
    restore_cursor(st, loop.backend());
  }
}

// The topmost node of the hit tree with a scale handler: the handler and the point relative
// to its rectangle.
template <class Msg>
struct ScaleHit {
  quorvel_compositor::GestureHandler<Msg> handler;
  float x { 0 };
  float y { 0 };
};
template <class Msg>
std::optional<ScaleHit<Msg>> scale_hit_from_cache(const RenderCache<Msg>& cache, float x, float y, bool rotate) {
  namespace hit = quorvel_compositor::render::hit;
  HitTree<Msg> tree = hit_tree(cache);
  auto i = rotate ? hit::hit_test_rotate(tree.mounted.list(), tree.layout, x, y)
                  : hit::hit_test_scale(tree.mounted.list(), tree.layout, x, y);
  if (!i) return std::nullopt;
  const auto& rare = tree.mounted.nodes[*i].rare();
  auto handler = rotate ? rare.on_rotate : rare.on_scale;
  if (!handler) return std::nullopt;
  auto r = rect_of(tree, *i);
  return ScaleHit<Msg> { handler, r ? x - r->x : 0.0f, r ? y - r->y : 0.0f };
}

// One wheel step in lines: Ctrl zooms through a scale handler under the pointer; otherwise the
// scroll chain under the pointer takes the delta.
template <App A>
void process_wheel(RuntimeState<A>& st, float dx, float dy, const Applier<typename A::Msg>& out) {
  using Msg = typename A::Msg;
  namespace hit = quorvel_compositor::render::hit;
  const float px = static_cast<float>(st.core.cursor_x);
  const float py = static_cast<float>(st.core.cursor_y);
  if (st.core.modifiers.ctrl && st.core.frame.current()) {
    if (auto s = scale_hit_from_cache(*st.core.frame.current(), px, py, false)) {
      if (auto msg = (*s->handler)(quorvel_compositor::GesturePhase::Update, factor_de_zoom(dy), s->x, s->y)) {
        out.apply(std::move(*msg));
      }
      return;
    }
  }
  if (!st.core.frame.current()) return;
  HitTree<Msg> tree = hit_tree(*st.core.frame.current());
  std::vector<std::size_t> chain = hit::hit_test_scroll_chain(tree.mounted.list(), tree.layout, px, py);
  std::vector<Msg> messages = hit::consume_scroll_chain(tree.mounted, chain, dx, dy);
  for (Msg& m : messages) out.apply(std::move(m));
}

template <App A>
void handle_wheel(RuntimeState<A>& st, window::EventLoop& loop, const window::MouseWheel& wheel,
                  const Applier<typename A::Msg>& out) {
  auto [dx, dy] = delta_de_rueda(wheel, quorvel_entrada::politica_rueda());
  if (!st.core.frame.current()) {
    auto [sx, sy] = st.pending_wheel.value_or(std::pair { 0.0f, 0.0f });
    st.pending_wheel = std::pair { sx + dx, sy + dy };
    loop.request_redraw(st.window.id());
    return;
  }
  process_wheel(st, dx, dy, out);
}

template <App A>
void handle_gesture(RuntimeState<A>& st, const GestureStep& step, bool rotate, const Applier<typename A::Msg>& out) {
  if (!st.core.frame.current()) return;
  auto s = scale_hit_from_cache(*st.core.frame.current(), static_cast<float>(st.core.cursor_x), static_cast<float>(st.core.cursor_y),
                                rotate);
  if (!s) return;
  if (auto msg = (*s->handler)(step.phase, step.value, s->x, s->y)) out.apply(std::move(*msg));
}

}  // namespace quorvel_ui
