// Device creation, error scopes, the device-lost report and device-wide helpers.
#include <fmt/format.h>

#include "core.hpp"

namespace gpu {

namespace detail {

// Creates the logical device with its queue and command pool, and holds what the layer shares per
// device: error reporting, a render pass cache, command buffers and a blocking submit. Driver
// results given to check end either in mark_lost, which fires one callback per device, or in
// report, which looks for an error scope before it turns to the uncaptured callback. State is
// split over three locks: queue_mutex for submission and the pool, callbacks_mutex for scopes and
// callbacks, render_pass_mutex for the cache. Device and Queue share one DeviceCore, which is torn
// down when its last owner lets go.
std::uint64_t next_device_id() {
  static std::atomic<std::uint64_t> counter { 0 };
  // The increment comes first, so ids start at 1 and differ from the 0 that an unset
  // DeviceCore::id holds.
  return ++counter;
}

DeviceCore::~DeviceCore() {
  if (device == VK_NULL_HANDLE) {
    return;
  }
  // Render passes and the command pool must not be in use when they are destroyed, so the device
  // has to go idle first.
  vkDeviceWaitIdle(device);
  for (auto& [key, pass] : render_passes) {
    vkDestroyRenderPass(device, pass, nullptr);
    gone(ObjectKind::RenderPass, children);
  }
  if (pool != VK_NULL_HANDLE) {
    vkDestroyCommandPool(device, pool, nullptr);
    gone(ObjectKind::CommandPool, children);
  }
  // Asked only after the device's own render passes and pool are counted out, so that a remainder
  // stands for objects made from the device that are still alive.
  parent_destroyed(children);
  vkDestroyDevice(device, nullptr);
  // Members are destroyed after this body, so the adapter and its instance can still be reached
  // for the count.
  gone(ObjectKind::Device, adapter->instance->children);
}

namespace {
bool matches(ErrorFilter filter, ErrorKind kind) {
  switch (filter) {
    case ErrorFilter::Validation: return kind == ErrorKind::Validation;
    case ErrorFilter::OutOfMemory: return kind == ErrorKind::OutOfMemory;
    case ErrorFilter::Internal: return kind == ErrorKind::Internal;
  }
  return false;
}
}  // namespace

// Searches the scopes from the newest to the oldest. With a Validation scope pushed first and an
// OutOfMemory scope second, a validation error passes over the second and lands in the first.
void DeviceCore::report(ErrorKind kind, std::string message) {
  Device::ErrorCallback callback;
  Error error { .kind = kind, .message = std::move(message) };
  {
    std::lock_guard lock(callbacks_mutex);
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
      if (matches(it->filter, kind)) {
        // A scope keeps its first error. A later match is dropped here and reaches neither an
        // outer scope nor the callback.
        if (!it->error) {
          it->error = std::move(error);
        }
        return;
      }
    }
    // Copied under the lock but called after it is released, so the callback may itself push
    // scopes or replace callbacks without locking the same mutex twice.
    callback = uncaptured;
  }
  if (callback) {
    callback(error);
  }
}

void DeviceCore::mark_lost(DeviceLostReason reason, const std::string& message) {
  // exchange returns the earlier value, so of several threads that see the loss just one goes on,
  // and later reasons and messages are dropped.
  if (lost.exchange(true)) {
    return;
  }
  Device::LostCallback callback;
  {
    std::lock_guard lock(callbacks_mutex);
    callback = lost_callback;
  }
  if (callback) {
    callback(reason, message);
  }
}

bool DeviceCore::check(VkResult result, const char* what) {
  // Vulkan's error codes are negative and its other status codes are zero or above, so VK_TIMEOUT
  // (2) counts as success here while VK_ERROR_DEVICE_LOST (-4) does not.
  if (result >= 0) {
    return true;
  }
  if (result == VK_ERROR_DEVICE_LOST) {
    mark_lost(DeviceLostReason::Unknown, fmt::format("{} reported the device lost", what));
  } else if (result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY) {
    report(ErrorKind::OutOfMemory, fmt::format("{} ran out of memory", what));
  } else {
    report(ErrorKind::Internal, fmt::format("{} failed ({})", what, static_cast<int>(result)));
  }
  return false;
}

// Returns the lowest index whose bit is set in type_bits and whose type has all the wanted flags.
// With type_bits 6 (binary 110), type 0 is skipped and types 1 and 2 are tried in that order. The
// caller must handle an empty result.
std::optional<std::uint32_t> DeviceCore::memory_type(std::uint32_t type_bits,
                                                     VkMemoryPropertyFlags wanted) const {
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((type_bits & (1U << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

// Returns the cached pass for this format and load operation, creating it on first use. The device
// owns the pass and destroys it in its destructor, so callers must not. A failed creation returns
// a null handle and is not cached, so the next call tries again.
VkRenderPass DeviceCore::render_pass(VkFormat format, LoadOp load) {
  std::lock_guard lock(render_pass_mutex);
  auto key = std::make_pair(format, load);
  if (auto it = render_passes.find(key); it != render_passes.end()) {
    return it->second;
  }
  // The image must already be in the GENERAL layout when the pass begins and is left in it, so the
  // pass itself changes no layout.
  VkAttachmentDescription attachment {
    .format = format,
    .samples = VK_SAMPLE_COUNT_1_BIT,
    .loadOp = load == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD,
    .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
    .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
    .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
    .initialLayout = VK_IMAGE_LAYOUT_GENERAL,
    .finalLayout = VK_IMAGE_LAYOUT_GENERAL,
  };
  VkAttachmentReference reference { .attachment = 0, .layout = VK_IMAGE_LAYOUT_GENERAL };
  VkSubpassDescription subpass { .pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                 .colorAttachmentCount = 1,
                                 .pColorAttachments = &reference };
  // The first dependency makes earlier writes visible to the pass, the second makes the pass's
  // writes visible to whatever follows.
  VkSubpassDependency dependencies[2] = {
    { .srcSubpass = VK_SUBPASS_EXTERNAL, .dstSubpass = 0,
      .srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
      .dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
      .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
      .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT },
    { .srcSubpass = 0, .dstSubpass = VK_SUBPASS_EXTERNAL,
      .srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
      .dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
      .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
      .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT },
  };
  VkRenderPassCreateInfo info { .sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                .attachmentCount = 1,
                                .pAttachments = &attachment,
                                .subpassCount = 1,
                                .pSubpasses = &subpass,
                                .dependencyCount = 2,
                                .pDependencies = dependencies };
  VkRenderPass pass = VK_NULL_HANDLE;
  if (vkCreateRenderPass(device, &info, nullptr, &pass) != VK_SUCCESS) {
    return VK_NULL_HANDLE;
  }
  made(ObjectKind::RenderPass, children);
  render_passes.emplace(key, pass);
  return pass;
}

// The buffer comes back already begun, with a barrier as its first command, so the caller only
// records and ends it. A null handle means the allocation failed.
VkCommandBuffer DeviceCore::allocate_command_buffer() {
  std::lock_guard lock(queue_mutex);
  VkCommandBufferAllocateInfo info { .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                     .commandPool = pool,
                                     .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                     .commandBufferCount = 1 };
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(device, &info, &buffer) != VK_SUCCESS) {
    return VK_NULL_HANDLE;
  }
  made(ObjectKind::CommandBuffer, children);
  VkCommandBufferBeginInfo begin { .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                   .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT };
  vkBeginCommandBuffer(buffer, &begin);
  // Orders this buffer after work submitted earlier to the queue and makes its writes visible.
  full_barrier(buffer);
  return buffer;
}

// The buffer must have finished executing, so submitted ones are freed only after their fence has
// signalled. A null handle is ignored.
void DeviceCore::free_command_buffer(VkCommandBuffer buffer) {
  if (buffer == VK_NULL_HANDLE) {
    return;
  }
  std::lock_guard lock(queue_mutex);
  vkFreeCommandBuffers(device, pool, 1, &buffer);
  gone(ObjectKind::CommandBuffer, children);
}

// Blocks until the GPU has finished the recorded work. The result is false when the device is lost
// or a step on the way fails.
bool DeviceCore::run_now(const std::function<void(VkCommandBuffer)>& record) {
  if (lost.load()) {
    return false;
  }
  VkCommandBuffer buffer = allocate_command_buffer();
  if (buffer == VK_NULL_HANDLE) {
    return false;
  }
  record(buffer);
  full_barrier(buffer);
  vkEndCommandBuffer(buffer);
  VkFenceCreateInfo fence_info { .sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
  VkFence fence = VK_NULL_HANDLE;
  bool ok = check(vkCreateFence(device, &fence_info, nullptr, &fence), "vkCreateFence");
  if (ok) {
    made(ObjectKind::Fence, children);
    VkSubmitInfo submit { .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                          .commandBufferCount = 1,
                          .pCommandBuffers = &buffer };
    VkResult result;
    {
      // The lock covers the submission alone, so other threads can submit while this one waits on
      // the fence.
      std::lock_guard lock(queue_mutex);
      result = vkQueueSubmit(queue, 1, &submit, fence);
    }
    // The wait is skipped when the submission fails, since the fence would then not signal and the
    // endless timeout would hang the thread.
    ok = check(result, "vkQueueSubmit") &&
         check(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences");
    vkDestroyFence(device, fence, nullptr);
    gone(ObjectKind::Fence, children);
  }
  free_command_buffer(buffer);
  return ok;
}

// Only writes need to be made available, while the dependency between all stages already orders
// earlier reads before later writes. Image layouts are left as they are.
void full_barrier(VkCommandBuffer buffer) {
  VkMemoryBarrier barrier { .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
                            .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                            .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT };
  vkCmdPipelineBarrier(buffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       0, 1, &barrier, 0, nullptr, 0, nullptr);
}

}  // namespace detail

namespace {

// Returns a message for the first limit in list order that is above the allowed value; an equal
// value passes. Asking 16384 for max_texture_dimension_2d where 8192 is allowed gives "limit
// 'max_texture_dimension_2d' value 16384 is better than allowed 8192".
std::optional<std::string> limit_exceeded(const Limits& asked, const Limits& allowed) {
  auto over = [](const char* name, std::uint64_t a, std::uint64_t b) -> std::optional<std::string> {
    if (a > b) {
      return fmt::format("limit '{}' value {} is better than allowed {}", name, a, b);
    }
    return std::nullopt;
  };
  for (auto check : {
           over("max_texture_dimension_1d", asked.max_texture_dimension_1d, allowed.max_texture_dimension_1d),
           over("max_texture_dimension_2d", asked.max_texture_dimension_2d, allowed.max_texture_dimension_2d),
           over("max_texture_dimension_3d", asked.max_texture_dimension_3d, allowed.max_texture_dimension_3d),
           over("max_texture_array_layers", asked.max_texture_array_layers, allowed.max_texture_array_layers),
           over("max_bind_groups", asked.max_bind_groups, allowed.max_bind_groups),
           over("max_sampled_textures_per_shader_stage", asked.max_sampled_textures_per_shader_stage,
                allowed.max_sampled_textures_per_shader_stage),
           over("max_samplers_per_shader_stage", asked.max_samplers_per_shader_stage,
                allowed.max_samplers_per_shader_stage),
           over("max_storage_textures_per_shader_stage", asked.max_storage_textures_per_shader_stage,
                allowed.max_storage_textures_per_shader_stage),
           over("max_uniform_buffers_per_shader_stage", asked.max_uniform_buffers_per_shader_stage,
                allowed.max_uniform_buffers_per_shader_stage),
           over("max_uniform_buffer_binding_size", asked.max_uniform_buffer_binding_size,
                allowed.max_uniform_buffer_binding_size),
           over("max_buffer_size", asked.max_buffer_size, allowed.max_buffer_size),
           over("max_color_attachments", asked.max_color_attachments, allowed.max_color_attachments),
           over("max_push_constant_size", asked.max_push_constant_size, allowed.max_push_constant_size),
       }) {
    if (check) {
      return check;
    }
  }
  return std::nullopt;
}

}  // namespace

tl::expected<std::pair<Device, Queue>, std::string> Adapter::request_device(
    const DeviceDescriptor& descriptor) const {
  // Checked before the driver is called, so a refused request creates nothing.
  if (auto exceeded = limit_exceeded(descriptor.required_limits, impl->limits)) {
    return tl::unexpected(*exceeded);
  }
  const float priority = 1.0F;
  VkDeviceQueueCreateInfo queue_info { .sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                       .queueFamilyIndex = impl->family,
                                       .queueCount = 1,
                                       .pQueuePriorities = &priority };
  std::vector<const char*> extensions;
  if (impl->has_swapchain) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }
  VkDeviceCreateInfo info { .sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                            .queueCreateInfoCount = 1,
                            .pQueueCreateInfos = &queue_info,
                            .enabledExtensionCount = static_cast<std::uint32_t>(extensions.size()),
                            .ppEnabledExtensionNames = extensions.data() };
  VkDevice vk_device = VK_NULL_HANDLE;
  if (VkResult r = vkCreateDevice(impl->physical, &info, nullptr, &vk_device); r != VK_SUCCESS) {
    return tl::unexpected(fmt::format("the driver refused to create the device ({})", static_cast<int>(r)));
  }

  auto core = std::make_shared<detail::DeviceCore>();
  // The destructor reaches the instance through the adapter, so this must be set before any early
  // return can drop the core.
  core->adapter = impl;
  core->device = vk_device;
  detail::made(ObjectKind::Device, impl->instance->children);
  core->family = impl->family;
  core->id = detail::next_device_id();
  core->label = descriptor.label;
  // The device keeps the limits that were asked for, not the adapter's higher ones, and
  // Device::limits reports these.
  core->limits = descriptor.required_limits;
  core->hints = descriptor.memory_hints;
  vkGetPhysicalDeviceMemoryProperties(impl->physical, &core->memory);
  vkGetDeviceQueue(vk_device, impl->family, 0, &core->queue);
  VkCommandPoolCreateInfo pool_info { .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                      .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
                                      .queueFamilyIndex = impl->family };
  if (vkCreateCommandPool(vk_device, &pool_info, nullptr, &core->pool) != VK_SUCCESS) {
    // Leaving here drops the only reference to the core, whose destructor destroys the new
    // VkDevice.
    return tl::unexpected(std::string("the driver refused to create a command pool"));
  }
  detail::made(ObjectKind::CommandPool, core->children);

  Device device;
  device.impl = core;
  Queue queue;
  queue.impl = std::make_shared<detail::QueueCore>();
  queue.impl->device = core;
  return std::make_pair(std::move(device), std::move(queue));
}

Limits Device::limits() const { return impl->limits; }
MemoryHints Device::memory_hints() const { return impl->hints; }
std::uint64_t Device::id() const { return impl->id; }

void Device::push_error_scope(ErrorFilter filter) const {
  std::lock_guard lock(impl->callbacks_mutex);
  impl->scopes.push_back({ .filter = filter, .error = std::nullopt });
}

// Scopes close in reverse order of opening. An empty result means either that the scope caught
// nothing or that none was open. The stack belongs to the device, so threads using the same device
// share it.
std::optional<Error> Device::pop_error_scope() const {
  std::lock_guard lock(impl->callbacks_mutex);
  if (impl->scopes.empty()) {
    return std::nullopt;
  }
  std::optional<Error> error = std::move(impl->scopes.back().error);
  impl->scopes.pop_back();
  return error;
}

void Device::set_uncaptured_error_callback(ErrorCallback callback) const {
  std::lock_guard lock(impl->callbacks_mutex);
  impl->uncaptured = std::move(callback);
}

// mark_lost reads this callback once, at the first loss, so it has to be set before then.
void Device::set_device_lost_callback(LostCallback callback) const {
  std::lock_guard lock(impl->callbacks_mutex);
  impl->lost_callback = std::move(callback);
}

bool Device::is_lost() const { return impl->lost.load(); }

// Takes the same path as a real loss but leaves the VkDevice untouched. From then on is_lost is
// true and run_now refuses work; a second call has no effect.
void Device::lose_for_testing(const std::string& message) const {
  impl->mark_lost(DeviceLostReason::Unknown, message);
}

}  // namespace gpu
