// A window of the window-system library as the GPU context sees it.
#pragma once

#include "quorvel_hal/hal.hpp"

namespace quorvel_hal {

// `sdl_window` is the library's window pointer; the window must have been created with
// Vulkan support and must outlive the returned handle and every surface made from it.
// Null gives a null handle.
[[nodiscard]] Window window_from_sdl(void* sdl_window);

}  // namespace quorvel_hal
