// One real window with its runtime on the GPU stack, made once and resumed for every benchmark
// of the program that asks for it (run under a display server; none there: no stage). For the
// benchmarks of the toolkit and of the applications built on it.
#pragma once

#include "quorvel_ui/run.hpp"

#include <window/sdl.hpp>

#include <cstdlib>
#include <memory>

namespace quorvel_ui::testing {

template <class A>
struct WindowStage {
  window::EventLoop loop;
  window::UserQueue<quorvel_ui::UserEvent<typename A::Msg>> queue;
  quorvel_ui::Runtime<A> runtime;
  window::WindowId id { 0 };

  explicit WindowStage(std::unique_ptr<window::Backend> b)
      : loop(std::move(b)), queue(loop.backend().waker()), runtime(queue, quorvel_ui::gpu_presenter_factory()) {
    runtime.resumed(loop);
    id = runtime.state()->window.id();
    redraw();
  }
  void redraw() { runtime.window_event(loop, id, window::RedrawRequested {}); }
};

// The program's one stage of type `S` (a `WindowStage` or one built on it), presenting
// without waiting for the display's refresh; null where no window can be made.
template <class S>
S* stage() {
  static S* s = [] {
    ::setenv("QUORVEL_PRESENT_MODE", "immediate", 0);
    auto backend = window::create_sdl_backend();
    if (!backend) return static_cast<S*>(nullptr);
    return new S(std::move(*backend));
  }();
  return s;
}

}  // namespace quorvel_ui::testing
