// Surfaces from raw window-system handles.
#include <algorithm>

#include "core.hpp"

// After our own headers: the window-system headers define macros such as Success and None.
#include <X11/Xlib.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <vulkan/vulkan_wayland.h>
#include <vulkan/vulkan_xcb.h>
#include <vulkan/vulkan_xlib.h>

namespace gpu {

namespace {

// Maps a window-system kind to the one instance extension that can make its surfaces.
// raw_surface_extensions uses it to say what to request, and create_surface_from_raw uses it to
// check what was enabled, so the two cannot disagree.
const char* extension_of(RawDisplayKind kind) {
  switch (kind) {
    case RawDisplayKind::Xlib: return VK_KHR_XLIB_SURFACE_EXTENSION_NAME;
    case RawDisplayKind::Xcb: return VK_KHR_XCB_SURFACE_EXTENSION_NAME;
    case RawDisplayKind::Wayland: return VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME;
  }
  return "";
}

}  // namespace

std::string_view debug_name(RawDisplayKind kind) {
  switch (kind) {
    case RawDisplayKind::Xlib: return "Xlib";
    case RawDisplayKind::Xcb: return "Xcb";
    case RawDisplayKind::Wayland: return "Wayland";
  }
  return "?";
}

// Returns the first problem found as text, or nullopt when the pair is usable. Nothing is asked of
// the window system, so a stale but non-null handle passes.
std::optional<std::string> check_raw_handles(const RawDisplayHandle& display, const RawWindowHandle& window) {
  if (display.display == nullptr) {
    return std::string("the display handle is missing");
  }
  // The kinds have to agree before the window is examined, because the kind decides which window
  // field is read next.
  if (display.kind != window.kind) {
    return std::string("the display handle is ") + std::string(debug_name(display.kind)) + " but the window handle is " +
           std::string(debug_name(window.kind));
  }
  // Wayland identifies a window by a surface pointer, X11 by a numeric id where 0 means no window.
  // An Xcb handle with window 0 is therefore missing, whatever its surface field holds.
  const bool has_window = window.kind == RawDisplayKind::Wayland ? window.surface != nullptr : window.window != 0;
  if (!has_window) {
    return std::string("the window handle is missing");
  }
  return std::nullopt;
}

// Both names are needed when the instance is created: the generic surface extension, and the
// platform one that builds on it.
std::vector<std::string> raw_surface_extensions(RawDisplayKind kind) {
  return { VK_KHR_SURFACE_EXTENSION_NAME, extension_of(kind) };
}

// Nothing here takes ownership of the display or window, so the caller must keep both alive for as
// long as the surface exists.
tl::expected<Surface, std::string> Instance::create_surface_from_raw(const RawDisplayHandle& display,
                                                                     const RawWindowHandle& window) const {
  if (auto problem = check_raw_handles(display, window)) {
    return tl::unexpected(*problem);
  }
  if (!impl || impl->instance == VK_NULL_HANDLE) {
    return tl::unexpected(std::string("the instance has no Vulkan back end"));
  }
  // The platform create function may be called only if its extension was enabled on the instance,
  // so this test comes before the switch.
  const char* needed = extension_of(display.kind);
  if (std::find(impl->extensions.begin(), impl->extensions.end(), needed) == impl->extensions.end()) {
    return tl::unexpected(std::string("the instance was created without ") + needed);
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  // Starting from an error means a kind that matches no case ends in the failure branch below
  // instead of returning a null surface.
  VkResult result = VK_ERROR_INITIALIZATION_FAILED;
  switch (display.kind) {
    case RawDisplayKind::Xlib: {
      // The leading :: picks the Xlib typedef from the global namespace.
      VkXlibSurfaceCreateInfoKHR info { .sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR,
                                        .dpy = static_cast<Display*>(display.display),
                                        .window = static_cast<::Window>(window.window) };
      result = vkCreateXlibSurfaceKHR(impl->instance, &info, nullptr, &surface);
      break;
    }
    case RawDisplayKind::Xcb: {
      VkXcbSurfaceCreateInfoKHR info { .sType = VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR,
                                       .connection = static_cast<xcb_connection_t*>(display.display),
                                       .window = static_cast<xcb_window_t>(window.window) };
      result = vkCreateXcbSurfaceKHR(impl->instance, &info, nullptr, &surface);
      break;
    }
    case RawDisplayKind::Wayland: {
      VkWaylandSurfaceCreateInfoKHR info { .sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR,
                                           .display = static_cast<wl_display*>(display.display),
                                           .surface = static_cast<wl_surface*>(window.surface) };
      result = vkCreateWaylandSurfaceKHR(impl->instance, &info, nullptr, &surface);
      break;
    }
  }
  if (result != VK_SUCCESS) {
    // The message carries the raw VkResult number; VK_ERROR_INITIALIZATION_FAILED, for example,
    // prints as -3.
    return tl::unexpected(std::string("the driver refused the surface (") + std::to_string(static_cast<int>(result)) +
                          ")");
  }
  auto core = std::make_shared<detail::SurfaceCore>();
  // The Vulkan handle sits in its own shared object because Surface::configure hands the same
  // object to each swap chain it builds.
  core->khr = std::make_shared<detail::SurfaceKhr>();
  core->khr->instance = impl;
  core->khr->surface = surface;
  detail::made(ObjectKind::Surface, impl->children);
  Surface out;
  out.impl = std::move(core);
  return out;
}

}  // namespace gpu
