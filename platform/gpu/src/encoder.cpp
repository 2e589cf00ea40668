// Command encoders, render passes and copies. Every check runs before anything is recorded;
// a failed check is reported and makes the encoder invalid, so its command buffer is refused
// at submit and never reaches the driver.
#include <fmt/format.h>

#include <algorithm>

#include "core.hpp"

namespace gpu {

namespace detail {

// Appends the other set's handles and references to this one and then empties the other, so each
// handle is owned in one place and `release` cannot free it twice.
void Retained::absorb(Retained&& other) {
  command_buffers.insert(command_buffers.end(), other.command_buffers.begin(), other.command_buffers.end());
  framebuffers.insert(framebuffers.end(), other.framebuffers.begin(), other.framebuffers.end());
  objects.insert(objects.end(), other.objects.begin(), other.objects.end());
  other = Retained {};
}

// Frees in order of dependence: first the command buffers, which refer to the framebuffers, then
// the framebuffers, which refer to image views, and last the shared references in `objects`. The
// GPU must be done with the command buffers before this runs, since Vulkan forbids freeing one
// that is still pending.
void release(DeviceCore& device, Retained& retained) {
  for (VkCommandBuffer buffer : retained.command_buffers) {
    device.free_command_buffer(buffer);
  }
  for (VkFramebuffer framebuffer : retained.framebuffers) {
    vkDestroyFramebuffer(device.device, framebuffer, nullptr);
    gone(ObjectKind::Framebuffer, device.children);
  }
  // Dropping `objects` may destroy the resources whose last reference was held here. The set is
  // left empty, so calling again does nothing.
  retained = Retained {};
}

// An encoder dropped without being submitted frees its own command buffer and framebuffers. Once
// `submitted` is set this destructor leaves them alone, so whoever sets the flag must have taken
// over the handles first.
EncoderCore::~EncoderCore() {
  if (!submitted) {
    // The handle is null when allocation failed in `create_command_encoder`; then there is only
    // the retained set to release.
    if (command_buffer != VK_NULL_HANDLE) {
      retained.command_buffers.push_back(command_buffer);
    }
    release(*device, retained);
  }
}

}  // namespace detail

namespace {

// A swap-chain image written by this encoder enters the general layout once, and `finish`
// takes it to the present layout; the submission then signals it as drawn.
void use_swapchain_image(detail::EncoderCore& e, const std::shared_ptr<detail::TextureCore>& texture) {
  // The search keeps a texture from being entered twice, for instance when two render passes draw
  // to the same swap-chain image. A second entry would also make `finish` record its present
  // transition twice.
  if (texture->swapchain == nullptr ||
      std::find(e.swapchain_targets.begin(), e.swapchain_targets.end(), texture) != e.swapchain_targets.end()) {
    return;
  }
  detail::begin_swapchain_use(e.command_buffer, *texture);
  e.swapchain_targets.push_back(texture);
}

// Reports a failed check and spoils the encoder.
void spoil(detail::EncoderCore& encoder, const std::string& message) {
  encoder.invalid = true;
  encoder.device->report(ErrorKind::Validation, message);
}

// The gate at the head of the recording methods. `in_pass` is the state the caller needs: true for
// render pass commands, false for copies and for opening a pass. A call on a finished encoder or
// in the wrong state spoils the encoder.
bool usable(detail::EncoderCore* encoder, bool in_pass, const char* what) {
  if (encoder == nullptr) {
    return false;
  }
  if (encoder->finished) {
    spoil(*encoder, fmt::format("{}: the encoder is already finished", what));
    return false;
  }
  if (encoder->in_pass != in_pass) {
    spoil(*encoder, fmt::format("{}: {}", what, in_pass ? "no render pass is open" : "a render pass is still open"));
    return false;
  }
  // An encoder spoiled earlier is refused without a new message, because the first failure has
  // already been reported; the calls that follow turn into no-ops.
  return !encoder->invalid;
}

}  // namespace

// Hands back an encoder with a core even when no command buffer could be allocated. It is then
// marked invalid, so recording calls stop in `usable` and never touch the null handle.
CommandEncoder Device::create_command_encoder(const std::string& label) const {
  CommandEncoder result;
  auto core = std::make_shared<detail::EncoderCore>();
  core->device = impl;
  core->command_buffer = impl->allocate_command_buffer();
  if (core->command_buffer == VK_NULL_HANDLE) {
    impl->report(ErrorKind::OutOfMemory, fmt::format("command encoder '{}': no command buffer", label));
    core->invalid = true;
  }
  result.impl = std::move(core);
  return result;
}

// Opens the encoder's single render pass over the whole attachment. On failure the returned pass
// has no encoder, so its methods return at once without a second report.
RenderPass CommandEncoder::begin_render_pass(const std::string& label, const ColorAttachment& attachment) {
  RenderPass pass;
  detail::EncoderCore* e = impl.get();
  if (!usable(e, false, "begin_render_pass")) {
    return pass;
  }
  // The null test must come first, as the usage test reads through the view to its texture.
  if (!attachment.view.impl ||
      (attachment.view.impl->texture->descriptor.usage & texture_usage::RENDER_ATTACHMENT) == 0) {
    spoil(*e, fmt::format("render pass '{}': the attachment is not a render target", label));
    return pass;
  }
  const auto& texture = *attachment.view.impl->texture;
  // Vulkan objects may only be used with the device that made them, so this is refused before the
  // view reaches a framebuffer of `e->device`.
  if (texture.device != e->device) {
    spoil(*e, fmt::format("render pass '{}': the attachment belongs to another device", label));
    return pass;
  }
  const Extent size = texture.descriptor.size;
  VkRenderPass vk_pass = e->device->render_pass(texture.vk_format, attachment.load);
  VkFramebufferCreateInfo fb_info { .sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                    .renderPass = vk_pass,
                                    .attachmentCount = 1,
                                    .pAttachments = &attachment.view.impl->view,
                                    .width = size.width,
                                    .height = size.height,
                                    .layers = 1 };
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  if (vk_pass == VK_NULL_HANDLE ||
      !e->device->check(vkCreateFramebuffer(e->device->device, &fb_info, nullptr, &framebuffer),
                        "vkCreateFramebuffer")) {
    // Set directly instead of through `spoil`: this is a failed creation and not a validation
    // error. Nothing has been recorded or retained for the pass yet, so returning here leaves
    // nothing to undo.
    e->invalid = true;
    return pass;
  }
  // Counts the framebuffer against the device; `release` makes the matching `gone` call when it
  // destroys it.
  detail::made(ObjectKind::Framebuffer, e->device->children);
  e->retained.framebuffers.push_back(framebuffer);
  // The framebuffer refers to this view, and the recorded commands refer to both, so the view has
  // to outlive the caller's own handle.
  e->retained.objects.push_back(attachment.view.impl);

  // Vulkan reads this value only if the render pass clears its attachment on load; otherwise it is
  // ignored, so it can be filled in for either load mode.
  VkClearValue clear {};
  clear.color.float32[0] = static_cast<float>(attachment.clear.r);
  clear.color.float32[1] = static_cast<float>(attachment.clear.g);
  clear.color.float32[2] = static_cast<float>(attachment.clear.b);
  clear.color.float32[3] = static_cast<float>(attachment.clear.a);
  VkRenderPassBeginInfo begin { .sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                .renderPass = vk_pass,
                                .framebuffer = framebuffer,
                                .renderArea = { { 0, 0 }, { size.width, size.height } },
                                .clearValueCount = 1,
                                .pClearValues = &clear };
  // Has to come before the pass begins, because a general layout transition cannot be recorded
  // inside a render pass.
  use_swapchain_image(*e, attachment.view.impl->texture);
  vkCmdBeginRenderPass(e->command_buffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
  // Viewport and scissor start out covering the full target, so a draw works without
  // `set_scissor_rect` and a smaller scissor from an earlier pass does not carry over.
  VkViewport viewport { 0.0F, 0.0F, static_cast<float>(size.width), static_cast<float>(size.height), 0.0F, 1.0F };
  vkCmdSetViewport(e->command_buffer, 0, 1, &viewport);
  VkRect2D scissor { { 0, 0 }, { size.width, size.height } };
  vkCmdSetScissor(e->command_buffer, 0, 1, &scissor);
  // From here until `end` or `finish` clears the flag, copies and further passes on this encoder
  // are refused. `pass_format` and `groups_set` are the state that `set_pipeline` and `draw` check
  // against.
  e->in_pass = true;
  e->pass_format = texture.descriptor.format;
  e->groups_set = 0;
  // The pass shares ownership of the core, so the command buffer stays valid while the pass is
  // open even if the `CommandEncoder` itself goes away.
  pass.encoder = impl;
  pass.target = size;
  return pass;
}

// Moving leaves the source without an encoder, so the `end` call in its destructor does nothing
// and the pass is closed once, by the new owner.
RenderPass::RenderPass(RenderPass&& other) noexcept
    : encoder(std::move(other.encoder)), target(other.target), current_pipeline(std::move(other.current_pipeline)) {}

RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  // The old pass is closed before the new one is taken over; the self test keeps an assignment to
  // itself from ending a live pass. The right-hand side runs first, though, so assigning a new
  // `begin_render_pass` of the same encoder over an open pass fails: call `end` before it.
  if (this != &other) {
    end();
    encoder = std::move(other.encoder);
    target = other.target;
    current_pipeline = std::move(other.current_pipeline);
  }
  return *this;
}

RenderPass::~RenderPass() { end(); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (!encoder || !usable(encoder.get(), true, "set_pipeline")) {
    return;
  }
  if (!pipeline.impl || pipeline.impl->device != encoder->device) {
    spoil(*encoder, "set_pipeline: the pipeline is invalid");
    return;
  }
  // Vulkan needs the pipeline and the render pass to be compatible, which includes the format of
  // the colour attachment.
  if (pipeline.impl->target_format != encoder->pass_format) {
    spoil(*encoder, fmt::format("set_pipeline: the pipeline targets {}, the pass {}",
                                debug_name(pipeline.impl->target_format), debug_name(encoder->pass_format)));
    return;
  }
  current_pipeline = pipeline.impl;
  // A new pipeline may have other layouts, so groups bound earlier no longer count. Callers set
  // the pipeline first and then all of its bind groups, even when the groups stay the same.
  encoder->groups_set = 0;
  encoder->retained.objects.push_back(pipeline.impl);
  vkCmdBindPipeline(encoder->command_buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.impl->pipeline);
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (!encoder || !usable(encoder.get(), true, "set_bind_group")) {
    return;
  }
  // The pipeline supplies both the layouts to check against and the pipeline layout the bind call
  // needs, so it must be set before any group.
  if (!current_pipeline) {
    spoil(*encoder, "set_bind_group: no pipeline is set");
    return;
  }
  // The order of the tests matters: `index` is checked against the number of layouts before it is
  // used to look one up.
  if (!group.impl || index >= current_pipeline->layouts.size() ||
      group.impl->layout->entries.size() != current_pipeline->layouts[index]->entries.size()) {
    spoil(*encoder, fmt::format("set_bind_group: group {} does not fit the pipeline's layout", index));
    return;
  }
  // One bit per group index, which `draw` compares with the groups the pipeline needs: groups 0
  // and 2 give binary 101, or 5.
  encoder->groups_set |= 1U << index;
  encoder->retained.objects.push_back(group.impl);
  vkCmdBindDescriptorSets(encoder->command_buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, current_pipeline->layout, index,
                          1, &group.impl->set, 0, nullptr);
}

void RenderPass::set_scissor_rect(ScissorRect rect) {
  if (!encoder || !usable(encoder.get(), true, "set_scissor_rect")) {
    return;
  }
  // The sums are made in 64 bits so they cannot wrap: x = 4294967295 with width 2 would come to 1
  // in 32 bits and pass. A rectangle that ends exactly at the target's edge is allowed.
  if (static_cast<std::uint64_t>(rect.x) + rect.width > target.width ||
      static_cast<std::uint64_t>(rect.y) + rect.height > target.height) {
    spoil(*encoder, fmt::format("set_scissor_rect: ({}, {}, {}, {}) reaches outside the {}x{} target", rect.x,
                                rect.y, rect.width, rect.height, target.width, target.height));
    return;
  }
  VkRect2D scissor { { static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y) },
                     { rect.width, rect.height } };
  vkCmdSetScissor(encoder->command_buffer, 0, 1, &scissor);
}

void RenderPass::set_push_constants(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  if (!encoder || !usable(encoder.get(), true, "set_push_constants")) {
    return;
  }
  // Vulkan takes push constants in multiples of 4 bytes. With a `push_constant_size` of 16, 8
  // bytes at offset 8 fit, while 12 bytes at offset 8 end at 20 and are refused.
  if (!current_pipeline || offset % 4 != 0 || bytes.size() % 4 != 0 ||
      offset + bytes.size() > current_pipeline->push_constant_size) {
    spoil(*encoder, "set_push_constants: the range does not fit the pipeline");
    return;
  }
  // The stages come from the pipeline and not from the caller, since Vulkan wants the stages named
  // here to match the ranges declared in the pipeline layout.
  vkCmdPushConstants(encoder->command_buffer, current_pipeline->layout, current_pipeline->push_constant_stages,
                     offset, static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count) {
  if (!encoder || !usable(encoder.get(), true, "draw")) {
    return;
  }
  if (!current_pipeline) {
    spoil(*encoder, "draw: no pipeline is set");
    return;
  }
  // A mask with one bit for each layout of the pipeline. Two layouts give (1 << 2) - 1 = 3; if
  // only group 0 is set, 1 & 3 is 1 and the draw is refused. A pipeline without layouts gives 0
  // and needs no groups.
  const std::uint32_t all = (1U << current_pipeline->layouts.size()) - 1;
  if ((encoder->groups_set & all) != all) {
    spoil(*encoder, "draw: a bind group of the pipeline is not set");
    return;
  }
  vkCmdDraw(encoder->command_buffer, vertex_count, instance_count, 0, 0);
}

// Can be called more than once: the first call drops the encoder, so later ones, the destructor's
// included, return at once. It does not go through `usable`, so the pass is closed even on an
// encoder spoiled midway.
void RenderPass::end() {
  if (!encoder) {
    return;
  }
  // False if `finish` has already closed the pass; ending it again would be invalid.
  if (encoder->in_pass) {
    vkCmdEndRenderPass(encoder->command_buffer);
    // Recorded after the pass has ended, so that the commands that follow are ordered after its
    // drawing.
    detail::full_barrier(encoder->command_buffer);
    encoder->in_pass = false;
  }
  encoder.reset();
  current_pipeline.reset();
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination, std::uint64_t destination_offset,
                                           std::uint64_t size) {
  detail::EncoderCore* e = impl.get();
  if (!usable(e, false, "copy_buffer_to_buffer")) {
    return;
  }
  // A copy within one buffer is refused, whether or not the ranges overlap. Offsets and size must
  // be multiples of 4.
  if (!source.impl || !destination.impl || source.impl == destination.impl ||
      (source.usage() & buffer_usage::COPY_SRC) == 0 || (destination.usage() & buffer_usage::COPY_DST) == 0 ||
      size % 4 != 0 || source_offset % 4 != 0 || destination_offset % 4 != 0 ||
      source_offset + size > source.size() || destination_offset + size > destination.size()) {
    spoil(*e, fmt::format("copy_buffer_to_buffer: {} bytes from {} to {} do not fit the buffers or their usage",
                          size, source_offset, destination_offset));
    return;
  }
  // Vulkan does not accept an empty copy region, so a copy of zero bytes that passes the checks
  // succeeds without recording anything.
  if (size == 0) {
    return;
  }
  VkBufferCopy region { source_offset, destination_offset, size };
  vkCmdCopyBuffer(e->command_buffer, source.impl->buffer, destination.impl->buffer, 1, &region);
  detail::full_barrier(e->command_buffer);
  // Keeps both buffers alive for the recorded copy, so the caller may drop its handles right away.
  e->retained.objects.push_back(source.impl);
  e->retained.objects.push_back(destination.impl);
}

namespace {

enum class CopyDirection : std::uint8_t { TextureToBuffer, BufferToTexture };

// Mip 0 of the whole texture to or from a buffer from offset 0, rows `bytes_per_row` apart;
// with `rects`, only those parts of it, each at the same place in the buffer.
void copy_between(detail::EncoderCore* e, CopyDirection direction, const Texture& texture, const Buffer& buffer,
                  std::uint32_t bytes_per_row, std::optional<std::span<const TexelRect>> rects = std::nullopt) {
  const bool to_buffer = direction == CopyDirection::TextureToBuffer;
  const char* what = to_buffer ? "copy_texture_to_buffer" : "copy_buffer_to_texture";
  if (!usable(e, false, what)) {
    return;
  }
  if (!texture.impl || !buffer.impl) {
    spoil(*e, fmt::format("{}: invalid texture or buffer", what));
    return;
  }
  const Extent size = texture.size();
  const std::uint32_t bpp = bytes_per_pixel(texture.format());
  // The last row needs only its texels and not the full stride. A 100x10 texture of 4 bytes per
  // pixel with rows 512 bytes apart needs 512 * 9 + 400 = 5008 bytes, not 5120.
  const std::uint64_t needed = static_cast<std::uint64_t>(bytes_per_row) * (size.height - 1) +
                               static_cast<std::uint64_t>(size.width) * bpp;
  const bool usages = to_buffer ? (texture.usage() & texture_usage::COPY_SRC) != 0 &&
                                      (buffer.usage() & buffer_usage::COPY_DST) != 0
                                : (buffer.usage() & buffer_usage::COPY_SRC) != 0 &&
                                      (texture.usage() & texture_usage::COPY_DST) != 0;
  // The stride must be a multiple of 256 and hold a full row of the texture. At 100 texels of 4
  // bytes a row is 400 bytes, so 512 is the smallest stride accepted.
  if (!usages || bytes_per_row % 256 != 0 || bytes_per_row < size.width * bpp || needed > buffer.size()) {
    spoil(*e, fmt::format("{}: rows of {} bytes do not fit, or a usage is missing", what, bytes_per_row));
    return;
  }
  std::vector<VkBufferImageCopy> regions;
  const auto region_of = [&](const TexelRect& r) {
    // A rectangle lies in the buffer where it would lie in a full copy. With a stride of 512 and 4
    // bytes per pixel, (10, 2) starts at 2 * 512 + 10 * 4 = 1064. Vulkan counts the row length in
    // texels, hence 512 / 4 = 128.
    return VkBufferImageCopy { .bufferOffset = static_cast<VkDeviceSize>(r.y) * bytes_per_row +
                                               static_cast<VkDeviceSize>(r.x) * bpp,
                               .bufferRowLength = bytes_per_row / bpp,
                               .bufferImageHeight = 0,
                               .imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 },
                               .imageOffset = { static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y), 0 },
                               .imageExtent = { r.width, r.height, 1 } };
  };
  if (rects) {
    for (const TexelRect& r : *rects) {
      // The origin is tested first so that the subtractions cannot wrap below zero; comparing the
      // extent with what remains also avoids an overflow from adding x and width.
      if (r.x > size.width || r.y > size.height || r.width > size.width - r.x || r.height > size.height - r.y) {
        spoil(*e, fmt::format("{}: a rectangle lies outside the {}x{} texture", what, size.width, size.height));
        return;
      }
      // Empty rectangles are checked like the others but then skipped, because Vulkan requires a
      // non-zero extent. All regions are gathered before the copy is recorded, so one bad
      // rectangle stops the whole copy.
      if (r.width != 0 && r.height != 0) regions.push_back(region_of(r));
    }
    // Nothing is left to copy, and a copy command needs at least one region. Returning here also
    // means that a swap-chain image is not counted as drawn.
    if (regions.empty()) {
      return;
    }
  } else {
    regions.push_back(region_of(TexelRect { 0, 0, size.width, size.height }));
  }
  const auto count = static_cast<std::uint32_t>(regions.size());
  // Only a write counts as use of a swap-chain image, and the transition must be recorded before
  // the copy that relies on the general layout.
  if (!to_buffer) {
    use_swapchain_image(*e, texture.impl);
  }
  if (to_buffer) {
    vkCmdCopyImageToBuffer(e->command_buffer, texture.impl->image, VK_IMAGE_LAYOUT_GENERAL, buffer.impl->buffer, count,
                           regions.data());
  } else {
    vkCmdCopyBufferToImage(e->command_buffer, buffer.impl->buffer, texture.impl->image, VK_IMAGE_LAYOUT_GENERAL, count,
                           regions.data());
  }
  detail::full_barrier(e->command_buffer);
  e->retained.objects.push_back(texture.impl);
  e->retained.objects.push_back(buffer.impl);
}

}  // namespace

void CommandEncoder::copy_texture_to_buffer(const Texture& source, const Buffer& destination,
                                            std::uint32_t bytes_per_row) {
  copy_between(impl.get(), CopyDirection::TextureToBuffer, source, destination, bytes_per_row);
}

void CommandEncoder::copy_buffer_to_texture(const Buffer& source, std::uint32_t bytes_per_row,
                                            const Texture& destination) {
  copy_between(impl.get(), CopyDirection::BufferToTexture, destination, source, bytes_per_row);
}

void CommandEncoder::copy_buffer_to_texture(const Buffer& source, std::uint32_t bytes_per_row,
                                            const Texture& destination, std::span<const TexelRect> rects) {
  copy_between(impl.get(), CopyDirection::BufferToTexture, destination, source, bytes_per_row, rects);
}

void CommandEncoder::copy_texture_to_texture(const Texture& source, const Texture& destination) {
  detail::EncoderCore* e = impl.get();
  if (!usable(e, false, "copy_texture_to_texture")) {
    return;
  }
  // Equal formats and sizes let one region describe both sides. Copying a texture onto itself is
  // refused.
  if (!source.impl || !destination.impl || source.impl == destination.impl ||
      source.format() != destination.format() || !(source.size() == destination.size()) ||
      (source.usage() & texture_usage::COPY_SRC) == 0 || (destination.usage() & texture_usage::COPY_DST) == 0) {
    spoil(*e, "copy_texture_to_texture: the textures differ in format or size, or a usage is missing");
    return;
  }
  const Extent size = source.size();
  VkImageCopy region { .srcSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 },
                       .srcOffset = { 0, 0, 0 },
                       .dstSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 },
                       .dstOffset = { 0, 0, 0 },
                       .extent = { size.width, size.height, 1 } };
  vkCmdCopyImage(e->command_buffer, source.impl->image, VK_IMAGE_LAYOUT_GENERAL, destination.impl->image,
                 VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  detail::full_barrier(e->command_buffer);
  e->retained.objects.push_back(source.impl);
  e->retained.objects.push_back(destination.impl);
}

// Closes the recording and returns a command buffer that shares this encoder's core. A spoiled
// encoder still returns one, with `invalid` set in the core, so the refusal happens at submit.
CommandBuffer CommandEncoder::finish() {
  CommandBuffer result;
  detail::EncoderCore* e = impl.get();
  if (e == nullptr) {
    return result;
  }
  // The core is shared, so a second call also invalidates the command buffer that the first one
  // returned.
  if (e->finished) {
    spoil(*e, "finish: the encoder is already finished");
    return result;
  }
  if (e->in_pass) {
    spoil(*e, "finish: a render pass is still open");
    // A command buffer cannot be ended inside a render pass, so the pass is closed here although
    // the encoder is already spoiled. Clearing `in_pass` keeps the `RenderPass` object from ending
    // it again later.
    vkCmdEndRenderPass(e->command_buffer);
    e->in_pass = false;
  }
  if (e->command_buffer != VK_NULL_HANDLE) {
    // Comes after all other recording, since the images leave the general layout here and later
    // writes would find them in the wrong one.
    for (const auto& target : e->swapchain_targets) {
      detail::end_swapchain_use(e->command_buffer, *target);
    }
    // Make the results visible to the host for readback once the fence signals.
    VkMemoryBarrier barrier { .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
                              .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                              .dstAccessMask = VK_ACCESS_HOST_READ_BIT };
    vkCmdPipelineBarrier(e->command_buffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
    // A driver may report here that it ran out of memory while recording, so the commands cannot
    // be used even though every check passed.
    if (vkEndCommandBuffer(e->command_buffer) != VK_SUCCESS) {
      e->invalid = true;
    }
  }
  e->finished = true;
  result.impl = impl;
  return result;
}

}  // namespace gpu
