// The watchdog around the application's own code on the UI thread: `init`, every `update`,
// every `view` and `view_overlay`. It times each call and writes one line when a call reaches
// its threshold (the first time at a call site, then only for a new worst), never changing
// the call or its result.
//
// Thresholds are read once per process: QUORVEL_UI_SLOW_MS (update and init, 100 ms by
// default) and QUORVEL_UI_SLOW_VIEW_MS (views, 1000/60 ms). A threshold of 0 or less switches
// timing off; a value that is not a number means the default. The record of slow sites is
// per thread (only the UI thread has one).
#pragma once

#include "quorvel_ui/app.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace quorvel_ui::vigia {

inline constexpr double DEFAULT_THRESHOLD_MS = 100.0;
inline constexpr double DEFAULT_VIEW_THRESHOLD_MS = 1000.0 / 60.0;

[[nodiscard]] double umbral_ms();
[[nodiscard]] double umbral_view_ms();

// "file:line" of a call site.
[[nodiscard]] std::string label_of(const std::source_location& site);

// Through this thread's record, writing the line when there is one.
void avisar(const std::string& label, double ms, double umbral);
void avisar_vista(const std::string& label, double ms, double umbral);
// A slow `view()` on this thread: the first one gets the first-view line, later ones register.
void report_view(double ms, double umbral);
// The start-up check after `init`.
void report_init(double ms);

// Milliseconds since `start` on the monotonic clock.
[[nodiscard]] inline double ms_since(std::chrono::steady_clock::time_point start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace quorvel_ui::vigia

namespace quorvel_ui {

template <App A>
typename A::Model aplicar_update(typename A::Model model, typename A::Msg msg, Handle<typename A::Msg>& handle,
                                 std::source_location site = std::source_location::current()) {
  double umbral = vigia::umbral_ms();
  if (!(umbral > 0.0)) return A::update(std::move(model), std::move(msg), handle);
  auto start = std::chrono::steady_clock::now();
  typename A::Model next = A::update(std::move(model), std::move(msg), handle);
  double ms = vigia::ms_since(start);
  if (ms >= umbral) vigia::avisar(vigia::label_of(site), ms, umbral);
  return next;
}

template <App A>
quorvel_compositor::View<typename A::Msg> aplicar_view(const typename A::Model& model) {
  double umbral = vigia::umbral_view_ms();
  if (!(umbral > 0.0)) return A::view(model);
  auto start = std::chrono::steady_clock::now();
  quorvel_compositor::View<typename A::Msg> view = A::view(model);
  double ms = vigia::ms_since(start);
  if (ms >= umbral) vigia::report_view(ms, umbral);
  return view;
}

template <App A>
std::optional<quorvel_compositor::View<typename A::Msg>> aplicar_view_overlay(const typename A::Model& model, float width,
                                                                             float height) {
  double umbral = vigia::umbral_view_ms();
  if (!(umbral > 0.0)) return A::view_overlay(model, width, height);
  auto start = std::chrono::steady_clock::now();
  auto view = A::view_overlay(model, width, height);
  double ms = vigia::ms_since(start);
  if (ms >= umbral) vigia::avisar_vista("view_overlay()", ms, umbral);
  return view;
}

}  // namespace quorvel_ui
