/*
 * Ends the process's frame work with a fatal message naming the stage that failed; a plain layout
 * error keeps the caller's `what` as its stage.
 */
#include "quorvel_ui/eventloop/detail/frame.hpp"

#include <fatal/fatal.hpp>

#include <fmt/format.h>

namespace quorvel_ui {

void fail_frame(const quorvel_compositor::frame::FrameError& error, std::string_view what) {
  using quorvel_compositor::frame::FrameStage;
  std::string_view stage = what;
  switch (error.stage) {
    case FrameStage::BuilderPass: stage = "layout layout_builder pasada 1"; break;
    case FrameStage::OverlayLayout: stage = "layout overlay"; break;
    case FrameStage::Layout: break;
  }
  fatal::fail(fmt::format("{}: {}", stage, quorvel_layout::to_string(error.error)));
}

}  // namespace quorvel_ui
