// Textures, views, buffers and samplers: checked, then created.
#include <fmt/format.h>

#include <cmath>

#include "core.hpp"

namespace gpu {

namespace detail {

// Also runs for half-built textures when create_texture returns early, so each handle is tested by
// itself. The image goes first, so it is never left bound to freed memory. Swap-chain images have
// owns_image false and are left to the swap chain that owns them.
TextureCore::~TextureCore() {
  if (owns_image && image != VK_NULL_HANDLE) {
    vkDestroyImage(device->device, image, nullptr);
    // Each gone call balances the made call that followed the successful creation, which keeps the
    // device's child counts exact.
    gone(ObjectKind::Image, device->children);
  }
  if (memory != VK_NULL_HANDLE) {
    vkFreeMemory(device->device, memory, nullptr);
    gone(ObjectKind::Memory, device->children);
  }
}

// The device is reached through the texture, which the view holds, so the image is still there
// when its view is destroyed.
ViewCore::~ViewCore() {
  if (view != VK_NULL_HANDLE) {
    vkDestroyImageView(texture->device->device, view, nullptr);
    gone(ObjectKind::ImageView, texture->device->children);
  }
}

// Cleans up after make_buffer at whatever step it stopped. A mapped buffer needs no unmap call,
// since freeing Vulkan memory also unmaps it.
BufferCore::~BufferCore() {
  if (buffer != VK_NULL_HANDLE) {
    vkDestroyBuffer(device->device, buffer, nullptr);
    gone(ObjectKind::Buffer, device->children);
  }
  if (memory != VK_NULL_HANDLE) {
    vkFreeMemory(device->device, memory, nullptr);
    gone(ObjectKind::Memory, device->children);
  }
}

SamplerCore::~SamplerCore() {
  if (sampler != VK_NULL_HANDLE) {
    vkDestroySampler(device->device, sampler, nullptr);
    gone(ObjectKind::Sampler, device->children);
  }
}

// Must stay the exact inverse of from_vk: a format added to one switch belongs in the other too,
// or surface formats would not survive the round trip from capabilities to configure.
VkFormat to_vk(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    // Vulkan names packed formats from the highest bits down, so A2B10G10R10 has red in the lowest
    // ten bits, which is the Rgb10a2 order.
    case TextureFormat::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
  }
  return VK_FORMAT_UNDEFINED;
}

// Formats without a counterpart give nullopt, and Surface::capabilities leaves those out of its
// list.
std::optional<TextureFormat> from_vk(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R8_UNORM: return TextureFormat::R8Unorm;
    case VK_FORMAT_R8G8B8A8_UNORM: return TextureFormat::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return TextureFormat::Rgba8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return TextureFormat::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return TextureFormat::Bgra8UnormSrgb;
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32: return TextureFormat::Rgb10a2Unorm;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return TextureFormat::Rgba16Float;
    default: return std::nullopt;
  }
}

// Creates the buffer, finds and allocates memory, binds it and, if host_visible, maps it. On
// failure it reports through the device and returns null; dropping the local core then releases
// whatever was already made. The descriptor's limits and usage rules are not checked here but in
// Device::create_buffer.
std::shared_ptr<BufferCore> make_buffer(const std::shared_ptr<DeviceCore>& device,
                                        const BufferDescriptor& descriptor, bool host_visible) {
  // Both transfer directions are enabled whatever the descriptor says, so the usage bits for
  // copies and mapping need no translation below.
  VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if ((descriptor.usage & buffer_usage::UNIFORM) != 0) {
    usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  }
  if ((descriptor.usage & buffer_usage::STORAGE) != 0) {
    usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  }
  // Vulkan has no empty buffers; a zero-sized one still gets a few bytes behind it.
  VkBufferCreateInfo info { .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                            .size = std::max<std::uint64_t>(descriptor.size, 4),
                            .usage = usage,
                            .sharingMode = VK_SHARING_MODE_EXCLUSIVE };
  auto core = std::make_shared<BufferCore>();
  core->device = device;
  // The descriptor keeps the requested size, so a zero-sized buffer still reports 0 although 4
  // bytes are created for it.
  core->descriptor = descriptor;
  if (!device->check(vkCreateBuffer(device->device, &info, nullptr, &core->buffer), "vkCreateBuffer")) {
    return nullptr;
  }
  // Counted straight after creation, before any step that can fail, because the destructor will
  // uncount it on every later early return.
  made(ObjectKind::Buffer, device->children);
  VkMemoryRequirements req {};
  vkGetBufferMemoryRequirements(device->device, core->buffer, &req);
  // Coherent memory lets the CPU and device see each other's writes without explicit flush or
  // invalidate calls.
  VkMemoryPropertyFlags wanted = host_visible
                                     ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                     : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  auto type = device->memory_type(req.memoryTypeBits, wanted);
  // Device-local memory is a preference, so the second try asks for no properties at all. A
  // host-visible buffer gets no such fallback, since memory without that property could not be
  // mapped.
  if (!type && !host_visible) {
    type = device->memory_type(req.memoryTypeBits, 0);
  }
  if (!type) {
    device->report(ErrorKind::OutOfMemory, "no memory type fits the buffer");
    return nullptr;
  }
  VkMemoryAllocateInfo alloc { .sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                               .allocationSize = req.size,
                               .memoryTypeIndex = *type };
  if (!device->check(vkAllocateMemory(device->device, &alloc, nullptr, &core->memory), "vkAllocateMemory")) {
    return nullptr;
  }
  made(ObjectKind::Memory, device->children);
  if (!device->check(vkBindBufferMemory(device->device, core->buffer, core->memory, 0), "vkBindBufferMemory")) {
    return nullptr;
  }
  // Mapped once, for the whole life of the buffer; Buffer::mapped hands out this same pointer.
  if (host_visible &&
      !device->check(vkMapMemory(device->device, core->memory, 0, VK_WHOLE_SIZE, 0, &core->mapped),
                     "vkMapMemory")) {
    return nullptr;
  }
  return core;
}

}  // namespace detail

namespace {

// The formats this library accepts for storage textures. check_texture tests this first and then
// still asks the device whether it supports the format that way.
bool storage_capable(TextureFormat format) {
  return format == TextureFormat::Rgba8Unorm || format == TextureFormat::Rgba16Float;
}

// Returns the first broken rule as text, or nullopt. The cheap descriptor checks run first, and
// the driver is queried last, once the format and usage are known to be plausible.
std::optional<std::string> check_texture(const detail::DeviceCore& device, const TextureDescriptor& d) {
  const std::uint32_t max = device.limits.max_texture_dimension_2d;
  // This has to precede the mip calculation, where the logarithm of zero would be minus infinity.
  if (d.size.width == 0 || d.size.height == 0) {
    return fmt::format("texture '{}': size {}x{} has a zero dimension", d.label, d.size.width, d.size.height);
  }
  if (d.size.width > max || d.size.height > max) {
    return fmt::format("texture '{}': size {}x{} exceeds the device limit {}", d.label, d.size.width,
                       d.size.height, max);
  }
  // The usage must have at least one bit, and all of them among the lowest five: 0 and 32 are both
  // refused, 31 passes.
  if (d.usage == 0 || (d.usage & ~31U) != 0) {
    return fmt::format("texture '{}': usage {} is not a valid non-empty set", d.label, d.usage);
  }
  if (d.sample_count != 1) {
    return fmt::format("texture '{}': sample count {} is not supported", d.label, d.sample_count);
  }
  // Length of a full mip chain: each level halves the larger side until it is 1. For 1920x1080,
  // log2(1920) is about 10.9, floored to 10, plus 1 gives 11 levels; 1x1 gives 1.
  const auto levels = static_cast<std::uint32_t>(std::floor(std::log2(std::max(d.size.width, d.size.height)))) + 1;
  if (d.mip_level_count == 0 || d.mip_level_count > levels) {
    return fmt::format("texture '{}': {} mip levels do not fit the size", d.label, d.mip_level_count);
  }
  if ((d.usage & texture_usage::STORAGE_BINDING) != 0 && !storage_capable(d.format)) {
    return fmt::format("texture '{}': format {} cannot be a storage texture", d.label, debug_name(d.format));
  }
  VkFormatProperties props {};
  vkGetPhysicalDeviceFormatProperties(device.adapter->physical, detail::to_vk(d.format), &props);
  // The optimal-tiling features are the relevant ones because create_texture makes its images with
  // optimal tiling.
  const VkFormatFeatureFlags have = props.optimalTilingFeatures;
  // True when the usage is requested but a needed feature is absent. A usage that was not
  // requested never counts as lacking.
  auto lacks = [&](std::uint32_t usage, VkFormatFeatureFlags need) {
    return (d.usage & usage) != 0 && (have & need) != need;
  };
  if (lacks(texture_usage::TEXTURE_BINDING, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) ||
      lacks(texture_usage::STORAGE_BINDING, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) ||
      lacks(texture_usage::RENDER_ATTACHMENT, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) {
    return fmt::format("texture '{}': the device does not support format {} for usage {}", d.label,
                       debug_name(d.format), d.usage);
  }
  return std::nullopt;
}

}  // namespace

// Every failure is reported through the device and returns a Texture with a null impl, whose
// accessors give defaults. The result receives its core only at the very end, so a caller never
// sees a texture that is unbound or not cleared.
Texture Device::create_texture(const TextureDescriptor& d) const {
  Texture result;
  if (auto problem = check_texture(*impl, d)) {
    impl->report(ErrorKind::Validation, *problem);
    return result;
  }
  // Transfer destination is needed even if the caller did not ask for copies, because the clear
  // below writes to the image as a transfer.
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if ((d.usage & texture_usage::TEXTURE_BINDING) != 0) usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if ((d.usage & texture_usage::STORAGE_BINDING) != 0) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if ((d.usage & texture_usage::RENDER_ATTACHMENT) != 0) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

  // Held locally until everything has worked; on an early return its destructor frees the image
  // and memory made so far.
  auto core = std::make_shared<detail::TextureCore>();
  core->device = impl;
  core->descriptor = d;
  core->vk_format = detail::to_vk(d.format);
  VkImageCreateInfo info { .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
                           .imageType = VK_IMAGE_TYPE_2D,
                           .format = core->vk_format,
                           .extent = { d.size.width, d.size.height, 1 },
                           .mipLevels = d.mip_level_count,
                           .arrayLayers = 1,
                           .samples = VK_SAMPLE_COUNT_1_BIT,
                           .tiling = VK_IMAGE_TILING_OPTIMAL,
                           .usage = usage,
                           .sharingMode = VK_SHARING_MODE_EXCLUSIVE,
                           .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED };
  if (!impl->check(vkCreateImage(impl->device, &info, nullptr, &core->image), "vkCreateImage")) {
    return result;
  }
  detail::made(ObjectKind::Image, impl->children);
  VkMemoryRequirements req {};
  vkGetImageMemoryRequirements(impl->device, core->image, &req);
  // Device-local memory is preferred, and any type the image accepts will do otherwise.
  auto type = impl->memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!type) {
    type = impl->memory_type(req.memoryTypeBits, 0);
  }
  if (!type) {
    impl->report(ErrorKind::OutOfMemory, fmt::format("texture '{}': no memory type fits", d.label));
    return result;
  }
  VkMemoryAllocateInfo alloc { .sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                               .allocationSize = req.size,
                               .memoryTypeIndex = *type };
  if (!impl->check(vkAllocateMemory(impl->device, &alloc, nullptr, &core->memory), "vkAllocateMemory")) {
    return result;
  }
  detail::made(ObjectKind::Memory, impl->children);
  if (!impl->check(vkBindImageMemory(impl->device, core->image, core->memory, 0), "vkBindImageMemory")) {
    return result;
  }
  // New images start cleared to zero, in the one layout every use of them shares.
  VkImage image = core->image;
  const std::uint32_t levels = d.mip_level_count;
  // Records and submits the first commands for this image; a false result makes the whole creation
  // fail, so no texture with undefined contents is handed out.
  const bool ok = impl->run_now([&](VkCommandBuffer cmd) {
    // The old layout is undefined because there is nothing to keep, and the source access is empty
    // because nothing has used the image yet. The destination side makes the clear wait for the
    // layout change.
    VkImageMemoryBarrier barrier { .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                   .srcAccessMask = 0,
                                   .dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT,
                                   .oldLayout = VK_IMAGE_LAYOUT_UNDEFINED,
                                   .newLayout = VK_IMAGE_LAYOUT_GENERAL,
                                   .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                   .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                   .image = image,
                                   .subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1 } };
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
    VkClearColorValue zero {};
    // Covers every mip level, like the barrier above; a level left out would keep undefined
    // contents.
    VkImageSubresourceRange range { VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1 };
    vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  });
  if (!ok) {
    return result;
  }
  result.impl = std::move(core);
  return result;
}

Extent Texture::size() const { return impl ? impl->descriptor.size : Extent {}; }
// An invalid texture still has to name some format, so Rgba8Unorm is a placeholder; the size of
// 0x0 is what tells it from a real one.
TextureFormat Texture::format() const { return impl ? impl->descriptor.format : TextureFormat::Rgba8Unorm; }
std::uint32_t Texture::usage() const { return impl ? impl->descriptor.usage : 0; }

// The view covers all mip levels in the texture's own format. It returns an empty view for an
// invalid texture, silently, and for a failed creation after reporting it.
TextureView Texture::create_view() const {
  TextureView result;
  if (!impl) {
    return result;
  }
  auto core = std::make_shared<detail::ViewCore>();
  // Sharing the texture core keeps the image alive even if the caller drops the Texture while the
  // view is in use.
  core->texture = impl;
  VkImageViewCreateInfo info { .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                               .image = impl->image,
                               .viewType = VK_IMAGE_VIEW_TYPE_2D,
                               .format = impl->vk_format,
                               .subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0,
                                                     impl->descriptor.mip_level_count, 0, 1 } };
  if (!impl->device->check(vkCreateImageView(impl->device->device, &info, nullptr, &core->view),
                           "vkCreateImageView")) {
    return result;
  }
  detail::made(ObjectKind::ImageView, impl->device->children);
  result.impl = std::move(core);
  return result;
}

// This is the size of mip level 0, taken from the texture.
Extent TextureView::size() const { return impl ? impl->texture->descriptor.size : Extent {}; }
TextureFormat TextureView::format() const {
  return impl ? impl->texture->descriptor.format : TextureFormat::Rgba8Unorm;
}

// Gives back a handle to the same texture core, not a copy of the image. An invalid view gives an
// invalid texture.
Texture TextureView::texture() const {
  Texture t;
  if (impl) t.impl = impl->texture;
  return t;
}

// Checks size and usage, then leaves the creation to make_buffer. On any failure the returned
// Buffer has a null impl, and the reason has gone to the device's error report.
Buffer Device::create_buffer(const BufferDescriptor& d) const {
  Buffer result;
  if (d.size > impl->limits.max_buffer_size) {
    impl->report(ErrorKind::Validation, fmt::format("buffer '{}': size {} exceeds the device limit {}", d.label,
                                                    d.size, impl->limits.max_buffer_size));
    return result;
  }
  if (d.usage == 0) {
    impl->report(ErrorKind::Validation, fmt::format("buffer '{}': empty usage", d.label));
    return result;
  }
  // Clearing the permitted bits leaves the forbidden ones. MAP_READ with COPY_DST leaves 0 and
  // passes; MAP_READ with MAP_WRITE leaves MAP_WRITE and is refused, so no buffer is mappable both
  // ways.
  if ((d.usage & buffer_usage::MAP_READ) != 0 && (d.usage & ~(buffer_usage::MAP_READ | buffer_usage::COPY_DST)) != 0) {
    impl->report(ErrorKind::Validation,
                 fmt::format("buffer '{}': a readable buffer may only be a copy destination", d.label));
    return result;
  }
  if ((d.usage & buffer_usage::MAP_WRITE) != 0 && (d.usage & ~(buffer_usage::MAP_WRITE | buffer_usage::COPY_SRC)) != 0) {
    impl->report(ErrorKind::Validation,
                 fmt::format("buffer '{}': a writable mapped buffer may only be a copy source", d.label));
    return result;
  }
  // Either map usage puts the buffer in host-visible memory; all others prefer device-local
  // memory.
  result.impl = detail::make_buffer(impl, d, (d.usage & (buffer_usage::MAP_READ | buffer_usage::MAP_WRITE)) != 0);
  return result;
}

std::uint64_t Buffer::size() const { return impl ? impl->descriptor.size : 0; }
std::uint32_t Buffer::usage() const { return impl ? impl->descriptor.usage : 0; }

// Gives write access, so a MAP_READ buffer gets an empty span even though its memory is mapped.
// The span points into the buffer's memory and must not be used after the last handle to the
// buffer is gone.
std::span<std::uint8_t> Buffer::mapped() const {
  if (!impl || impl->mapped == nullptr || (impl->descriptor.usage & buffer_usage::MAP_WRITE) == 0) {
    return {};
  }
  // The length is the requested size, not the allocated one, so a zero-sized buffer yields an
  // empty span.
  return { static_cast<std::uint8_t*>(impl->mapped), static_cast<std::size_t>(impl->descriptor.size) };
}

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  Sampler result;
  // Written as negated comparisons so that NaN is refused: any comparison with NaN is false, and
  // the negation turns that into an error. A range of 0 to 0 is valid, 2 to 1 is not.
  if (!(d.lod_min_clamp >= 0.0F) || !(d.lod_max_clamp >= d.lod_min_clamp)) {
    impl->report(ErrorKind::Validation, fmt::format("sampler '{}': invalid level-of-detail range", d.label));
    return result;
  }
  // Shared by magnification and minification; the mipmap mode has its own Vulkan enum and is
  // chosen separately.
  auto filter = [](FilterMode m) { return m == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
  VkSamplerCreateInfo info {
    .sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
    .magFilter = filter(d.mag_filter),
    .minFilter = filter(d.min_filter),
    .mipmapMode = d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                        : VK_SAMPLER_MIPMAP_MODE_NEAREST,
    .addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
    .addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
    .addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
    .anisotropyEnable = VK_FALSE,
    .maxAnisotropy = 1.0F,
    .compareEnable = VK_FALSE,
    .minLod = d.lod_min_clamp,
    .maxLod = d.lod_max_clamp,
  };
  auto core = std::make_shared<detail::SamplerCore>();
  core->device = impl;
  if (!impl->check(vkCreateSampler(impl->device, &info, nullptr, &core->sampler), "vkCreateSampler")) {
    return result;
  }
  detail::made(ObjectKind::Sampler, impl->children);
  result.impl = std::move(core);
  return result;
}

}  // namespace gpu
