// Queued writes, submission with fences, retirement of finished work, readback.
#include <fmt/format.h>

#include <cstring>

#include "core.hpp"

namespace gpu {

namespace detail {

// Waits for all submitted work before releasing what it used. Writes recorded but never submitted
// are dropped: their command buffer is handed to the retained set so that one release covers both.
QueueCore::~QueueCore() {
  std::lock_guard lock(mutex);
  retire(true);
  if (pending != VK_NULL_HANDLE) {
    pending_retained.command_buffers.push_back(pending);
    pending = VK_NULL_HANDLE;
  }
  release(*device, pending_retained);
}

// Turns the flag into a threshold: the maximum makes every submission one to wait for, while 0 is
// below every number submit hands out, so finished work is only polled for.
void QueueCore::retire(bool wait) { retire_through(wait ? UINT64_MAX : 0); }

// Submissions up to `number` are waited for; later ones are released only if already done.
void QueueCore::retire_through(std::uint64_t number) {
  // Goes from the oldest entry and relies on the list being in rising order. With 5, 6 and 7 in
  // flight and a threshold of 6, it blocks on 5 and 6, then only polls 7.
  while (!in_flight.empty()) {
    Submission& front = in_flight.front();
    // An entry without a fence never reached the GPU, so there is nothing to wait for.
    if (front.fence != VK_NULL_HANDLE) {
      const VkResult status = front.number <= number
                                  ? vkWaitForFences(device->device, 1, &front.fence, VK_TRUE, UINT64_MAX)
                                  : vkGetFenceStatus(device->device, front.fence);
      // Stops at the first unfinished entry, leaving it and all newer ones in the list.
      if (status == VK_NOT_READY || status == VK_TIMEOUT) {
        return;
      }
      // A lost device signals nothing more: what it held is released all the same.
      device->check(status, "waiting for submitted work");
      vkDestroyFence(device->device, front.fence, nullptr);
      detail::gone(ObjectKind::Fence, device->children);
    }
    // The entry is released before it is popped, as `front` refers into the list.
    release(*device, front.retained);
    in_flight.pop_front();
  }
}

// Writes share one command buffer, allocated at the first write and taken away by the next submit.
// Callers hold the queue's mutex and must handle a null result.
VkCommandBuffer QueueCore::pending_commands() {
  if (pending == VK_NULL_HANDLE) {
    pending = device->allocate_command_buffer();
  }
  return pending;
}

}  // namespace detail

namespace {

// A host-visible staging buffer holding `data`, kept by the pending writes until they retire.
std::shared_ptr<detail::BufferCore> stage(detail::QueueCore& queue, std::span<const std::uint8_t> data) {
  auto staging = detail::make_buffer(queue.device, { .label = "staging", .size = data.size(), .usage = buffer_usage::COPY_SRC },
                                     true);
  if (staging) {
    std::memcpy(staging->mapped, data.data(), data.size());
    queue.pending_retained.objects.push_back(staging);
  }
  return staging;
}

}  // namespace

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const {
  detail::DeviceCore& device = *impl->device;
  if (!buffer.impl || buffer.impl->device != impl->device || (buffer.usage() & buffer_usage::COPY_DST) == 0 ||
      offset % 4 != 0 || data.size() % 4 != 0 || offset + data.size() > buffer.size()) {
    device.report(ErrorKind::Validation,
                  fmt::format("write_buffer: {} bytes at {} do not fit the buffer or its usage", data.size(), offset));
    return;
  }
  // Comes after the checks, so an empty write with a bad offset is still reported. Vulkan does not
  // allow a copy of size 0.
  if (data.empty()) {
    return;
  }
  std::lock_guard lock(impl->mutex);
  VkCommandBuffer cmd = impl->pending_commands();
  auto staging = stage(*impl, data);
  // On failure nothing is recorded for this write, and a command buffer already obtained stays
  // pending for the next one.
  if (cmd == VK_NULL_HANDLE || !staging) {
    return;
  }
  // The fields are source offset, destination offset and size; the staging buffer is read from its
  // start.
  VkBufferCopy region { 0, offset, data.size() };
  vkCmdCopyBuffer(cmd, staging->buffer, buffer.impl->buffer, 1, &region);
  // Makes this copy visible to later writes in the same command buffer and to the commands
  // submitted after it.
  detail::full_barrier(cmd);
  impl->pending_retained.objects.push_back(buffer.impl);
}

void Queue::write_texture(const Texture& texture, TexelRect rect, std::span<const std::uint8_t> data,
                          std::uint32_t bytes_per_row) const {
  detail::DeviceCore& device = *impl->device;
  if (!texture.impl || texture.impl->device != impl->device) {
    device.report(ErrorKind::Validation, "write_texture: invalid texture");
    return;
  }
  const Extent size = texture.size();
  const std::uint32_t bpp = bytes_per_pixel(texture.format());
  // Widened to 64 bits before multiplying, as are the sums below, so large rectangles cannot wrap
  // and pass the checks.
  const std::uint64_t row = static_cast<std::uint64_t>(rect.width) * bpp;
  const bool inside = static_cast<std::uint64_t>(rect.x) + rect.width <= size.width &&
                      static_cast<std::uint64_t>(rect.y) + rect.height <= size.height;
  // The last row needs only its pixels, not the full stride: 10x3 pixels of 4 bytes with a stride
  // of 256 need 256 * 2 + 40 = 552 bytes. Height 0 is handled apart because height - 1 would wrap.
  const std::uint64_t needed = rect.height == 0 ? 0 : static_cast<std::uint64_t>(bytes_per_row) * (rect.height - 1) + row;
  if ((texture.usage() & texture_usage::COPY_DST) == 0 || !inside || bytes_per_row < row || data.size() < needed) {
    device.report(ErrorKind::Validation,
                  fmt::format("write_texture: rectangle ({}, {}, {}, {}) with rows of {} bytes does not fit the "
                              "{}x{} texture, its usage or the {} bytes given",
                              rect.x, rect.y, rect.width, rect.height, bytes_per_row, size.width, size.height,
                              data.size()));
    return;
  }
  if (rect.width == 0 || rect.height == 0) {
    return;
  }
  // Rows are packed tightly in the staging buffer.
  std::vector<std::uint8_t> packed(row * rect.height);
  // With 40-byte rows and a stride of 256, row 2 moves from byte 512 to byte 80.
  for (std::uint32_t y = 0; y < rect.height; ++y) {
    std::memcpy(packed.data() + y * row, data.data() + static_cast<std::uint64_t>(y) * bytes_per_row, row);
  }
  std::lock_guard lock(impl->mutex);
  VkCommandBuffer cmd = impl->pending_commands();
  auto staging = stage(*impl, packed);
  if (cmd == VK_NULL_HANDLE || !staging) {
    return;
  }
  // Zero row length and image height tell Vulkan that the rows are tightly packed to the extent,
  // which matches the packing above.
  VkBufferImageCopy region { .bufferOffset = 0,
                             .bufferRowLength = 0,
                             .bufferImageHeight = 0,
                             .imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 },
                             .imageOffset = { static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y), 0 },
                             .imageExtent = { rect.width, rect.height, 1 } };
  vkCmdCopyBufferToImage(cmd, staging->buffer, texture.impl->image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  detail::full_barrier(cmd);
  impl->pending_retained.objects.push_back(texture.impl);
}

// Returns the number to pass to wait_for, or 0 when there was nothing to submit. A number is also
// returned when the device is lost or the submit fails.
std::uint64_t Queue::submit(std::vector<CommandBuffer> buffers) const {
  detail::DeviceCore& device = *impl->device;
  std::lock_guard lock(impl->mutex);
  impl->retire(false);

  detail::Submission submission;
  detail::PresentSignals present;
  std::vector<VkCommandBuffer> vk_buffers;
  // Pending writes go first, so the command buffers of this call see their results.
  if (impl->pending != VK_NULL_HANDLE) {
    vkEndCommandBuffer(impl->pending);
    vk_buffers.push_back(impl->pending);
    submission.retained.command_buffers.push_back(impl->pending);
    submission.retained.absorb(std::move(impl->pending_retained));
    impl->pending = VK_NULL_HANDLE;
  }
  for (CommandBuffer& buffer : buffers) {
    detail::EncoderCore* e = buffer.impl.get();
    // A bad command buffer is reported and skipped; the others are still submitted.
    if (e == nullptr || !e->finished || e->submitted || e->invalid || e->device != impl->device) {
      device.report(ErrorKind::Validation, "submit: a command buffer is invalid, unfinished or already submitted");
      continue;
    }
    e->submitted = true;
    for (const auto& target : e->swapchain_targets) {
      detail::add_present_signal(present, *target);
    }
    vk_buffers.push_back(e->command_buffer);
    submission.retained.command_buffers.push_back(e->command_buffer);
    // The submission now owns the command buffer, and clearing the handle leaves the encoder with
    // nothing to release.
    e->command_buffer = VK_NULL_HANDLE;
    submission.retained.absorb(std::move(e->retained));
  }
  if (vk_buffers.empty()) {
    return 0;
  }
  bool submitted = false;
  // Numbered under the mutex and appended to the list below, which keeps the list in the rising
  // order retire_through depends on.
  submission.number = ++impl->submitted;
  const std::uint64_t number = submission.number;
  if (!device.lost.load()) {
    VkFenceCreateInfo fence_info { .sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
    if (device.check(vkCreateFence(device.device, &fence_info, nullptr, &submission.fence), "vkCreateFence")) {
      detail::made(ObjectKind::Fence, device.children);
      // Vulkan wants one stage mask per wait semaphore; this one holds back all commands until the
      // semaphore is signaled.
      const std::vector<VkPipelineStageFlags> wait_stages(present.wait.size(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
      VkSubmitInfo info { .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                          .waitSemaphoreCount = static_cast<std::uint32_t>(present.wait.size()),
                          .pWaitSemaphores = present.wait.data(),
                          .pWaitDstStageMask = wait_stages.data(),
                          .commandBufferCount = static_cast<std::uint32_t>(vk_buffers.size()),
                          .pCommandBuffers = vk_buffers.data(),
                          .signalSemaphoreCount = static_cast<std::uint32_t>(present.signal.size()),
                          .pSignalSemaphores = present.signal.data() };
      VkResult result;
      {
        // Vulkan requires access to a queue to be serialized. This lock is taken while the mutex
        // above is held and covers only the submit call.
        std::lock_guard queue_lock(device.queue_mutex);
        result = vkQueueSubmit(device.queue, 1, &info, submission.fence);
      }
      submitted = device.check(result, "vkQueueSubmit");
      // After a failed submit nothing would signal the fence, and waiting for it would never end,
      // so it is destroyed here and the entry goes on without one.
      if (!submitted) {
        vkDestroyFence(device.device, submission.fence, nullptr);
        detail::gone(ObjectKind::Fence, device.children);
        submission.fence = VK_NULL_HANDLE;
      }
    }
  }
  detail::mark_presentable(present, submitted);
  // Without a fence (lost device, failed submit) the entry retires at once.
  impl->in_flight.push_back(std::move(submission));
  // Retiring starts from the oldest entry, so unfinished work before this one still keeps it in
  // the list.
  if (impl->in_flight.back().fence == VK_NULL_HANDLE) {
    impl->retire(false);
  }
  return number;
}

// Covers submitted work only; pending writes stay pending. False means the device is lost. The
// mutex is held during the wait, so writes and submits from other threads block until it ends.
bool Queue::wait_idle() const {
  std::lock_guard lock(impl->mutex);
  impl->retire(true);
  return !impl->device->lost.load();
}

// Takes a number returned by submit; 0 waits for nothing and only releases what has finished.
bool Queue::wait_for(std::uint64_t submission) const {
  std::lock_guard lock(impl->mutex);
  impl->retire_through(submission);
  return !impl->device->lost.load();
}

namespace {

tl::expected<std::vector<std::uint8_t>, Error> lost_error() {
  return tl::unexpected(Error { .kind = ErrorKind::Internal, .message = "the device is lost" });
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, Error> read_texture(const Device& device, const Queue& queue,
                                                            const Texture& texture) {
  if (!texture.impl || (texture.usage() & texture_usage::COPY_SRC) == 0) {
    return tl::unexpected(Error { .kind = ErrorKind::Validation, .message = "read_texture: the texture cannot be copied from" });
  }
  const Extent size = texture.size();
  const std::uint32_t row = size.width * bytes_per_pixel(texture.format());
  // Rounds the row up to a multiple of 256: a row of 400 bytes becomes 655 / 256 * 256 = 512, and
  // one of 256 stays 256.
  const std::uint32_t padded = (row + 255U) / 256U * 256U;
  Buffer staging = device.create_buffer({ .label = "readback",
                                          .size = static_cast<std::uint64_t>(padded) * size.height,
                                          .usage = buffer_usage::MAP_READ | buffer_usage::COPY_DST });
  if (!staging.valid()) {
    return tl::unexpected(Error { .kind = ErrorKind::OutOfMemory, .message = "read_texture: no staging buffer" });
  }
  CommandEncoder encoder = device.create_command_encoder("readback");
  encoder.copy_texture_to_buffer(texture, staging, padded);
  // Submitting also flushes the pending writes ahead of the copy, so the result includes them. The
  // mapped memory may be read only after the wait that follows.
  queue.submit({ encoder.finish() });
  if (!queue.wait_idle()) {
    return lost_error();
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row) * size.height);
  const auto* mapped = static_cast<const std::uint8_t*>(staging.impl->mapped);
  // Drops the padding: with rows of 400 bytes padded to 512, row 1 moves from byte 512 to byte
  // 400.
  for (std::uint32_t y = 0; y < size.height; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row, mapped + static_cast<std::size_t>(y) * padded, row);
  }
  return pixels;
}

tl::expected<std::vector<std::uint8_t>, Error> read_buffer(const Device& device, const Queue& queue,
                                                           const Buffer& buffer) {
  // The size must be a multiple of 4, the same granularity write_buffer demands.
  if (!buffer.impl || (buffer.usage() & buffer_usage::COPY_SRC) == 0 || buffer.size() % 4 != 0) {
    return tl::unexpected(Error { .kind = ErrorKind::Validation, .message = "read_buffer: the buffer cannot be copied from" });
  }
  Buffer staging = device.create_buffer({ .label = "readback", .size = buffer.size(),
                                          .usage = buffer_usage::MAP_READ | buffer_usage::COPY_DST });
  if (!staging.valid()) {
    return tl::unexpected(Error { .kind = ErrorKind::OutOfMemory, .message = "read_buffer: no staging buffer" });
  }
  CommandEncoder encoder = device.create_command_encoder("readback");
  encoder.copy_buffer_to_buffer(buffer, 0, staging, 0, buffer.size());
  queue.submit({ encoder.finish() });
  if (!queue.wait_idle()) {
    return lost_error();
  }
  // A buffer has no rows and so no padding, and the mapped bytes are copied out as they are before
  // the staging buffer goes away.
  const auto* mapped = static_cast<const std::uint8_t*>(staging.impl->mapped);
  return std::vector<std::uint8_t>(mapped, mapped + buffer.size());
}

}  // namespace gpu
