// Display and debug names of the layer's enumerations.
#include <fmt/format.h>

#include "gpu/types.hpp"

namespace gpu {

// Tests the set against each known bit and joins the matches with " | ". The order of the table
// decides the order of the text, so NOOP and GL together always read "NOOP | GL". Bits without a
// table row are dropped silently.
std::string debug_name(Backends backends) {
  static constexpr std::pair<std::uint32_t, const char*> names[] = {
    { Backends::NOOP, "NOOP" }, { Backends::VULKAN, "VULKAN" }, { Backends::METAL, "METAL" },
    { Backends::DX12, "DX12" }, { Backends::GL, "GL" },         { Backends::BROWSER_WEBGPU, "BROWSER_WEBGPU" },
  };
  std::string out;
  for (const auto& [bit, name] : names) {
    if (backends.contains(bit)) {
      out += out.empty() ? "" : " | ";
      out += name;
    }
  }
  // Also reached when only unknown bits are set.
  return out.empty() ? "(empty)" : out;
}

std::string_view debug_name(Backend backend) {
  switch (backend) {
    case Backend::Noop: return "Noop";
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
  }
  // Reached only by a value outside the listed enumerators, such as one cast from an integer.
  return "?";
}

std::string_view debug_name(DeviceType type) {
  switch (type) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  return "?";
}

std::string_view debug_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return "R8Unorm";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgb10a2Unorm: return "Rgb10a2Unorm";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
  }
  return "?";
}

// The default covers the 8-bit four-channel formats and Rgb10a2Unorm. A format added with another
// size needs its own case, because the row sizes in write_texture and read_texture are computed
// from this result.
std::uint32_t bytes_per_pixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rgba16Float: return 8;
    default: return 4;
  }
}

// An empty vector gives "[]"; two formats give, for example, "[R8Unorm, Rgba16Float]".
std::string debug_list(const std::vector<TextureFormat>& formats) {
  std::string out = "[";
  for (std::size_t i = 0; i < formats.size(); ++i) {
    out += i == 0 ? "" : ", ";
    out += debug_name(formats[i]);
  }
  return out + "]";
}

// The kind becomes a prefix to the message; an unlisted kind falls through to the bare message.
std::string display(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Validation: return fmt::format("Validation Error: {}", error.message);
    case ErrorKind::OutOfMemory: return fmt::format("Out of Memory: {}", error.message);
    case ErrorKind::Internal: return fmt::format("Internal Error: {}", error.message);
  }
  return error.message;
}

// Every reason other than Destroyed reads as "Unknown", including any added later.
std::string_view debug_name(DeviceLostReason reason) {
  return reason == DeviceLostReason::Destroyed ? "Destroyed" : "Unknown";
}

std::string_view debug_name(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo: return "Fifo";
    case PresentMode::FifoRelaxed: return "FifoRelaxed";
    case PresentMode::Mailbox: return "Mailbox";
    case PresentMode::Immediate: return "Immediate";
  }
  return "?";
}

std::string_view debug_name(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::Auto: return "Auto";
    case CompositeAlphaMode::Opaque: return "Opaque";
    case CompositeAlphaMode::PreMultiplied: return "PreMultiplied";
    case CompositeAlphaMode::PostMultiplied: return "PostMultiplied";
    case CompositeAlphaMode::Inherit: return "Inherit";
  }
  return "?";
}

}  // namespace gpu
