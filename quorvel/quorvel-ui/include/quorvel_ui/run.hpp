// The runtime's entry point: `run<App>()` owns the window, the GPU stack and the application
// state for the whole run and returns when the loop ends normally. Main thread only.
//
// Exit statuses: 3 when no event loop can be made (no display, or a second `run` in the
// process) or it ends in error; 101 for every unrecoverable error on any thread; the
// application's own (`on_close`) at every other end, 1 after a lost display without one, and
// as the signal ends a process by default after a signal's close request without one.
//
// Signals that ask the process to end (SIGTERM, SIGINT, SIGHUP) are taken, while the loop runs,
// as a close request: the watch of `close-signals` turns each into a `Quit` posted into the
// loop, so the run ends through the same sequence as any other way out. A process whose loop
// does not end that way within `close_signal_grace<A>()`, or that gets the same signal again,
// ends as the signal ends it by default (status 128 + its number).
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/detail/runtime.hpp"
#include "quorvel_ui/fatal_hook.hpp"
#include "quorvel_ui/rueda.hpp"
#include "quorvel_ui/timing.hpp"

#include <close_signals/close_signals.hpp>
#include <first_frame/first_frame.hpp>
#include <quorvel_hal/aviso.hpp>
#include <std_streams/std_streams.hpp>
#include <window/event_loop.hpp>

#include <functional>

namespace quorvel_ui {

inline constexpr int STATUS_NO_LOOP = 3;

// What `run` runs on: the window-system backend, the GPU stack of a window and its
// accessibility adapter (none without a factory).
struct Platform {
  std::function<tl::expected<std::unique_ptr<window::Backend>, std::string>()> backend;
  PresenterFactory presenter;
  a11y::AdapterFactory accessibility {};
  // How the run ends the process after the application's last word (tests record it instead).
  std::function<void(int)> end { &end_process };
};
// SDL2, the Vulkan stack and the desktop's accessibility bus.
[[nodiscard]] Platform real_platform();

// Ends the process with status 3 after the line about the missing event loop.
[[noreturn]] void sin_event_loop(const std::string& error);
// Ends the process with status 3 after the line about the loop that ended in error.
[[noreturn]] void event_loop_failed(const std::string& error);

// `run` on a given platform; `inspect`, when given, sees the runtime and the loop after the
// loop ended and before they are destroyed (for tests).
template <App A>
void run_on(Platform platform, const std::function<void(Runtime<A>&, window::EventLoop&)>& inspect = {}) {
  // Before anything opens a descriptor (the display connection, the settings watcher, files):
  // none of them may take the number of a closed standard stream, and then its lines.
  std_streams::ensure_open();
  timing_hito("run:entrada");
  // Background work that waits for the first frame (the next floor, generated ahead) holds
  // back until it is shown, or until the run ends without one.
  first_frame::expect();
  install_fatal_hook();
  auto backend = platform.backend();
  if (!backend) sin_event_loop(backend.error());
  // The settings watcher's threads start once the window system is up: the window library
  // reads its locale and input-method tables through the C library's streams, which take a
  // lock on every character once a second thread exists. Still before any window.
  sembrar_politica_rueda();
  window::EventLoop loop(std::move(*backend));
  window::UserQueue<UserEvent<typename A::Msg>> queue(loop.backend().waker());
  // Without the watch (a process that cannot make a pipe or a thread) a signal ends the process
  // as the system does by default.
  auto signals = close_signals::Watch::start(
      [sender = queue.sender()](int number) { (void)sender.send(user_event::Quit { .signal = number }); },
      close_signal_grace<A>());
  {
    Runtime<A> runtime(queue, std::move(platform.presenter), std::move(platform.accessibility), std::move(platform.end));
    auto ran = loop.run(runtime);
    // Timer threads still holding senders learn that the loop is gone at their next post.
    queue.close();
    if (!ran) event_loop_failed(ran.error());
    if (inspect) inspect(runtime, loop);
  }
  first_frame::shown();
}

template <App A>
void run() {
  run_on<A>(real_platform());
}

}  // namespace quorvel_ui
