// The pointer, in every window: the buttons (clicks, drags, position clicks, right and middle
// clicks), pointer motion with hover and drags, drops, and the wheel with its gestures. One set
// of handlers works on a window's `WindowCore` through what its kind supplies (`PointerWindow`):
// how it delivers a message and redraws, its hit cache rebuilt from the model after an update,
// and the extras only the main window has (focus, text selection, double taps, long presses,
// ripples, pointer shapes, handing a drag out), which a secondary window leaves empty.
// Every handler reads the pointer position from the window core; UI thread only.
#pragma once

#include "quorvel_ui/eventloop/detail/drag.hpp"
#include "quorvel_ui/eventloop/detail/click_diag.hpp"
#include "quorvel_ui/eventloop/detail/click_hit.hpp"
#include "quorvel_ui/eventloop/detail/gestures.hpp"
#include "quorvel_ui/eventloop/detail/redraw.hpp"
#include "quorvel_ui/eventloop/detail/hit_selection.hpp"
#include "quorvel_ui/eventloop/detail/state.hpp"
#include "quorvel_ui/eventloop/detail/window_core.hpp"

#include <quorvel_compositor/identity.hpp>
#include <quorvel_compositor/render/hit.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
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
using HitTree = LastFrameNodes<Msg>;
template <class Msg>
HitTree<Msg> hit_tree(const RenderCache<Msg>& cache) {
  if (cache.overlay) return { cache.overlay->mounted, cache.overlay->layout };
  return { cache.mounted, cache.layout };
}

template <class Msg>
std::optional<quorvel_compositor::Rect> rect_of(const HitTree<Msg>& tree, std::size_t i) {
  return tree.layout.get(tree.mounted.nodes[i].layout);
}

// What the gestures of a press leave for its click: whether it completed a double tap (its
// click is then dropped) and the deadline of a single click held back for a double tap.
struct PressGestures {
  bool completed_double_tap { false };
  std::optional<window::Instant> single_deadline {};
};

// What a window kind gives the pointer handlers. A delivered message runs `update` and redraws
// the window; a secondary window may be closed by it, so the handlers touch the core again only
// while the window is `alive`.
template <class W>
concept PointerWindow = requires(W w, typename W::Msg m, const RenderCache<typename W::Msg>& cache,
                                 DragState<typename W::Msg>& drag, window::CursorIcon icon) {
  { w.core() } -> std::same_as<WindowCore<typename W::Msg>&>;
  { w.alive() } -> std::same_as<bool>;
  w.ensure_hits();  // makes the hit cache when it is absent and the window can
  { w.mount_hits() } -> std::same_as<std::optional<RenderCache<typename W::Msg>>>;  // for a press whose cache went
  w.deliver(std::move(m));
  w.deliver_keeping_cache(std::move(m));  // keeps the drop targets of the drag's start
  w.redraw();                             // draws again, the hit cache kept
  w.redraw_later();                       // draws again once the events at hand are handled
  w.repaint();                            // draws again from the model
  { w.now() } -> std::same_as<window::Instant>;
  { w.size() } -> std::same_as<window::PhysicalSize>;  // the window's inner size, in its pixels
  // The main window's extras.
  { w.press_gestures(true) } -> std::same_as<std::optional<PressGestures>>;  // none: the press ends there
  w.release_gestures();   // before the waiting click is taken
  w.release_selection();  // after it
  w.pointer_moved();
  { w.wheel_later(1.0f, 1.0f) } -> std::same_as<bool>;  // whether the step waits for a later tree
  w.restore_cursor();
  w.end_drag_cursor();
  w.drag_cursor(icon);
  { w.drag_out(drag) } -> std::same_as<bool>;  // whether it changed what the window shows
};

// The extras of a window that has only what every window has: none.
template <class Msg>
struct NoMainWindowExtras {
  [[nodiscard]] std::optional<PressGestures> press_gestures(bool /*cache_existed*/) { return PressGestures {}; }
  void release_gestures() {}
  void release_selection() {}
  void pointer_moved() {}
  [[nodiscard]] bool wheel_later(float, float) { return false; }
  void restore_cursor() {}
  void end_drag_cursor() {}
  void drag_cursor(window::CursorIcon) {}
  [[nodiscard]] bool drag_out(DragState<Msg>&) { return false; }
};

template <PointerWindow W>
void handle_left_press(W& w) {
  using Msg = typename W::Msg;
  namespace hit = quorvel_compositor::render::hit;
  WindowCore<Msg>& core = w.core();
  const bool cache_existed = core.frame.current() != nullptr;
  w.ensure_hits();
  if (!core.frame.current()) return;
  const std::optional<PressGestures> gestures = w.press_gestures(cache_existed);
  if (!gestures || !w.alive()) return;
  const float px = static_cast<float>(core.cursor_x);
  const float py = static_cast<float>(core.cursor_y);
  // The click hit, from freshly mounted views when a gesture discarded the cache (the stale
  // frame stays readable for what follows in the batch).
  std::optional<RenderCache<Msg>> fresh;
  if (!core.frame.current()) fresh = w.mount_hits();
  const RenderCache<Msg>* cache = core.frame.current() ? core.frame.current() : fresh ? &*fresh : nullptr;
  if (cache == nullptr) return;
  HitTree<Msg> tree = hit_tree(*cache);
  const std::optional<ClickHit<Msg>> found = lookup_click_hit(tree.mounted, tree.layout, px, py);
  if (!found) return;
  const ClickHit<Msg>& clicked = *found;
  const auto& rect = found->rect;
  std::shared_ptr<const quorvel_compositor::CargaArrastre> payload =
      fresh ? nullptr : tree.mounted.nodes[found->node].rare().drag_contents;
  const std::optional<window::Instant> single_deadline = gestures->single_deadline;
  auto position_click = [&]() -> std::optional<Msg> {
    if (!clicked.on_click_at || !rect) return std::nullopt;
    auto msg = (*clicked.on_click_at)(px - rect->x, py - rect->y, rect->w, rect->h);
    if (gestures->completed_double_tap) return std::nullopt;
    return msg;
  };
  auto wait_for_release = [&](Msg msg) {
    core.pending_click = PendingClick<Msg> { std::move(msg), core.cursor_x, core.cursor_y, single_deadline };
  };
  // Drags, position clicks and plain clicks.
  auto start_drag = [&](DragHandlerKind kind) {
    DragState<Msg> d;
    d.kind = kind;
    d.source = clicked.drag_key;
    d.payload = payload;
    d.plain = clicked.draggable;
    d.at = kind == DragHandlerKind::Velocity ? clicked.draggable_screen : clicked.draggable_at;
    d.last_x = core.cursor_x;
    d.last_y = core.cursor_y;
    if (kind == DragHandlerKind::Anchored && rect) {
      d.press_x = px - rect->x;
      d.press_y = py - rect->y;
    }
    core.drag.emplace(std::move(d));
    w.redraw();
  };
  if (clicked.draggable_screen) {
    start_drag(DragHandlerKind::Velocity);
  } else if (clicked.draggable_at && rect) {
    if (auto msg = position_click()) {
      if (clicked.drag_key || single_deadline) {
        wait_for_release(std::move(*msg));
      } else {
        w.deliver(std::move(*msg));
        if (!w.alive()) return;
      }
    }
    start_drag(DragHandlerKind::Anchored);
  } else if (clicked.draggable) {
    // A node that is both draggable and clickable (a rail tab, a board that orbits when
    // dragged) still takes its click: the press waits for the release as a click, and moving
    // past the click slop turns it into the drag alone.
    if (auto msg = position_click()) {
      wait_for_release(std::move(*msg));
    } else if (clicked.click && !gestures->completed_double_tap) {
      wait_for_release(Msg(*clicked.click));
    }
    start_drag(DragHandlerKind::Plain);
    if (RenderCache<Msg>* current = core.frame.current(); clicked.drag_key && current) {
      current->drop_target = hit::hit_test_drop(current->mounted.list(), current->layout, px, py);
    }
  } else if (clicked.on_click_at && rect) {
    if (auto msg = position_click()) wait_for_release(std::move(*msg));
  } else if (clicked.click && !gestures->completed_double_tap) {
    wait_for_release(Msg(*clicked.click));
  }
}

// Ends the drag: drop onto the target under the pointer, then the end phase.
template <PointerWindow W>
void end_drag_on_release(W& w) {
  using Msg = typename W::Msg;
  WindowCore<Msg>& core = w.core();
  if (!core.drag) return;
  DragState<Msg> d = std::move(*core.drag);
  core.drag.reset();
  if (d.source) {
    w.ensure_hits();
    if (const RenderCache<Msg>* cache = core.frame.current()) {
      if (auto t = quorvel_compositor::render::hit::hit_test_drop(cache->mounted.list(), cache->layout,
                                                                 static_cast<float>(core.cursor_x),
                                                                 static_cast<float>(core.cursor_y))) {
        if (const auto& drop = cache->mounted.nodes[*t].rare().on_drop) {
          if (auto msg = (*drop)(*d.source)) w.deliver(std::move(*msg));
        }
      }
    }
  }
  // The core is not touched again: the drop may have closed the window.
  auto [vx, vy] = compute_drag_velocity(d.samples, w.now());
  if (auto msg = d.call(quorvel_compositor::DragPhase::End, 0, 0, vx, vy)) w.deliver(std::move(*msg));
  if (w.alive()) w.repaint();
}

template <PointerWindow W>
void handle_left_release(W& w) {
  using Msg = typename W::Msg;
  WindowCore<Msg>& core = w.core();
  w.release_gestures();
  if (core.pending_click) {
    PendingClick<Msg> pending = std::move(*core.pending_click);
    core.pending_click.reset();
    if (pending.deadline && *pending.deadline > w.now()) {
      pending.armed = true;
      core.pending_click.emplace(std::move(pending));
    } else if (pending.message) {
      w.deliver(std::move(*pending.message));
      if (!w.alive()) return;
    }
  }
  w.release_selection();
  end_drag_on_release(w);
}

template <PointerWindow W>
void handle_right_press(W& w) {
  using Msg = typename W::Msg;
  WindowCore<Msg>& core = w.core();
  w.ensure_hits();
  if (!core.frame.current()) return;
  HitTree<Msg> tree = hit_tree(*core.frame.current());
  const float px = static_cast<float>(core.cursor_x);
  const float py = static_cast<float>(core.cursor_y);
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
  if (msg) core.pending_right_click = PendingClick<Msg> { std::move(msg), core.cursor_x, core.cursor_y };
}

// The right click waiting since the press, unless the pointer moved past the click slop.
template <PointerWindow W>
void handle_right_release(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  if (!core.pending_right_click) return;
  PendingClick<typename W::Msg> taken = std::move(*core.pending_right_click);
  core.pending_right_click.reset();
  if (taken.message) w.deliver(std::move(*taken.message));
}

template <PointerWindow W>
void handle_middle_press(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  w.ensure_hits();
  if (!core.frame.current()) return;
  HitTree<typename W::Msg> tree = hit_tree(*core.frame.current());
  auto i = quorvel_compositor::render::hit::hit_test_middle_click(
      tree.mounted.list(), tree.layout, static_cast<float>(core.cursor_x), static_cast<float>(core.cursor_y));
  if (!i) return;
  if (const auto& msg = tree.mounted.nodes[*i].rare().on_middle_click) w.deliver(typename W::Msg(*msg));
}

template <PointerWindow W>
void drag_move(W& w) {
  using Msg = typename W::Msg;
  namespace hit = quorvel_compositor::render::hit;
  WindowCore<Msg>& core = w.core();
  DragState<Msg>& d = *core.drag;
  const float dx = static_cast<float>(core.cursor_x - d.last_x);
  const float dy = static_cast<float>(core.cursor_y - d.last_y);
  d.last_x = core.cursor_x;
  d.last_y = core.cursor_y;
  bool changed = false;
  if (dx != 0.0f || dy != 0.0f) {
    if (d.kind == DragHandlerKind::Velocity) d.push_sample({ w.now(), dx, dy });
    if (auto msg = d.call(quorvel_compositor::DragPhase::Move, dx, dy)) {
      w.deliver_keeping_cache(std::move(*msg));
      if (!w.alive()) return;
    }
    w.redraw();
  }
  if (!core.drag || !core.drag->source) return;
  DragState<Msg>& dd = *core.drag;
  std::optional<std::size_t> target;
  std::optional<Msg> spring_msg;
  if (RenderCache<Msg>* current = core.frame.current(); current != nullptr && !core.pointer_beyond) {
    target = hit::hit_test_drop(current->mounted.list(), current->layout, static_cast<float>(core.cursor_x),
                                static_cast<float>(core.cursor_y));
    if (target != current->drop_target) {
      current->drop_target = target;
      changed = true;
    }
    if (auto fired = paso_del_resorte(&dd.spring, target.has_value(), target.value_or(0), w.now())) {
      spring_msg = current->mounted.nodes[*fired].rare().on_drop_hover;
    }
  }
  w.drag_cursor(core.modifiers.ctrl ? window::CursorIcon::Copy
                : target            ? window::CursorIcon::Grabbing
                                    : window::CursorIcon::NoDrop);
  dd.over_target = target.has_value();
  if (dd.payload) changed = true;
  if (w.drag_out(dd)) changed = true;
  if (spring_msg) {
    w.deliver_keeping_cache(std::move(*spring_msg));
    if (w.alive()) w.redraw();
  } else if (changed) {
    w.redraw();
  }
}

// The node of `tree` (the overlay's while there is one) known as `node`, if it is there.
template <class Msg>
const quorvel_compositor::MountedNode<Msg>* node_known_as(const RenderCache<Msg>& cache, const NodeInTree& node) {
  const quorvel_compositor::Mounted<Msg>* mounted = &cache.mounted;
  if (node.overlay) {
    if (!cache.overlay) return nullptr;
    mounted = &cache.overlay->mounted;
  }
  const auto at = quorvel_compositor::identity::find(quorvel_compositor::identity::identities(mounted->list()), node.identity);
  return at ? &mounted->nodes[*at] : nullptr;
}

// Hover, by the node's identity across frames: the pointer has left a node when the node under
// it is another one, whatever their messages, or when it is out of the window (`at` none). The
// leave message is the one the node holds now, or the copy kept when it was entered if an
// update has taken it away. Nothing happens while the pointer stays on one node, and nothing is
// drawn while the frame shown lights the node under the pointer.
template <PointerWindow W>
void hover_step(W& w, const RenderCache<typename W::Msg>& cache, std::optional<std::pair<float, float>> at) {
  using Msg = typename W::Msg;
  namespace hit = quorvel_compositor::render::hit;
  WindowCore<Msg>& core = w.core();
  HitTree<Msg> tree = hit_tree(cache);
  std::optional<std::size_t> now_hovered;
  if (at) now_hovered = hit::hit_test_hover(tree.mounted.list(), tree.layout, at->first, at->second);
  std::optional<NodeInTree> now;
  if (now_hovered) {
    now = NodeInTree { *quorvel_compositor::identity::identity_of(tree.mounted.list(), *now_hovered),
                       cache.overlay.has_value() };
  }
  // The frame shown lit what was under the pointer when it was drawn: for a frame just built,
  // the node under the pointer now; after a move the pointer may have come, over no tree, onto
  // the node the hover step last saw.
  const std::optional<std::size_t> lit = cache.overlay ? cache.overlay->hover : cache.hovered;
  const bool shown_lit = core.frame.painted() == &cache && lit == now_hovered;
  if (now == core.hover.node) {
    if (core.frame.painted() == &cache && !shown_lit) w.repaint();
    return;
  }
  std::optional<Msg> leave;
  if (core.hover.node) {
    const quorvel_compositor::MountedNode<Msg>* before = node_known_as(cache, *core.hover.node);
    leave = before != nullptr ? before->rare().on_pointer_leave : std::move(core.hover.leave);
  }
  std::optional<Msg> enter;
  core.hover = {};
  if (now_hovered) {
    const auto& rare = tree.mounted.nodes[*now_hovered].rare();
    enter = rare.on_pointer_enter;
    core.hover = HoverState<Msg> { now, rare.on_pointer_leave };
  }
  if (at) w.restore_cursor();  // out of the window the shape is not the window's to set
  if (!shown_lit) w.repaint();
  if (leave) w.deliver(std::move(*leave));
  if (enter && w.alive()) w.deliver(std::move(*enter));
}

// A frame was built: hover is resolved again on its tree at the pointer where it rests, so a
// node an update put under a pointer that did not move is entered, and the one it replaced left,
// with that frame, not at the next move; a node that stayed under the pointer (known by its key,
// or by its place in a list without keys) gets nothing. A pointer that has not moved over the
// window yet, or has left it, is over nothing. A drag keeps its own hover rules while the
// pointer is over the window.
template <PointerWindow W>
void hover_at_frame(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  const RenderCache<typename W::Msg>* shown = core.frame.painted();
  const std::optional<std::pair<float, float>> at = core.pointer();
  if (shown == nullptr || (core.drag && at)) return;
  hover_step(w, *shown, at);
}

// Whether (x, y) lies within a window of that size; anywhere, while its size is not known.
inline bool inside(window::PhysicalSize size, double x, double y) {
  if (size.width == 0 || size.height == 0) return true;
  return x >= 0 && y >= 0 && x < static_cast<double>(size.width) && y < static_cast<double>(size.height);
}
// Whether (x, y) is a pixel of the window's outermost row or column.
inline bool on_edge(window::PhysicalSize size, double x, double y) {
  return x < 1 || y < 1 || x >= static_cast<double>(size.width) - 1 || y >= static_cast<double>(size.height) - 1;
}
// Whether the pointer is over the window after a motion to (x, y). A motion from beyond the
// edges onto an edge pixel is the window system's clamp of where the pointer crossed (it does
// so once the held button that carried it out is let go), not the pointer back: the motion
// after it, or the system's word that it entered, tells.
inline bool over_window(window::PhysicalSize size, double x, double y, bool was_beyond) {
  return inside(size, x, y) && !(was_beyond && on_edge(size, x, y));
}

// Pointer moved: cancel presses that moved too far, drive the drag or the hover, then the
// pointer-move handler under the pointer.
template <PointerWindow W>
void handle_cursor_moved(W& w, double x, double y) {
  using Msg = typename W::Msg;
  namespace hit = quorvel_compositor::render::hit;
  WindowCore<Msg>& core = w.core();
  core.move_pointer(x, y, over_window(w.size(), x, y, core.pointer_beyond));
  w.pointer_moved();
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  if (core.drag) {
    drag_move(w);
  } else if (RenderCache<Msg>* current = core.frame.current()) {
    hover_step(w, *current, core.pointer());
  }
  // Beyond the window's edges the pointer is over none of its nodes.
  if (!w.alive() || !core.frame.current() || core.pointer_beyond) return;
  HitTree<Msg> tree = hit_tree(*core.frame.current());
  if (auto i = hit::hit_test_pointer_move(tree.mounted.list(), tree.layout, px, py)) {
    if (auto r = rect_of(tree, *i)) {
      if (const auto& move = tree.mounted.nodes[*i].rare().on_pointer_move) {
        if (auto msg = (*move)(px - r->x, py - r->y, r->w, r->h)) w.deliver(std::move(*msg));
      }
    }
  }
}

// The pointer left the window. The window system clamps its last motion to the edge the pointer
// crossed, so a node flush with that edge (a rail, a tool bar, a tab strip) is still under the
// last position: it is left now, nothing is lit, and no frame works hover out at that position
// until the pointer comes back. Without a hit cache an update is in, and the frame it asked for
// leaves the node.
template <PointerWindow W>
void handle_cursor_left(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  core.pointer_out = true;
  if (const RenderCache<typename W::Msg>* current = core.frame.current()) hover_step(w, *current, std::nullopt);
}

// The window system says the pointer is back over the window without saying where; where it
// knows, a motion comes with that word. Until one does the pointer is taken to be where it was
// last seen, and the next frame works hover out there, after any motion among the events at
// hand. A pointer that never moved over the window stays over nothing.
template <PointerWindow W>
void handle_cursor_entered(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  if (!core.pointer_out) return;
  core.pointer_out = false;
  if (core.pointer_seen) w.redraw_later();
}

// Focus loss: the drag ends with zero deltas and no drop, and the normal pointer shape returns.
template <PointerWindow W>
void end_drag_on_focus_loss(W& w) {
  WindowCore<typename W::Msg>& core = w.core();
  if (!core.drag) return;
  DragState<typename W::Msg> d = std::move(*core.drag);
  core.drag.reset();
  if (auto msg = d.call(quorvel_compositor::DragPhase::End, 0, 0, 0, 0)) {
    w.deliver(std::move(*msg));
    if (!w.alive()) return;
  }
  w.end_drag_cursor();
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
// scroll chain under the pointer takes the delta, each of its messages delivered in order.
template <PointerWindow W>
void process_wheel(W& w, float dx, float dy) {
  using Msg = typename W::Msg;
  namespace hit = quorvel_compositor::render::hit;
  WindowCore<Msg>& core = w.core();
  const float px = static_cast<float>(core.cursor_x);
  const float py = static_cast<float>(core.cursor_y);
  if (core.modifiers.ctrl && core.frame.current()) {
    if (auto s = scale_hit_from_cache(*core.frame.current(), px, py, false)) {
      if (auto msg = (*s->handler)(quorvel_compositor::GesturePhase::Update, zoom_factor(dy), s->x, s->y)) {
        w.deliver(std::move(*msg));
      }
      return;
    }
  }
  if (!core.frame.current()) return;
  HitTree<Msg> tree = hit_tree(*core.frame.current());
  std::vector<std::size_t> chain = hit::hit_test_scroll_chain(tree.mounted.list(), tree.layout, px, py);
  std::vector<Msg> messages = hit::consume_scroll_chain(tree.mounted, chain, dx, dy);
  for (Msg& m : messages) {
    if (!w.alive()) return;
    w.deliver(std::move(m));
  }
}

// A wheel step goes to the scroll chain under the pointer where it turned. A step the window
// keeps for later (`wheel_later`: the main window's after an update, a secondary window's
// always) is aimed at the chain of the frame it shows and delivered before the window's next
// frame to those scrollers in the model's views; any other is delivered at once, on the frame
// shown or on the model's views mounted for it.
template <PointerWindow W>
void handle_wheel(W& w, const window::MouseWheel& wheel) {
  auto [dx, dy] = wheel_delta(wheel, quorvel_entrada::politica_rueda());
  if (!w.core().modifiers.ctrl && w.wheel_later(dx, dy)) return;
  w.ensure_hits();
  process_wheel(w, dx, dy);
}

// The scroll chain of `cache`'s hit tree under (x, y), by the identities of its nodes.
template <class Msg>
std::vector<NodeInTree> scroll_chain_known(const RenderCache<Msg>& cache, float x, float y) {
  HitTree<Msg> tree = hit_tree(cache);
  std::vector<NodeInTree> out;
  for (std::size_t i : quorvel_compositor::render::hit::hit_test_scroll_chain(tree.mounted.list(), tree.layout, x, y)) {
    out.push_back({ *quorvel_compositor::identity::identity_of(tree.mounted.list(), i), cache.overlay.has_value() });
  }
  return out;
}

// The messages of waiting wheel steps on `cache`: each step's chain is the nodes of the same
// tree (main or overlay) known as its scrollers that still scroll; a scroller gone since takes
// nothing, and no other scroller takes its part.
template <class Msg>
std::vector<Msg> waiting_wheel_messages(const RenderCache<Msg>& cache, const std::vector<WheelStep>& steps) {
  namespace identity = quorvel_compositor::identity;
  std::vector<Msg> out;
  std::optional<std::vector<identity::NodeIdentity>> ids[2];
  for (const WheelStep& step : steps) {
    if (step.chain.empty()) continue;
    const bool overlay = step.chain.front().overlay;
    if (overlay && !cache.overlay) continue;
    const quorvel_compositor::Mounted<Msg>& mounted = overlay ? cache.overlay->mounted : cache.mounted;
    if (!ids[overlay]) ids[overlay] = identity::identities(mounted.list());
    std::vector<std::size_t> chain;
    for (const NodeInTree& n : step.chain) {
      if (n.overlay != overlay) continue;
      const auto at = identity::find(*ids[overlay], n.identity);
      if (at && mounted.nodes[*at].has(quorvel_compositor::Handlers::Scroll)) chain.push_back(*at);
    }
    for (Msg& m : quorvel_compositor::render::hit::consume_scroll_chain(mounted, chain, step.dx, step.dy)) {
      out.push_back(std::move(m));
    }
  }
  return out;
}

// What became of a wheel step kept for a later tree (`aim_wheel_step`).
enum class WheelAim : std::uint8_t {
  NothingShown,  // the window has shown no frame: the step is not kept
  NoScroller,    // the frame shown has no scroller under the pointer: the step scrolls nothing
  Waiting,       // the step waits in the window's `pending_wheel`
};

// Aims a wheel step at the scroll chain that the window's painted frame, current or stale (what
// the user sees), has under the pointer, and keeps it in the window's waiting steps, summed with
// the step before it when that one went to the same chain.
template <class Msg>
WheelAim aim_wheel_step(WindowCore<Msg>& core, float dx, float dy) {
  const RenderCache<Msg>* seen = core.frame.painted_frame();
  if (seen == nullptr) return WheelAim::NothingShown;
  std::vector<NodeInTree> chain =
      scroll_chain_known(*seen, static_cast<float>(core.cursor_x), static_cast<float>(core.cursor_y));
  if (chain.empty()) return WheelAim::NoScroller;
  if (!core.pending_wheel.empty() && core.pending_wheel.back().chain == chain) {
    core.pending_wheel.back().dx += dx;
    core.pending_wheel.back().dy += dy;
  } else {
    core.pending_wheel.push_back(WheelStep { std::move(chain), dx, dy });
  }
  return WheelAim::Waiting;
}

template <PointerWindow W>
void handle_gesture(W& w, const GestureStep& step, bool rotate) {
  WindowCore<typename W::Msg>& core = w.core();
  if (!core.frame.current()) return;
  auto s = scale_hit_from_cache(*core.frame.current(), static_cast<float>(core.cursor_x),
                                static_cast<float>(core.cursor_y), rotate);
  if (!s) return;
  if (auto msg = (*s->handler)(step.phase, step.value, s->x, s->y)) w.deliver(std::move(*msg));
}

// ---- The main window.

// The views of the model mounted and laid out for hit testing, without painting, in trees of
// their own: the window's tree keeps the retained shape of its last painted frame. The
// animations take their values at `now` from copies of the registries, so a node that slides
// is hit where it is drawn, and the registries move on only with the frames. With
// `mount_only` the views are only mounted where they can be (see `FrameRequest`): the nodes
// and their handlers, which is no hit cache.
template <App A>
RenderCache<typename A::Msg> mount_for_hits(RuntimeState<A>& st, window::Instant now, bool mount_only = false) {
  using Msg = typename A::Msg;
  namespace frame = quorvel_compositor::frame;
  window::PhysicalSize size = st.gpu->size();
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  quorvel_compositor::anim::AnimRegistry anims = st.anims;
  quorvel_compositor::anim::SizeAnimRegistry sizes = st.size_anims;
  quorvel_compositor::hero::HeroRegistry heroes = st.heroes;
  const FrameAnimations animations { anims, sizes, heroes };
  AnimationsMoving moving;
  const frame::FrameHooks<Msg> hooks {
    .view_built = [&](quorvel_compositor::View<Msg>& view) { animate_view(animations, view, now, moving); },
    .layout_done = [&](quorvel_compositor::Mounted<Msg>& laid, const quorvel_compositor::ComputedLayout& layout) {
      animate_laid_out(animations, laid, layout, now, moving);
    },
  };
  const frame::FrameRequest request { .width = static_cast<float>(size.width),
                                      .height = static_cast<float>(size.height),
                                      .pointer = st.core.pointer(),
                                      .find_drop_target = false,
                                      .mount_only = mount_only };
  return frame_or_fail(frame::build_frame<Msg>(main_frame_views<A>(*st.model), request,
                                               { tree, overlay_tree, st.memos, *st.typesetter }, {}, hooks),
                       "layout");
}

// Makes the hit cache from the current model when it is absent. The stale painted frame stays
// as it is: the accessibility tree was published from it, and the next frame mounts into it.
template <App A>
void build_hit_cache(RuntimeState<A>& st, window::Instant now) {
  if (st.core.frame.current() || !st.model) return;
  st.core.frame.set_hits(mount_for_hits(st, now));
}

// How the main window's pointer handlers hand a message on: `apply_at` runs `update`,
// invalidates the render caches and asks for a redraw; `apply_keeping_cache_at` does the same
// without invalidating (drag moves, so the drop targets of the drag's start stay in use).
// Each call passes on its own source location, so the watchdog tells the handlers' update
// sites apart.
template <class Msg>
struct Applier {
  std::function<void(Msg, std::source_location)> apply_at;
  std::function<void(Msg, std::source_location)> apply_keeping_cache_at;
};

// The click diagnostic's lines for this press, on the hit tree.
template <App A>
void diagnose_click(const RuntimeState<A>& st, bool cache_existed) {
  namespace hit = quorvel_compositor::render::hit;
  HitTree<typename A::Msg> tree = hit_tree(*st.core.frame.current());
  std::optional<ClickDiagWinner> winner;
  if (auto i = hit::hit_test_click(tree.mounted.list(), tree.layout, static_cast<float>(st.core.cursor_x),
                                   static_cast<float>(st.core.cursor_y))) {
    const auto& node = tree.mounted.nodes[*i];
    winner = ClickDiagWinner { *i, node.on_click.has_value(), static_cast<bool>(node.rare().on_click_screen) };
  }
  for (const std::string& line :
       click_diagnosis_lines(tree.mounted.list(), tree.layout, st.core.cursor_x, st.core.cursor_y, cache_existed, winner)) {
    quorvel_hal::aviso::write_line(line);
  }
}

template <App A>
void set_cursor(RuntimeState<A>& st, window::Backend& backend, window::CursorIcon icon) {
  if (st.cursor_set == icon) return;
  st.cursor_set = icon;
  backend.set_cursor(st.window.id(), icon);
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

// The main window as the pointer handlers see it: a hit cache rebuilt from the model when an
// update has discarded it, and every extra.
template <App A>
class MainPointer {
 public:
  using Msg = typename A::Msg;

  MainPointer(RuntimeState<A>& st, window::EventLoop& loop, Applier<Msg> out)
      : st_(st), loop_(loop), out_(std::move(out)) {}

  WindowCore<Msg>& core() { return st_.core; }
  bool alive() { return true; }  // no message closes the main window while a handler runs
  void ensure_hits() { build_hit_cache(st_, loop_.now()); }
  std::optional<RenderCache<Msg>> mount_hits() { return mount_for_hits(st_, loop_.now()); }
  void deliver(Msg m, std::source_location site = std::source_location::current()) { out_.apply_at(std::move(m), site); }
  void deliver_keeping_cache(Msg m, std::source_location site = std::source_location::current()) {
    out_.apply_keeping_cache_at(std::move(m), site);
  }
  void redraw() { loop_.request_redraw(st_.window.id()); }
  void redraw_later() { redraw(); }  // the main window's frames wait for the events at hand
  void repaint() {
    invalidar_render(st_);
    redraw();
  }
  window::Instant now() { return loop_.now(); }
  window::PhysicalSize size() { return loop_.backend().inner_size(st_.window.id()); }

  // The click diagnostic, then what a press does before its click: a screen-anchored press
  // ends here; focus, selection, double tap, long press and ripple.
  std::optional<PressGestures> press_gestures(bool cache_existed) {
    namespace hit = quorvel_compositor::render::hit;
    if (click_diag_enabled()) diagnose_click(st_, cache_existed);
    WindowCore<Msg>& core = st_.core;
    const float px = static_cast<float>(core.cursor_x);
    const float py = static_cast<float>(core.cursor_y);
    {
      HitTree<Msg> tree = hit_tree(*core.frame.current());
      if (auto i = hit::hit_test_click(tree.mounted.list(), tree.layout, px, py)) {
        const auto& node = tree.mounted.nodes[*i];
        if (const auto& screen = node.rare().on_click_screen) {
          auto r = rect_of(tree, *i);
          std::optional<Msg> msg = r && r->w > 0.5f ? (*screen)(r->x, r->y, r->w, r->h) : (*screen)(px, py, 0, 0);
          if (msg) core.pending_click = PendingClick<Msg> { std::move(msg), core.cursor_x, core.cursor_y };
          return std::nullopt;
        }
      }
    }
    // Focus by pointer.
    {
      HitTree<Msg> tree = hit_tree(*core.frame.current());
      if (auto key = hit::hit_test_focusable(tree.mounted.list(), tree.layout, px, py); key && key != st_.focus) {
        st_.focus = key;
        invalidar_render(st_);
      }
    }
    // A selection starts on selectable text; a press elsewhere removes the one there is.
    if (core.frame.current() && start_selection(st_)) {
      repaint();
    } else if (st_.selection) {
      st_.selection.reset();
      publicar_seleccion(std::nullopt);
      repaint();
    }
    // Double tap, long press, ripple.
    const window::Instant at = now();
    PressGestures out;
    if (core.frame.current()) {
      HitTree<Msg> tree = hit_tree(*core.frame.current());
      if (auto i = hit::hit_test_double_tap(tree.mounted.list(), tree.layout, px, py)) {
        const auto& node = tree.mounted.nodes[*i];
        const bool holds_back = node.rare().double_tap_exclusive;
        if (double_tap_qualifies(st_.last_tap, at, core.cursor_x, core.cursor_y)) {
          st_.last_tap.reset();
          if (holds_back) {
            core.pending_click.reset();
            out.completed_double_tap = true;
          }
          auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
          GestureResolved<Msg> g { node.rare().on_double_tap_at, node.rare().on_double_tap };
          if (auto msg = g.resolve(px - r.x, py - r.y, r.w, r.h)) deliver(std::move(*msg));
        } else {
          st_.last_tap = LastTap { at, core.cursor_x, core.cursor_y };
          if (holds_back) out.single_deadline = at + DOUBLE_TAP_WINDOW;
        }
      } else {
        st_.last_tap = LastTap { at, core.cursor_x, core.cursor_y };
      }
    }
    if (core.frame.current()) {
      HitTree<Msg> tree = hit_tree(*core.frame.current());
      if (auto i = hit::hit_test_long_press(tree.mounted.list(), tree.layout, px, py)) {
        const auto& node = tree.mounted.nodes[*i];
        auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
        st_.pending_long_press = PendingLongPress<Msg> {
          .gesture = { node.rare().on_long_press_at, node.rare().on_long_press },
          .local_x = px - r.x, .local_y = py - r.y, .width = r.w, .height = r.h,
          .deadline = at + LONG_PRESS_DELAY, .x = core.cursor_x, .y = core.cursor_y };
      }
    }
    // The press ripple of the topmost node that has one; the next frame draws it.
    if (core.frame.current()) {
      HitTree<Msg> tree = hit_tree(*core.frame.current());
      if (auto i = hit::hit_test_ripple(tree.mounted.list(), tree.layout, px, py)) {
        const auto& spec = *tree.mounted.nodes[*i].rare_props().ripple;
        auto r = rect_of(tree, *i).value_or(quorvel_compositor::Rect {});
        st_.ripples.trigger(spec.key, px - r.x, py - r.y, spec.color, spec.duration, at);
        repaint();
      }
    }
    return out;
  }

  void release_gestures() {
    end_drag_cursor();
    st_.pending_long_press.reset();
    st_.drag_out_done = false;
  }
  void release_selection() { finish_selection(st_); }

  // A wheel step while the painted frame is stale waits, aimed at the chain that frame shows
  // under the pointer; the runtime delivers the waiting steps before it builds the next frame,
  // or before any other message. So a burst of steps costs its frame and at most one mount of
  // the views besides, not a mount each, and the frame that follows it shows it.
  bool wheel_later(float dx, float dy) {
    if (st_.core.frame.painted()) return false;  // the frame shown answers at once
    switch (aim_wheel_step(st_.core, dx, dy)) {
      case WheelAim::NothingShown: return false;
      case WheelAim::NoScroller: return true;
      case WheelAim::Waiting: break;
    }
    redraw();
    return true;
  }

  void pointer_moved() {
    const WindowCore<Msg>& core = st_.core;
    if (st_.pending_long_press &&
        std::hypot(core.cursor_x - st_.pending_long_press->x, core.cursor_y - st_.pending_long_press->y) > LONG_PRESS_SLOP) {
      st_.pending_long_press.reset();
    }
    if (extend_selection(st_)) repaint();
  }

  void restore_cursor() { quorvel_ui::restore_cursor(st_, loop_.backend()); }
  void end_drag_cursor() {
    if (!st_.drag_cursor) return;
    st_.drag_cursor.reset();
    restore_cursor();
  }
  void drag_cursor(window::CursorIcon shape) {
    if (st_.drag_cursor == shape) return;
    st_.drag_cursor = shape;
    set_cursor(st_, loop_.backend(), shape);
  }

  // A drag of files carried out of the window is offered to the desktop once; there is no
  // bridge to it here, so the drag goes on inside without its files.
  bool drag_out(DragState<Msg>& d) {
    if (st_.drag_out_done || !d.payload || d.payload->paths.empty()) return false;
    const WindowCore<Msg>& core = st_.core;
    window::PhysicalSize size = st_.gpu->size();
    if (core.cursor_x >= 0 && core.cursor_y >= 0 && core.cursor_x < size.width && core.cursor_y < size.height) return false;
    quorvel_hal::aviso::escribir("quorvel: arrastre entregado al compositor — {} archivo(s)", d.payload->paths.size());
    quorvel_hal::aviso::escribir("quorvel: …pero no hay puente (¿X11?), se queda adentro");
    st_.drag_out_done = true;
    d.payload.reset();
    if (st_.drag_cursor) {
      st_.drag_cursor.reset();
      set_cursor(st_, loop_.backend(), window::CursorIcon::Default);
    }
    return true;
  }

 private:
  RuntimeState<A>& st_;
  window::EventLoop& loop_;
  Applier<Msg> out_;
};

}  // namespace quorvel_ui
