// The Vulkan objects behind the public handles. Private to the layer.
//
// Ownership runs one way: every core keeps a shared pointer to its parent, so a device is
// destroyed only after its last child, and an adapter after its last device. Work in flight is
// held by the queue core, which keeps the cores it uses alive until its fence signals.
//
// Images live in the GENERAL layout from creation on (swap-chain images excepted), and every
// recorded pass or copy is fenced by a full memory barrier, which keeps synchronisation simple
// and correct at a small cost on software devices.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

// Vulkan records are filled with designated initializers; members left out are zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "gpu/gpu.hpp"
#include "live.hpp"

namespace gpu::detail {

struct SwapchainCore;

struct InstanceCore {
  VkInstance instance { VK_NULL_HANDLE };
  Backends backends;
  std::vector<std::string> extensions;
  std::atomic<std::int64_t> children { 0 };  // devices and surfaces made from it, alive
  ~InstanceCore();
};

struct AdapterCore {
  std::shared_ptr<InstanceCore> instance;
  VkPhysicalDevice physical { VK_NULL_HANDLE };
  AdapterInfo info;
  Limits limits;
  std::uint32_t family { 0 };  // the graphics queue family
  bool has_swapchain { false };
};

struct ErrorScope {
  ErrorFilter filter;
  std::optional<Error> error;
};

struct DeviceCore {
  std::shared_ptr<AdapterCore> adapter;
  VkDevice device { VK_NULL_HANDLE };
  VkQueue queue { VK_NULL_HANDLE };
  std::uint32_t family { 0 };
  std::uint64_t id { 0 };
  std::string label;
  Limits limits;
  MemoryHints hints { MemoryHints::Performance };
  VkPhysicalDeviceMemoryProperties memory {};

  std::mutex queue_mutex;  // vkQueueSubmit and the command pool need external sync
  VkCommandPool pool { VK_NULL_HANDLE };

  std::mutex callbacks_mutex;
  std::vector<ErrorScope> scopes;
  Device::ErrorCallback uncaptured;
  Device::LostCallback lost_callback;
  std::atomic<bool> lost { false };

  std::mutex render_pass_mutex;
  std::map<std::pair<VkFormat, LoadOp>, VkRenderPass> render_passes;

  std::atomic<std::int64_t> children { 0 };  // Vulkan objects made from it, alive

  ~DeviceCore();

  // Sends an error to the innermost matching scope, else to the uncaptured-error callback.
  void report(ErrorKind kind, std::string message);
  // Marks the device lost once and fires the device-lost callback (outside any lock).
  void mark_lost(DeviceLostReason reason, const std::string& message);
  // True when `result` is a success; a lost device is recorded, other failures reported.
  bool check(VkResult result, const char* what);
  // A memory type among `type_bits` with `wanted` properties (falls back to any of type_bits).
  std::optional<std::uint32_t> memory_type(std::uint32_t type_bits,
                                           VkMemoryPropertyFlags wanted) const;
  VkRenderPass render_pass(VkFormat format, LoadOp load);
  // Records one command buffer with `record`, submits it and waits: for set-up work such as
  // moving new images into their layout.
  bool run_now(const std::function<void(VkCommandBuffer)>& record);
  VkCommandBuffer allocate_command_buffer();
  void free_command_buffer(VkCommandBuffer buffer);
};

struct TextureCore {
  std::shared_ptr<DeviceCore> device;
  VkImage image { VK_NULL_HANDLE };
  VkDeviceMemory memory { VK_NULL_HANDLE };
  bool owns_image { true };  // swap-chain images belong to their swap chain
  SwapchainCore* swapchain { nullptr };  // set for swap-chain images
  std::uint32_t image_index { 0 };
  TextureDescriptor descriptor;
  VkFormat vk_format { VK_FORMAT_UNDEFINED };
  ~TextureCore();
};

struct ViewCore {
  std::shared_ptr<TextureCore> texture;
  VkImageView view { VK_NULL_HANDLE };
  ~ViewCore();
};

struct BufferCore {
  std::shared_ptr<DeviceCore> device;
  VkBuffer buffer { VK_NULL_HANDLE };
  VkDeviceMemory memory { VK_NULL_HANDLE };
  void* mapped { nullptr };  // host-visible buffers stay mapped
  BufferDescriptor descriptor;
  ~BufferCore();
};

struct SamplerCore {
  std::shared_ptr<DeviceCore> device;
  VkSampler sampler { VK_NULL_HANDLE };
  ~SamplerCore();
};

struct BindGroupLayoutCore {
  std::shared_ptr<DeviceCore> device;
  VkDescriptorSetLayout layout { VK_NULL_HANDLE };
  std::vector<BindGroupLayoutEntry> entries;
  ~BindGroupLayoutCore();
};

struct BindGroupCore {
  std::shared_ptr<BindGroupLayoutCore> layout;
  VkDescriptorPool pool { VK_NULL_HANDLE };
  VkDescriptorSet set { VK_NULL_HANDLE };
  std::vector<std::shared_ptr<void>> resources;  // kept alive with the group
  ~BindGroupCore();
};

struct ShaderCore {
  std::shared_ptr<DeviceCore> device;
  VkShaderModule module { VK_NULL_HANDLE };
  ~ShaderCore();
};

struct PipelineCore {
  std::shared_ptr<DeviceCore> device;
  std::vector<std::shared_ptr<BindGroupLayoutCore>> layouts;
  VkPipelineLayout layout { VK_NULL_HANDLE };
  VkPipeline pipeline { VK_NULL_HANDLE };
  TextureFormat target_format { TextureFormat::Rgba8Unorm };
  std::uint32_t push_constant_size { 0 };
  VkShaderStageFlags push_constant_stages { 0 };
  ~PipelineCore();
};

// What one submission must keep until its fence signals.
struct Retained {
  std::vector<VkCommandBuffer> command_buffers;
  std::vector<VkFramebuffer> framebuffers;
  std::vector<std::shared_ptr<void>> objects;
  void absorb(Retained&& other);
};
// Frees the command buffers and framebuffers and drops the objects.
void release(DeviceCore& device, Retained& retained);

struct EncoderCore {
  std::shared_ptr<DeviceCore> device;
  VkCommandBuffer command_buffer { VK_NULL_HANDLE };
  Retained retained;
  bool in_pass { false };
  bool finished { false };
  bool submitted { false };
  bool invalid { false };
  TextureFormat pass_format { TextureFormat::Rgba8Unorm };  // of the open render pass
  std::uint32_t groups_set { 0 };                            // bind group slots set in it
  std::vector<std::shared_ptr<TextureCore>> swapchain_targets;  // moved to the present layout at finish
  ~EncoderCore();
};

struct Submission {
  std::uint64_t number { 0 };
  VkFence fence { VK_NULL_HANDLE };
  Retained retained;
};

struct QueueCore {
  std::shared_ptr<DeviceCore> device;
  std::mutex mutex;
  // Queued writes waiting for the next submit, recorded into their own command buffer.
  VkCommandBuffer pending { VK_NULL_HANDLE };
  Retained pending_retained;
  std::deque<Submission> in_flight;
  std::uint64_t submitted { 0 };  // the number of the last submission
  ~QueueCore();

  // Releases the submissions whose fences have signalled (all of them when `wait`).
  void retire(bool wait);
  // Waits for and releases the submissions up to and including `number`.
  void retire_through(std::uint64_t number);
  VkCommandBuffer pending_commands();  // with `mutex` held
};

// The window-system surface itself; outlives every swap chain made on it.
struct SurfaceKhr {
  std::shared_ptr<InstanceCore> instance;
  VkSurfaceKHR surface { VK_NULL_HANDLE };
  ~SurfaceKhr();
};

struct SwapchainCore {
  std::shared_ptr<DeviceCore> device;
  std::shared_ptr<SurfaceKhr> khr;
  VkSwapchainKHR swapchain { VK_NULL_HANDLE };
  VkFence acquire_fence { VK_NULL_HANDLE };
  std::vector<std::shared_ptr<TextureCore>> images;
  std::vector<bool> presentable;         // the image is in the present layout
  // One per image: signalled by the submission that leaves the image presentable, waited by
  // its present, so presenting never has to drain the queue.
  std::vector<VkSemaphore> drawn;
  std::vector<bool> drawn_signalled;     // a signal of `drawn` that no present has waited for yet
  // One per image: what its owner says it holds (0: unknown); any recorded write forgets it.
  std::vector<std::uint64_t> content;
  std::optional<std::uint32_t> held;     // acquired, dropped unpresented: handed out next
  std::mutex mutex;
  ~SwapchainCore();
};

struct SurfaceCore {
  std::shared_ptr<SurfaceKhr> khr;
  std::mutex mutex;
  std::shared_ptr<SwapchainCore> swapchain;
  std::deque<SurfaceStatus> injected;  // test hook
  int failing_configures { 0 };        // test hook
};

struct AcquiredCore {
  std::shared_ptr<SwapchainCore> swapchain;
  std::uint32_t index { 0 };
  bool presented { false };
  ~AcquiredCore();
};

struct BlitterCore {
  TextureFormat format { TextureFormat::Rgba8Unorm };
  RenderPipeline pipeline;
  BindGroupLayout layout;
  Sampler sampler;
};

// Helpers shared by the sources.
VkFormat to_vk(TextureFormat format);
std::optional<TextureFormat> from_vk(VkFormat format);
void full_barrier(VkCommandBuffer buffer);
// A host-visible buffer for staging, kept by a Retained list through a BufferCore.
std::shared_ptr<BufferCore> make_buffer(const std::shared_ptr<DeviceCore>& device,
                                        const BufferDescriptor& descriptor, bool host_visible);
std::uint64_t next_device_id();
// Swap-chain images: into the general layout before drawing, into the present layout after.
void begin_swapchain_use(VkCommandBuffer cmd, TextureCore& texture);
void end_swapchain_use(VkCommandBuffer cmd, TextureCore& texture);
// The semaphores a submission drawing into swap-chain images waits for and signals.
struct PresentSignals {
  std::vector<VkSemaphore> wait;    // signals left by an earlier unpresented draw, taken over
  std::vector<VkSemaphore> signal;
  std::vector<TextureCore*> images;
  std::vector<bool> earlier;        // per image: it had such a signal
};
// Adds the texture's semaphore once (no-op for other textures); with the swap chain's mutex.
void add_present_signal(PresentSignals& signals, TextureCore& texture);
// After the submission: the images are presentable; their semaphores are signalled when
// `submitted` (a failed submission signals nothing, and presenting then drains the queue).
void mark_presentable(const PresentSignals& signals, bool submitted);

}  // namespace gpu::detail
