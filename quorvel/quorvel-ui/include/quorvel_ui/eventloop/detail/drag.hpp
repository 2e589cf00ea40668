// Pointer drags: the drag record, the velocity of a velocity drag and the spring-loaded hover
// timer over drop targets.
#pragma once

#include <quorvel_compositor/rare_records.hpp>
#include <quorvel_compositor/view.hpp>
#include <window/event_loop.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel_ui {

inline constexpr std::size_t MAX_DRAG_SAMPLES = 8;
inline constexpr std::chrono::milliseconds VELOCITY_WINDOW { 100 };
inline constexpr std::chrono::milliseconds SPRING_DELAY { 550 };

struct DragSample {
  window::Instant at {};
  double dx { 0 };
  double dy { 0 };
};

// Pixels per second over the samples of the last 100 ms; (0, 0) without samples there or
// when they span less than a millisecond.
[[nodiscard]] std::pair<float, float> compute_drag_velocity(const std::deque<DragSample>& samples, window::Instant now);

struct Spring {
  std::optional<window::Instant> since {};
  std::size_t target { 0 };
  bool fired { false };
};

// One step of the spring-loaded hover timer: the target index once the pointer has stayed
// 550 ms over one target (once per stay); starting over when the target changes, reset off
// targets.
[[nodiscard]] std::optional<std::size_t> paso_del_resorte(Spring* spring, bool over_target, std::size_t target,
                                                          window::Instant now);

enum class DragHandlerKind : std::uint8_t { Plain, Anchored, Velocity };

template <class Msg>
struct DragState {
  std::optional<std::uint64_t> source {};
  DragHandlerKind kind { DragHandlerKind::Plain };
  quorvel_compositor::DragHandler<Msg> plain {};
  quorvel_compositor::DragAtHandler<Msg> at {};  // anchored and velocity kinds
  float press_x { 0 };                            // anchored: the press point relative to the node
  float press_y { 0 };
  std::shared_ptr<const quorvel_compositor::CargaArrastre> payload {};
  std::deque<DragSample> samples {};
  double last_x { 0 };
  double last_y { 0 };
  Spring spring {};
  bool over_target { false };

  // Calls the handler for one phase; `extra` are the velocity kind's two last arguments.
  [[nodiscard]] std::optional<Msg> call(quorvel_compositor::DragPhase phase, float dx, float dy, float extra_x = 0,
                                        float extra_y = 0) const {
    switch (kind) {
      case DragHandlerKind::Plain: return plain ? (*plain)(phase, dx, dy) : std::nullopt;
      case DragHandlerKind::Anchored: return at ? (*at)(phase, dx, dy, press_x, press_y) : std::nullopt;
      case DragHandlerKind::Velocity: return at ? (*at)(phase, dx, dy, extra_x, extra_y) : std::nullopt;
    }
    return std::nullopt;
  }
  void push_sample(DragSample s) {
    samples.push_back(s);
    while (samples.size() > MAX_DRAG_SAMPLES) samples.pop_front();
  }
};

}  // namespace quorvel_ui
