// Plain records and enumerations of the GPU layer: back ends, formats, usages, limits, errors
// and the descriptors that objects are created from. No platform type appears here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gpu {

// Bit set of back ends. Only Vulkan is real; the other bits exist so that callers can name
// the sets they ask for, and a set without the Vulkan bit finds no adapter.
struct Backends {
  std::uint32_t bits { 0 };

  static constexpr std::uint32_t NOOP = 1;
  static constexpr std::uint32_t VULKAN = 2;
  static constexpr std::uint32_t METAL = 4;
  static constexpr std::uint32_t DX12 = 8;
  static constexpr std::uint32_t GL = 16;
  static constexpr std::uint32_t BROWSER_WEBGPU = 32;

  [[nodiscard]] static constexpr Backends vulkan() { return { VULKAN }; }
  [[nodiscard]] static constexpr Backends gl() { return { GL }; }
  [[nodiscard]] static constexpr Backends primary() {
    return { VULKAN | METAL | DX12 | BROWSER_WEBGPU };
  }
  [[nodiscard]] static constexpr Backends all() { return { 63 }; }

  [[nodiscard]] constexpr bool contains(std::uint32_t bit) const { return (bits & bit) == bit; }
  friend constexpr bool operator==(Backends, Backends) = default;
};

// Member names joined by " | " ("VULKAN | GL"), "(empty)" for no bit.
[[nodiscard]] std::string debug_name(Backends backends);

enum class Backend : std::uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };
[[nodiscard]] std::string_view debug_name(Backend backend);

enum class PowerPreference : std::uint8_t { LowPower, HighPerformance };
enum class MemoryHints : std::uint8_t { Performance, MemoryUsage };

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
[[nodiscard]] std::string_view debug_name(DeviceType type);

struct AdapterInfo {
  std::string name {};
  std::uint32_t vendor { 0 };
  std::uint32_t device { 0 };
  DeviceType device_type { DeviceType::Other };
  std::string driver {};
  std::string driver_info {};
  Backend backend { Backend::Vulkan };
};

// Device limits. The defaults are the portable minimum every device honours.
struct Limits {
  std::uint32_t max_texture_dimension_1d { 8192 };
  std::uint32_t max_texture_dimension_2d { 8192 };
  std::uint32_t max_texture_dimension_3d { 2048 };
  std::uint32_t max_texture_array_layers { 256 };
  std::uint32_t max_bind_groups { 4 };
  std::uint32_t max_bindings_per_bind_group { 1000 };
  std::uint32_t max_sampled_textures_per_shader_stage { 16 };
  std::uint32_t max_samplers_per_shader_stage { 16 };
  std::uint32_t max_storage_textures_per_shader_stage { 4 };
  std::uint32_t max_uniform_buffers_per_shader_stage { 12 };
  std::uint32_t max_uniform_buffer_binding_size { 65536 };
  std::uint64_t max_buffer_size { 268435456 };
  std::uint32_t max_color_attachments { 8 };
  std::uint32_t max_push_constant_size { 128 };

  friend bool operator==(const Limits&, const Limits&) = default;
};

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgb10a2Unorm,
  Rgba16Float,
};
[[nodiscard]] std::string_view debug_name(TextureFormat format);
[[nodiscard]] std::uint32_t bytes_per_pixel(TextureFormat format);
// "[Bgra8Unorm, Rgba8Unorm]"
[[nodiscard]] std::string debug_list(const std::vector<TextureFormat>& formats);

namespace texture_usage {
inline constexpr std::uint32_t COPY_SRC = 1;
inline constexpr std::uint32_t COPY_DST = 2;
inline constexpr std::uint32_t TEXTURE_BINDING = 4;
inline constexpr std::uint32_t STORAGE_BINDING = 8;
inline constexpr std::uint32_t RENDER_ATTACHMENT = 16;
}  // namespace texture_usage

namespace buffer_usage {
inline constexpr std::uint32_t MAP_READ = 1;
// Written by the CPU through `Buffer::mapped`, which stays valid for the buffer's life; such a
// buffer may only be a copy source.
inline constexpr std::uint32_t MAP_WRITE = 2;
inline constexpr std::uint32_t COPY_SRC = 4;
inline constexpr std::uint32_t COPY_DST = 8;
inline constexpr std::uint32_t UNIFORM = 64;
inline constexpr std::uint32_t STORAGE = 128;
}  // namespace buffer_usage

namespace shader_stage {
inline constexpr std::uint32_t VERTEX = 1;
inline constexpr std::uint32_t FRAGMENT = 2;
}  // namespace shader_stage

enum class ErrorKind : std::uint8_t { Validation, OutOfMemory, Internal };

// A GPU error: what an error scope captures or the uncaptured-error report receives.
struct Error {
  ErrorKind kind { ErrorKind::Validation };
  std::string message {};
};
// "Validation Error: <message>", "Out of Memory: <message>", "Internal Error: <message>".
[[nodiscard]] std::string display(const Error& error);

enum class ErrorFilter : std::uint8_t { Validation, OutOfMemory, Internal };

enum class DeviceLostReason : std::uint8_t { Unknown, Destroyed };
[[nodiscard]] std::string_view debug_name(DeviceLostReason reason);

struct Extent {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  friend bool operator==(Extent, Extent) = default;
};

struct TextureDescriptor {
  std::string label {};
  Extent size {};
  std::uint32_t mip_level_count { 1 };
  std::uint32_t sample_count { 1 };
  TextureFormat format { TextureFormat::Rgba8Unorm };
  std::uint32_t usage { 0 };
};

struct BufferDescriptor {
  std::string label {};
  std::uint64_t size { 0 };
  std::uint32_t usage { 0 };
};

enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDescriptor {
  std::string label {};
  FilterMode mag_filter { FilterMode::Nearest };
  FilterMode min_filter { FilterMode::Nearest };
  FilterMode mipmap_filter { FilterMode::Nearest };
  float lod_min_clamp { 0.0F };
  float lod_max_clamp { 32.0F };
};

enum class BindingKind : std::uint8_t { SampledTexture, Sampler, UniformBuffer, StorageTexture };

struct BindGroupLayoutEntry {
  std::uint32_t binding { 0 };
  std::uint32_t visibility { 0 };  // shader_stage bits
  BindingKind kind { BindingKind::SampledTexture };
  // Storage textures only: the format the shader declares.
  TextureFormat storage_format { TextureFormat::Rgba8Unorm };
};

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendFactor src_factor { BlendFactor::One };
  BlendFactor dst_factor { BlendFactor::Zero };
  BlendOperation operation { BlendOperation::Add };
};

struct BlendState {
  BlendComponent color {};
  BlendComponent alpha {};
};

struct Color {
  double r { 0.0 };
  double g { 0.0 };
  double b { 0.0 };
  double a { 0.0 };
};

enum class LoadOp : std::uint8_t { Clear, Load };

struct ScissorRect {
  std::uint32_t x { 0 };
  std::uint32_t y { 0 };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

enum class PresentMode : std::uint8_t { Fifo, FifoRelaxed, Mailbox, Immediate };
[[nodiscard]] std::string_view debug_name(PresentMode mode);

enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };
[[nodiscard]] std::string_view debug_name(CompositeAlphaMode mode);

}  // namespace gpu
