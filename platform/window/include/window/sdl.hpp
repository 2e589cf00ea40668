// The real backend, on SDL2.
//
// At most one per process, on the main thread; the window-system library's windows are
// created with Vulkan support, resizable and hidden until shown. Physical pixels equal logical
// ones on X11 (scale 1.0). Pointer shapes the library lacks are loaded from the cursor theme
// (Xcursor), falling back to the nearest shape it has.
#pragma once

#include "window/event_loop.hpp"

namespace window {

// Fails with the library's text when no display can be opened (also when only a driver that
// shows no window is left), and with "an event loop was already created in this process" on a
// second call.
[[nodiscard]] tl::expected<std::unique_ptr<Backend>, std::string> create_sdl_backend();

}  // namespace window
