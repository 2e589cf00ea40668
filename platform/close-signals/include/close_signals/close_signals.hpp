// The signals that ask a program to end, turned into a call on a thread of its own: SIGTERM (a
// desktop session ending), SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed).
//
// The handler does only what is safe in a signal handler: it writes the signal's number into a
// pipe, keeping errno, and returns. A thread of the watch reads the pipe and calls `on_signal`
// with the number; there anything may be done, such as posting a close request into an event
// loop. Signals that come faster than the calls are handled may be merged (the pipe is not
// waited on); none is lost while the watch lives and its call returns.
//
// The first signal is a request, and a request the program cannot answer (its main thread
// stuck) must not keep it alive: when the process has not ended `grace` after the first call
// returned, or when a signal of the first one's kind comes again, the watch's thread puts back
// the system's default action for that signal and raises it, so the process ends as the signal
// ends it by default (status 128 + its number). A signal of another kind in between is passed
// to the call like the first.
//
// A signal that is ignored when the watch starts (SIGHUP for a program started under nohup)
// stays ignored and never reaches the call.
//
// The handlers are process-wide: one watch at a time. Destroying it puts back the handlers that
// were there before and stops its thread.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace close_signals {

// Ends the process as `number` ends it by default: the signal's default action put back,
// unblocked on the calling thread and raised. For a program that took a signal's request and
// has nothing of its own to answer it with; any thread.
[[noreturn]] void end_as_by_default(int number);

class Watch {
 public:
  // Installs the handlers and starts the thread; fails when the pipe, a handler or the thread
  // cannot be made (nothing is left installed then), or when another watch lives.
  [[nodiscard]] static tl::expected<std::unique_ptr<Watch>, std::error_code> start(std::function<void(int)> on_signal,
                                                                                  std::chrono::milliseconds grace);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  Watch(int read_end, int write_end, std::function<void(int)> on_signal, std::chrono::milliseconds grace);
  void watch();

  int read_end_ { -1 };
  int write_end_ { -1 };
  std::function<void(int)> on_signal_;
  std::chrono::milliseconds grace_;
  std::thread thread_;
};

}  // namespace close_signals
