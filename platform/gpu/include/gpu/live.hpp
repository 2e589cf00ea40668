// How many Vulkan objects the GPU layer holds right now, by kind, for leak checks.
//
// Every object the layer creates is counted when the driver hands it over and again when the
// layer destroys it, so the counts are the objects alive at the moment of the query. Objects
// in flight (command buffers, fences and staging buffers of unfinished submissions) are among
// them: compare counts after `Queue::wait_idle`. Swap-chain images belong to their swap chain
// and are not counted apart; descriptor sets go with their pool.
//
// Devices and instances also note whether anything made from them was still alive when they
// were destroyed: `parents_destroyed_early` counts such destructions over the whole process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gpu {

enum class ObjectKind : std::uint8_t {
  Instance,
  Surface,
  Device,
  Swapchain,
  Image,
  ImageView,
  Memory,
  Buffer,
  Sampler,
  Fence,
  Semaphore,
  CommandPool,
  CommandBuffer,
  RenderPass,
  Framebuffer,
  DescriptorSetLayout,
  DescriptorPool,
  ShaderModule,
  PipelineLayout,
  Pipeline,
};
inline constexpr std::size_t OBJECT_KIND_COUNT = 20;

[[nodiscard]] std::string_view debug_name(ObjectKind kind);

struct LiveObjects {
  std::array<std::int64_t, OBJECT_KIND_COUNT> counts {};
  std::uint64_t parents_destroyed_early { 0 };

  [[nodiscard]] std::int64_t operator[](ObjectKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
  bool operator==(const LiveObjects&) const = default;
};

[[nodiscard]] LiveObjects live_objects();

// "Device 1, Image 4, …": the kinds with objects alive, then the early destructions when there
// were any; for test messages.
[[nodiscard]] std::string describe(const LiveObjects& objects);

}  // namespace gpu
