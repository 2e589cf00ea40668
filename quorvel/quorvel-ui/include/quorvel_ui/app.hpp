// The application contract of the toolkit's runtime and the handle an application gets back.
//
// An application is a type with static operations (no objects, no dispatch table): the
// runtime owns the model, passes it by value through `update` for every message, and asks for
// views of it. Everything except `Handle`'s operations runs on the main thread.
//
//   struct Counter {
//     using Model = int;
//     using Msg = Tick;
//     static constexpr std::string_view title = "counter";
//     static Model init(quorvel_ui::Handle<Msg>& handle);
//     static Model update(Model model, Msg msg, quorvel_ui::Handle<Msg>& handle);
//     static quorvel_compositor::View<Msg> view(const Model& model);
//     static std::optional<quorvel_compositor::View<Msg>> view_overlay(const Model& model, float width,
//                                                                      float height);
//     static std::optional<Msg> on_key(const Model& model, const quorvel_entrada::KeyEvent& key);
//     static std::optional<Msg> on_ime(const Model& model, const quorvel_entrada::ImeEvent& ime);
//     static std::optional<Msg> on_file_drop(const Model& model, const std::filesystem::path& path);
//     // optional: static View<Msg> view_window(const Model& model, std::uint64_t window_id);
//     // optional: static constexpr quorvel_ui::WindowSize min_window_size = { 900, 640 };
//     // optional: static int on_close(Model& model);
//     // optional: static constexpr std::chrono::milliseconds close_bound { 2000 };
//   };
//
// `min_window_size` is the least inner size of the main window, for an application whose
// screen cannot be read whole in a smaller one; without it the window may take any size.
//
// `on_close` is the application's last word, called once with the model when the run ends,
// whichever way it ends: `Handle::quit`, the main window's close request, a signal that asks the
// process to end (SIGTERM, SIGINT, SIGHUP) or the loss of the display. It returns the process's
// exit status, and the runtime then ends the process with it at once: no state is destroyed
// after it (an application's state may hold threads that must not be waited for). Without it,
// the loop just ends and `run` returns, but for two ends: after a lost display the process ends
// with status 1, and after a signal's request it ends as the signal ends a process by default
// (status 128 + its number to a shell), so whoever sent the signal never reads a success.
// An end that comes while no model exists (before `init` returned, or while suspended with no
// kept state) calls nothing.
//
// `close_bound` is the longest `on_close` takes. A signal's close request that has not ended the
// process `CLOSE_SIGNAL_MARGIN` past that after it was posted (the main thread stuck), or a
// second signal of the same kind, ends the process as the signal does by default.
//
// `view_overlay` gets the size the frame is laid out at (the window's current size, in the same
// pixels as the main view), so floating menus can be placed inside the window.
//
// Messages are copied (their copy constructor) when the runtime delivers one that stays held
// elsewhere: by a node of the last frame, a pending pointer action or an accessibility target.
#pragma once

#include "quorvel_ui/handle.hpp"

#include <quorvel_compositor/view.hpp>
#include <quorvel_entrada/entrada.hpp>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel_ui {

// The main window's inner size when it opens, in logical pixels.
inline constexpr std::uint32_t MAIN_WINDOW_WIDTH = 1080;
inline constexpr std::uint32_t MAIN_WINDOW_HEIGHT = 760;

// A window's inner size in logical pixels.
struct WindowSize {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  bool operator==(const WindowSize&) const = default;
};

template <class A>
concept App = requires {
  typename A::Model;
  typename A::Msg;
} && quorvel_compositor::Message<typename A::Msg> && std::movable<typename A::Model> &&
  requires(typename A::Model model, const typename A::Model& state, typename A::Msg msg,
           Handle<typename A::Msg>& handle, float width, float height, const quorvel_entrada::KeyEvent& key,
           const quorvel_entrada::ImeEvent& ime, const std::filesystem::path& path) {
    { A::title } -> std::convertible_to<std::string_view>;
    { A::init(handle) } -> std::same_as<typename A::Model>;
    { A::update(std::move(model), std::move(msg), handle) } -> std::same_as<typename A::Model>;
    { A::view(state) } -> std::same_as<quorvel_compositor::View<typename A::Msg>>;
    { A::view_overlay(state, width, height) } -> std::same_as<std::optional<quorvel_compositor::View<typename A::Msg>>>;
    { A::on_key(state, key) } -> std::same_as<std::optional<typename A::Msg>>;
    { A::on_ime(state, ime) } -> std::same_as<std::optional<typename A::Msg>>;
    { A::on_file_drop(state, path) } -> std::same_as<std::optional<typename A::Msg>>;
  };

// The view of a secondary window: the application's own `view_window` when it has one, an
// empty view otherwise.
template <App A>
quorvel_compositor::View<typename A::Msg> view_window(const typename A::Model& state, std::uint64_t window_id) {
  if constexpr (requires { { A::view_window(state, window_id) } -> std::same_as<quorvel_compositor::View<typename A::Msg>>; }) {
    return A::view_window(state, window_id);
  } else {
    (void)state;
    (void)window_id;
    return quorvel_compositor::View<typename A::Msg> {};
  }
}

// The least size of the main window: the application's own `min_window_size` when it names
// one, no limit ({0, 0}) otherwise.
template <App A>
constexpr WindowSize min_window_size() {
  if constexpr (requires { { A::min_window_size } -> std::convertible_to<WindowSize>; }) {
    return A::min_window_size;
  } else {
    return WindowSize {};
  }
}

// The application's last word at the end of the run: the exit status its own `on_close` gives,
// none when it has none.
template <App A>
std::optional<int> on_close(typename A::Model& model) {
  if constexpr (requires { { A::on_close(model) } -> std::convertible_to<int>; }) {
    return A::on_close(model);
  } else {
    (void)model;
    return std::nullopt;
  }
}

// How long a close request from a signal waits for the run to end beyond the application's
// `close_bound` (0 without one) before the signal ends the process itself.
inline constexpr std::chrono::milliseconds CLOSE_SIGNAL_MARGIN { 3000 };
template <App A>
constexpr std::chrono::milliseconds close_signal_grace() {
  if constexpr (requires { { A::close_bound } -> std::convertible_to<std::chrono::milliseconds>; }) {
    return std::chrono::milliseconds(A::close_bound) + CLOSE_SIGNAL_MARGIN;
  } else {
    return CLOSE_SIGNAL_MARGIN;
  }
}

// Ends the process at once with `status` after flushing the standard streams, running no
// exit handlers or static destructors (timer threads may still be running). For an
// application that must stop before its first frame, for instance from `init`.
[[noreturn]] void end_process(int status) noexcept;

}  // namespace quorvel_ui
