// What every window keeps, the main one and the secondary ones alike: the pointer and the
// modifiers, the drag, the hovered node, the presses waiting for their
// release, and the last frame. UI thread only.
#pragma once

#include "quorvel_ui/eventloop/detail/drag.hpp"

#include <quorvel_compositor/frame.hpp>
#include <quorvel_compositor/identity.hpp>
#include <quorvel_entrada/entrada.hpp>
#include <window/event_loop.hpp>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel_ui {

// What the last full frame leaves for hit testing and the accessibility tree: the frame
// sequence's record, and its overlay part.
template <class Msg>
using OverlayCache = quorvel_compositor::frame::OverlayFrame<Msg>;
template <class Msg>
using RenderCache = quorvel_compositor::frame::Frame<Msg>;

// A summary of the last painted frame, read by the retained-frame test.
struct LastFrame {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  bool animating { false };
  bool ripples { false };
  bool overlay { false };
  bool gpu_passes { false };
};

// The scene last painted at its size: under QUORVEL_SKIP an equal one is not presented again.
struct FrameFingerprint {
  std::uint64_t fingerprint { 0 };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  friend bool operator==(const FrameFingerprint&, const FrameFingerprint&) = default;
};

// The node list and layout of the last frame, current or stale.
template <class Msg>
struct LastFrameNodes {
  const quorvel_compositor::Mounted<Msg>& mounted;
  const quorvel_compositor::ComputedLayout& layout;
};

// The last frame of a window. The painted frame is in one of three states: none yet; current,
// answering every hit test; or stale once an update has changed the model, when its node list
// and layout stay readable until the next frame mounts and lays out into their storage: they
// are what the accessibility tree was published from, so an action that arrives in the same
// batch as the update, or after a press there, resolves the ids the assistive tool was given.
// A press after the update hits the model's views mounted apart for hit testing, which leave
// the painted frame as it is; a wheel step there is aimed at the painted frame, overlay
// included, the one the user saw. Every new hit tree takes a new generation. What the window
// shows is remembered apart: it outlives the node lists.
template <class Msg>
class KeptFrame {
 public:
  // The hit cache: the views mounted for hit testing since the painted frame went stale, else
  // the painted frame while it is current.
  [[nodiscard]] RenderCache<Msg>* current() { return current_ptr(); }
  [[nodiscard]] const RenderCache<Msg>* current() const { return const_cast<KeptFrame*>(this)->current_ptr(); }

  // The hit cache's nodes, else the painted frame's, current or stale.
  [[nodiscard]] std::optional<LastFrameNodes<Msg>> nodes() const {
    if (hits_) return LastFrameNodes<Msg> { hits_->mounted, hits_->layout };
    return painted_nodes();
  }

  // The painted frame's nodes, current or stale.
  [[nodiscard]] std::optional<LastFrameNodes<Msg>> painted_nodes() const {
    if (const RenderCache<Msg>* f = painted_frame()) return LastFrameNodes<Msg> { f->mounted, f->layout };
    return std::nullopt;
  }

  // The painted frame, current or stale: what the window shows.
  [[nodiscard]] const RenderCache<Msg>* painted_frame() const {
    if (const auto* c = std::get_if<Current>(&state_)) return &c->frame;
    if (const auto* s = std::get_if<Stale>(&state_)) return &s->frame;
    return nullptr;
  }

  // The painted frame while it is current.
  [[nodiscard]] const RenderCache<Msg>* painted() const {
    const auto* c = std::get_if<Current>(&state_);
    return c != nullptr ? &c->frame : nullptr;
  }

  // The summary of the last painted frame, current or stale.
  [[nodiscard]] const std::optional<LastFrame>& summary() const {
    static const std::optional<LastFrame> none;
    if (const auto* c = std::get_if<Current>(&state_)) return c->summary;
    if (const auto* s = std::get_if<Stale>(&state_)) return s->summary;
    return none;
  }

  // A painted frame (a secondary window's has no summary).
  void set(RenderCache<Msg> frame, std::optional<LastFrame> summary) {
    state_ = Current { std::move(frame), summary };
    hits_.reset();
    ++generation_;
    ++painted_serial_;
  }

  // The model's views mounted for hit testing while the painted frame is stale.
  void set_hits(RenderCache<Msg> frame) {
    hits_.emplace(std::move(frame));
    ++generation_;
  }

  // An update changed the model: the next frame is full, and the next hit test mounts afresh.
  void invalidate() {
    hits_.reset();
    if (auto* c = std::get_if<Current>(&state_)) {
      Stale stale { std::move(c->frame), c->summary };
      state_ = std::move(stale);
    }
  }

  // The storage of the painted frame, current or stale, for the next frame to mount and lay out
  // into; nothing is kept (read the summary first).
  quorvel_compositor::frame::Recycled<Msg> take_storage() {
    quorvel_compositor::frame::Recycled<Msg> out;
    if (auto* c = std::get_if<Current>(&state_)) {
      out = { std::move(c->frame.mounted), std::move(c->frame.layout) };
    } else if (auto* s = std::get_if<Stale>(&state_)) {
      out = { std::move(s->frame.mounted), std::move(s->frame.layout) };
    }
    state_ = std::monostate {};
    hits_.reset();
    return out;
  }

  // Forgets the painted summary: the next frame is full and presented.
  void forget_summary() {
    if (auto* c = std::get_if<Current>(&state_)) c->summary.reset();
    if (auto* s = std::get_if<Stale>(&state_)) s->summary.reset();
  }

  // Changes with every hit tree.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }
  // Changes with every painted frame; 1 for the first.
  [[nodiscard]] std::uint64_t painted_serial() const { return painted_serial_; }

  // What the window shows, when known.
  std::optional<FrameFingerprint> shown {};

 private:
  struct Current {
    RenderCache<Msg> frame;
    std::optional<LastFrame> summary;
  };
  struct Stale {
    RenderCache<Msg> frame;
    std::optional<LastFrame> summary;
  };

  RenderCache<Msg>* current_ptr() {
    if (hits_) return &*hits_;
    auto* c = std::get_if<Current>(&state_);
    return c != nullptr ? &c->frame : nullptr;
  }

  std::variant<std::monostate, Current, Stale> state_ {};
  std::optional<RenderCache<Msg>> hits_ {};
  std::uint64_t generation_ { 0 };
  std::uint64_t painted_serial_ { 0 };
};

// A node of a window's hit tree as it is known across frames: its identity
// (quorvel_compositor/identity.hpp) and which of the window's trees it is in, the main one or
// the overlay.
struct NodeInTree {
  quorvel_compositor::identity::NodeIdentity identity { 0 };
  bool overlay { false };
  friend bool operator==(const NodeInTree&, const NodeInTree&) = default;
};

// A wheel step aimed at the scroll chain a painted frame showed under the pointer (its
// scrollers known by identity, innermost first), waiting for a tree of the current model;
// steps over one chain are summed.
struct WheelStep {
  std::vector<NodeInTree> chain {};
  float dx { 0 };
  float dy { 0 };
};

// The hovered node as the hover step keeps it from one pointer move to the next, and a copy of
// its leave message for when an update has taken the node away before the pointer leaves it.
template <class Msg>
struct HoverState {
  std::optional<NodeInTree> node {};
  std::optional<Msg> leave {};
};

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

// The input state and the last frame of one window.
template <class Msg>
struct WindowCore {
  double cursor_x { 0 };
  double cursor_y { 0 };
  quorvel_entrada::Modifiers modifiers {};
  std::optional<DragState<Msg>> drag {};
  HoverState<Msg> hover {};
  std::optional<PendingClick<Msg>> pending_click {};
  std::optional<PendingClick<Msg>> pending_right_click {};
  std::vector<WheelStep> pending_wheel {};  // aimed at the painted frame, waiting for the next one
  KeptFrame<Msg> frame {};
  bool pointer_seen { false };  // a pointer move has come: the position is one the pointer had
  bool pointer_out { false };   // the pointer has left the window since, and not come back
  // The last motion lies beyond the window's edges: a held button carries the pointer there,
  // and the window system goes on reporting it, with no word that it left.
  bool pointer_beyond { false };

  // The pointer moved to (x, y), `inside` the window or not: a waiting press it has carried past
  // the click slop no longer clicks.
  void move_pointer(double x, double y, bool inside) {
    cursor_x = x;
    cursor_y = y;
    pointer_seen = true;
    pointer_out = false;
    pointer_beyond = !inside;
    for (std::optional<PendingClick<Msg>>* waiting : { &pending_click, &pending_right_click }) {
      if (*waiting && std::hypot(x - (*waiting)->x, y - (*waiting)->y) > CLICK_SLOP) waiting->reset();
    }
  }

  // The pointer as the frame sequence takes it; none before the first move, so no frame
  // lights, and no frame enters, a node the pointer was never over, and none while it is out of
  // the window, where the last position is the edge it crossed, not where it is, or where a held
  // button carried it, over no node of the window's even where one runs past the edge.
  [[nodiscard]] std::optional<std::pair<float, float>> pointer() const {
    if (!pointer_seen || pointer_out || pointer_beyond) return std::nullopt;
    return std::pair { static_cast<float>(cursor_x), static_cast<float>(cursor_y) };
  }
};

}  // namespace quorvel_ui
