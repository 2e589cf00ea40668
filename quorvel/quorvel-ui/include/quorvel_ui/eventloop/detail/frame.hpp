// The application's views as the frame sequence asks for them, for the main window and for a
// secondary one, and the end of the process when a frame cannot be laid out.
#pragma once

#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/detail/vigia.hpp"

#include <quorvel_compositor/frame.hpp>

#include <string_view>

namespace quorvel_ui {

// The main window's view and overlay, each timed by the watchdog.
template <App A>
quorvel_compositor::frame::FrameViews<typename A::Msg> main_frame_views(const typename A::Model& model) {
  return { .view = [&model]() { return aplicar_view<A>(model); },
           .overlay = [&model](float w, float h) { return aplicar_view_overlay<A>(model, w, h); } };
}

// A secondary window's view; secondary windows have no overlay.
template <App A>
quorvel_compositor::frame::FrameViews<typename A::Msg> window_frame_views(const typename A::Model& model,
                                                                          std::uint64_t window_id) {
  return { .view = [&model, window_id]() { return view_window<A>(model, window_id); }, .overlay = {} };
}

// Ends the process on a layout engine error, which only an inconsistent node tree causes;
// `what` names the main tree's layout in the message.
[[noreturn]] void fail_frame(const quorvel_compositor::frame::FrameError& error, std::string_view what);

template <class Msg>
quorvel_compositor::frame::Frame<Msg> frame_or_fail(
    tl::expected<quorvel_compositor::frame::Frame<Msg>, quorvel_compositor::frame::FrameError> built,
    std::string_view what) {
  if (!built) fail_frame(built.error(), what);
  return std::move(*built);
}

}  // namespace quorvel_ui
