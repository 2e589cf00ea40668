/*
 * Wraps an SDL window as a set of callbacks for surface creation, size and occlusion. Extension
 * names are copied at once, while the callbacks query SDL on each call. They capture the raw
 * pointer, so the SDL window must outlive the handle.
 */
#include "quorvel_hal/sdl_window.hpp"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <string>
#include <vector>

namespace quorvel_hal {

Window window_from_sdl(void* sdl_window) {
  auto* window = static_cast<SDL_Window*>(sdl_window);
  if (window == nullptr) {
    return nullptr;
  }
  auto handle = std::make_shared<Ventana>();
  unsigned int count = 0;
  // The first call only fetches the count, the second fills the names. On failure the list stays
  // empty.
  if (SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr) == SDL_TRUE) {
    std::vector<const char*> names(count);
    if (SDL_Vulkan_GetInstanceExtensions(window, &count, names.data()) == SDL_TRUE) {
      for (unsigned int i = 0; i < count; ++i) {
        handle->source.instance_extensions.emplace_back(names[i]);
      }
    }
  }
  handle->source.create_surface = [window](std::uintptr_t instance) -> tl::expected<std::uint64_t, std::string> {
    VkSurfaceKHR surface {};
    if (SDL_Vulkan_CreateSurface(window, reinterpret_cast<VkInstance>(instance), &surface) != SDL_TRUE) {
      return tl::unexpected(std::string(SDL_GetError()));
    }
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(surface));
  };
  handle->inner_size = [window] {
    int w = 0;
    int h = 0;
    // Gives pixels rather than window units, which differ on high-density displays.
    SDL_Vulkan_GetDrawableSize(window, &w, &h);
    return gpu::Extent { static_cast<std::uint32_t>(w < 0 ? 0 : w), static_cast<std::uint32_t>(h < 0 ? 0 : h) };
  };
  handle->occluded = [window] {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  };
  return handle;
}

}  // namespace quorvel_hal
