// Window surfaces: capabilities, swap chains, acquisition and presentation.
//
// Acquisition waits on a fence, so an acquired image is ready for use at once. The submission
// that draws an image signals that image's semaphore and the present waits on it, so the CPU
// goes on to the next frame while the queue still works.
#include <fmt/format.h>

#include <algorithm>

#include "core.hpp"

namespace gpu {

namespace detail {

// Tears the chain down in dependency order once the queue is idle. It also serves a chain that
// configure abandoned half-built, which is why the fence and swap chain are tested for null and
// the semaphores are walked by what was actually added.
SwapchainCore::~SwapchainCore() {
  // Without a Vulkan device there is nothing to wait for and no call that could be made.
  if (device->device == VK_NULL_HANDLE) {
    return;
  }
  {
    // Vulkan requires access to a queue to be serialised, and waiting for idle counts as access.
    // The wait makes sure no submission or semaphore wait still uses the objects destroyed below.
    std::lock_guard lock(device->queue_mutex);
    vkQueueWaitIdle(device->queue);
  }
  // The texture wrappers go before the swap chain that owns their images.
  images.clear();
  for (VkSemaphore s : drawn) {
    vkDestroySemaphore(device->device, s, nullptr);
    gone(ObjectKind::Semaphore, device->children);
  }
  if (acquire_fence != VK_NULL_HANDLE) {
    vkDestroyFence(device->device, acquire_fence, nullptr);
    gone(ObjectKind::Fence, device->children);
  }
  if (swapchain != VK_NULL_HANDLE) {
    vkDestroySwapchainKHR(device->device, swapchain, nullptr);
    gone(ObjectKind::Swapchain, device->children);
  }
}

// Vulkan still counts an image as acquired when it is dropped without being presented. Its index
// is remembered here, and the next get_current_texture hands it out again instead of acquiring
// another one, so dropped frames do not use up the chain's images.
AcquiredCore::~AcquiredCore() {
  if (!presented && swapchain) {
    std::lock_guard lock(swapchain->mutex);
    swapchain->held = index;
  }
}

}  // namespace detail

namespace {

VkPresentModeKHR to_vk(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

VkCompositeAlphaFlagBitsKHR to_vk(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::Opaque: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    case CompositeAlphaMode::PreMultiplied: return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::PostMultiplied: return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::Inherit: return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    // Auto has no Vulkan value of its own. configure replaces it with a concrete mode before
    // converting.
    case CompositeAlphaMode::Auto: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  }
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// Records a layout change for the single mip level and layer of a swap-chain image. The stage and
// access masks are as wide as possible, so one helper serves drawing, copying and presenting.
// Passing the undefined layout as the source discards the contents.
void transition(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier barrier { .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                 .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                                 .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT,
                                 .oldLayout = from,
                                 .newLayout = to,
                                 .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                 .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                 .image = image,
                                 .subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1 } };
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                       0, nullptr, 1, &barrier);
}

}  // namespace

namespace detail {

// Called by encoders: a swap-chain image is drawn in the general layout and shown in the
// present layout. Its earlier contents are not kept.
void begin_swapchain_use(VkCommandBuffer cmd, TextureCore& texture) {
  transition(cmd, texture.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
  std::lock_guard lock(texture.swapchain->mutex);
  // The old pixels are being discarded, so any tag describing them is cleared; 0 stands for
  // unknown content.
  texture.swapchain->content[texture.image_index] = 0;
}

void end_swapchain_use(VkCommandBuffer cmd, TextureCore& texture) {
  transition(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
}

// Collects, for one submission, the semaphores it must wait on and signal for the swap-chain
// images it draws. Ordinary textures and images already listed are skipped, since a semaphore must
// not be signalled twice by the same submission. The raw texture pointers stored here must remain
// valid until mark_presentable has run.
void add_present_signal(PresentSignals& signals, TextureCore& texture) {
  SwapchainCore* chain = texture.swapchain;
  if (chain == nullptr || std::find(signals.images.begin(), signals.images.end(), &texture) != signals.images.end()) {
    return;
  }
  std::lock_guard lock(chain->mutex);
  const VkSemaphore s = chain->drawn[texture.image_index];
  // Drawn again before it was presented: this submission consumes the earlier signal, so
  // the semaphore is unsignalled again when this one signals it.
  const bool earlier = chain->drawn_signalled[texture.image_index];
  // On the first draw of image 2, drawn[2] is only signalled. If a second submission draws it
  // before the present, it waits on drawn[2] and then signals it again, leaving exactly one signal
  // for the present.
  if (earlier) {
    signals.wait.push_back(s);
  }
  signals.signal.push_back(s);
  signals.images.push_back(&texture);
  // signal, images and earlier grow together, so one index describes the same image in all three.
  // wait is shorter and does not line up with them.
  signals.earlier.push_back(earlier);
}

// To be called after the submission attempt with the same signals that add_present_signal filled.
// It records what present needs to know: that the image was drawn, and whether its semaphore has a
// signal pending.
void mark_presentable(const PresentSignals& signals, bool submitted) {
  for (std::size_t i = 0; i < signals.images.size(); ++i) {
    TextureCore& texture = *signals.images[i];
    std::lock_guard lock(texture.swapchain->mutex);
    texture.swapchain->presentable[texture.image_index] = true;
    // A failed submission consumed no earlier signal, and left the image's content unknown.
    texture.swapchain->drawn_signalled[texture.image_index] = submitted || signals.earlier[i];
    if (!submitted) {
      texture.swapchain->content[texture.image_index] = 0;
    }
  }
}

}  // namespace detail

std::string_view debug_name(SurfaceStatus status) {
  switch (status) {
    case SurfaceStatus::Success: return "Success";
    case SurfaceStatus::Suboptimal: return "Suboptimal";
    case SurfaceStatus::Timeout: return "Timeout";
    case SurfaceStatus::Outdated: return "Outdated";
    case SurfaceStatus::Lost: return "Lost";
    case SurfaceStatus::Occluded: return "Occluded";
    case SurfaceStatus::Validation: return "Validation";
  }
  return "?";
}

// Lists what the surface offers on this adapter, limited to what this library can express. An
// invalid or unsupported combination gives no formats, which configure takes to mean that the
// device cannot present here.
SurfaceCapabilities Surface::capabilities(const Adapter& adapter) const {
  SurfaceCapabilities caps;
  if (!impl || !adapter.impl || !adapter.is_surface_supported(*this)) {
    return caps;
  }
  VkPhysicalDevice physical = adapter.impl->physical;
  VkSurfaceKHR surface = impl->khr->surface;
  std::uint32_t count = 0;
  // The usual Vulkan pair of calls: the first gets the count, the second fills an array of that
  // size.
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, formats.data());
  for (const VkSurfaceFormatKHR& f : formats) {
    auto ours = detail::from_vk(f.format);
    // Swap chains are created with the nonlinear sRGB colour space, so formats offered with
    // another one are left out. The search keeps each format once, in the driver's order.
    if (ours && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR &&
        std::find(caps.formats.begin(), caps.formats.end(), *ours) == caps.formats.end()) {
      caps.formats.push_back(*ours);
    }
  }
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, modes.data());
  // Looping over our own modes gives a fixed order, independent of the driver's, and drops modes
  // that have no counterpart here.
  for (PresentMode mode : { PresentMode::Fifo, PresentMode::FifoRelaxed, PresentMode::Mailbox, PresentMode::Immediate }) {
    if (std::find(modes.begin(), modes.end(), to_vk(mode)) != modes.end()) {
      caps.present_modes.push_back(mode);
    }
  }
  VkSurfaceCapabilitiesKHR vk_caps {};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &vk_caps);
  if ((vk_caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0) {
    caps.usages |= texture_usage::COPY_DST;
  }
  // The order matters: configure resolves Auto to the first entry, so Opaque wins whenever it is
  // offered, then PreMultiplied.
  for (CompositeAlphaMode mode : { CompositeAlphaMode::Opaque, CompositeAlphaMode::PreMultiplied,
                                   CompositeAlphaMode::PostMultiplied, CompositeAlphaMode::Inherit }) {
    if ((vk_caps.supportedCompositeAlpha & to_vk(mode)) != 0) {
      caps.alpha_modes.push_back(mode);
    }
  }
  return caps;
}

// Checks the request against the surface, builds a complete new swap chain and installs it as the
// last step. Validation problems are reported through the device and not returned, so a caller
// learns of them from its error reports.
void Surface::configure(const Device& device, const SurfaceConfiguration& config) const {
  detail::DeviceCore& d = *device.impl;
  auto fail = [&](const std::string& why) { d.report(ErrorKind::Validation, fmt::format("configure: {}", why)); };
  if (!impl) {
    return fail("the surface is invalid");
  }
  {
    // The lock is released again before the capability queries and taken anew for the replacement.
    // One injected failure is used up per call.
    std::lock_guard lock(impl->mutex);
    if (impl->failing_configures > 0) {
      --impl->failing_configures;
      return fail("failure injected for testing");
    }
  }
  Adapter adapter;
  adapter.impl = d.adapter;
  const SurfaceCapabilities caps = capabilities(adapter);
  if (caps.formats.empty()) {
    return fail("the device cannot present to this surface");
  }
  // Every requested bit must be among the offered usages, and rendering must be one of them, since
  // the images are created as colour attachments in any case.
  if ((config.usage & texture_usage::RENDER_ATTACHMENT) == 0 || (config.usage & ~caps.usages) != 0) {
    return fail(fmt::format("usage {} is not supported; the images take {} and must be render targets",
                            config.usage, caps.usages));
  }
  if (std::find(caps.formats.begin(), caps.formats.end(), config.format) == caps.formats.end()) {
    return fail(fmt::format("format {} is not among {}", debug_name(config.format), debug_list(caps.formats)));
  }
  if (std::find(caps.present_modes.begin(), caps.present_modes.end(), config.present_mode) == caps.present_modes.end()) {
    return fail(fmt::format("present mode {} is not offered", debug_name(config.present_mode)));
  }
  const CompositeAlphaMode alpha = config.alpha_mode == CompositeAlphaMode::Auto ? caps.alpha_modes.front()
                                                                                 : config.alpha_mode;
  if (std::find(caps.alpha_modes.begin(), caps.alpha_modes.end(), alpha) == caps.alpha_modes.end()) {
    return fail(fmt::format("alpha mode {} is not offered", debug_name(alpha)));
  }
  const std::uint32_t max = d.limits.max_texture_dimension_2d;
  if (config.width == 0 || config.height == 0 || config.width > max || config.height > max) {
    return fail(fmt::format("size {}x{} is outside 1..{}", config.width, config.height, max));
  }
  if (!config.view_formats.empty()) {
    return fail("extra view formats are not supported");
  }

  VkSurfaceCapabilitiesKHR vk_caps {};
  if (!d.check(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(d.adapter->physical, impl->khr->surface, &vk_caps),
               "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
    return;
  }
  // The window system may fix the extent; the swap chain then follows the window.
  VkExtent2D extent { config.width, config.height };
  // This special width means the surface has no size of its own and takes that of the swap chain,
  // so the configured size is used. Otherwise a request for 800x600 on a 1024x768 window gives
  // 1024x768.
  if (vk_caps.currentExtent.width != 0xFFFFFFFFU) {
    extent = vk_caps.currentExtent;
  }
  // The driver's limits apply to either source of the extent: a requested width of 800 with a
  // maximum of 640 becomes 640.
  extent.width = std::clamp(extent.width, vk_caps.minImageExtent.width, vk_caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, vk_caps.minImageExtent.height, vk_caps.maxImageExtent.height);
  // A window can report a maximum of 0x0, for example while minimised, and Vulkan does not accept
  // a swap chain without area.
  if (extent.width == 0 || extent.height == 0) {
    return fail("the window has no area to present to");
  }
  // One image more than the wanted latency, but never below the driver's minimum: latency 2 with a
  // minimum of 2 gives 3.
  std::uint32_t image_count = std::max(vk_caps.minImageCount, config.desired_maximum_frame_latency + 1);
  // A maximum of 0 means that there is no upper limit, so clamping to it would be wrong.
  if (vk_caps.maxImageCount != 0) {
    image_count = std::min(image_count, vk_caps.maxImageCount);
  }

  // Held until the end, so that the old chain cannot be swapped out by another configure between
  // being named as oldSwapchain and being replaced.
  std::lock_guard lock(impl->mutex);
  // An old swap chain can be handed over only on the device that created it. After a change of
  // device the new chain starts without one.
  VkSwapchainKHR old = impl->swapchain && impl->swapchain->device == device.impl ? impl->swapchain->swapchain
                                                                                : VK_NULL_HANDLE;
  VkSwapchainCreateInfoKHR info { .sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                  .surface = impl->khr->surface,
                                  .minImageCount = image_count,
                                  .imageFormat = detail::to_vk(config.format),
                                  .imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
                                  .imageExtent = extent,
                                  .imageArrayLayers = 1,
                                  .imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                                ((config.usage & texture_usage::COPY_DST) != 0
                                                     ? VkImageUsageFlags { VK_IMAGE_USAGE_TRANSFER_DST_BIT }
                                                     : VkImageUsageFlags { 0 }),
                                  .imageSharingMode = VK_SHARING_MODE_EXCLUSIVE,
                                  .preTransform = vk_caps.currentTransform,
                                  .compositeAlpha = to_vk(alpha),
                                  .presentMode = to_vk(config.present_mode),
                                  .clipped = VK_TRUE,
                                  .oldSwapchain = old };
  // Stays local until every object exists. An early return destroys it, and its destructor frees
  // the parts already made.
  auto core = std::make_shared<detail::SwapchainCore>();
  core->device = device.impl;
  // Shares the surface object, so the VkSurfaceKHR outlives every swap chain created from it, as
  // Vulkan requires.
  core->khr = impl->khr;
  if (!d.check(vkCreateSwapchainKHR(d.device, &info, nullptr, &core->swapchain), "vkCreateSwapchainKHR")) {
    return;
  }
  detail::made(ObjectKind::Swapchain, d.children);
  VkFenceCreateInfo fence_info { .sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO };
  if (!d.check(vkCreateFence(d.device, &fence_info, nullptr, &core->acquire_fence), "vkCreateFence")) {
    return;
  }
  detail::made(ObjectKind::Fence, d.children);
  // The driver may create more images than the minimum asked for, so the per-image state below
  // follows this count and not image_count.
  std::uint32_t count = 0;
  vkGetSwapchainImagesKHR(d.device, core->swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  vkGetSwapchainImagesKHR(d.device, core->swapchain, &count, images.data());
  for (std::uint32_t i = 0; i < count; ++i) {
    auto texture = std::make_shared<detail::TextureCore>();
    texture->device = device.impl;
    texture->image = images[i];
    // The images belong to the swap chain; this keeps the TextureCore destructor from destroying
    // them.
    texture->owns_image = false;
    // A plain back pointer, because the chain owns these textures and a shared pointer would form
    // a cycle that never frees either.
    texture->swapchain = core.get();
    texture->image_index = i;
    texture->vk_format = detail::to_vk(config.format);
    texture->descriptor = { .label = "swap-chain image",
                            .size = { extent.width, extent.height },
                            .format = config.format,
                            .usage = config.usage };
    core->images.push_back(std::move(texture));
  }
  // One entry per image in each list, all indexed by the Vulkan image index: nothing drawn, no
  // signal pending, content unknown.
  core->presentable.assign(count, false);
  core->drawn_signalled.assign(count, false);
  core->content.assign(count, 0);
  // One semaphore per image, pushed in index order, so drawn[i] belongs to images[i].
  for (std::uint32_t i = 0; i < count; ++i) {
    VkSemaphoreCreateInfo semaphore_info { .sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO };
    VkSemaphore s = VK_NULL_HANDLE;
    if (!d.check(vkCreateSemaphore(d.device, &semaphore_info, nullptr, &s), "vkCreateSemaphore")) {
      return;
    }
    detail::made(ObjectKind::Semaphore, d.children);
    core->drawn.push_back(s);
  }
  // Drops the surface's reference to the old chain. A SurfaceTexture still held by the caller
  // shares that chain and keeps it alive until it is released.
  impl->swapchain = std::move(core);
}

// Takes an injected status first, then a held image, and only then asks Vulkan. Expected
// conditions such as a timeout or an outdated chain come back as a status without an error report;
// unexpected ones are reported and returned as Lost.
AcquireResult Surface::get_current_texture() const {
  AcquireResult result;
  if (!impl) {
    return result;
  }
  std::shared_ptr<detail::SwapchainCore> chain;
  std::optional<SurfaceStatus> forced;  // an injected image status still acquires a real image
  {
    std::lock_guard lock(impl->mutex);
    if (!impl->injected.empty()) {
      forced = impl->injected.front();
      impl->injected.pop_front();
      // Statuses that would come with no image return at once, without touching the swap chain or
      // any held image.
      if (*forced != SurfaceStatus::Success && *forced != SurfaceStatus::Suboptimal) {
        result.status = *forced;
        return result;
      }
    }
    // The copied pointer keeps the chain alive after the lock is released, even if configure
    // replaces it during the wait below.
    chain = impl->swapchain;
  }
  if (!chain) {
    return result;  // never configured
  }
  detail::DeviceCore& d = *chain->device;
  if (d.lost.load()) {
    result.status = SurfaceStatus::Lost;
    return result;
  }
  std::uint32_t index = 0;
  bool suboptimal = false;
  std::optional<std::uint32_t> held;
  {
    std::lock_guard lock(chain->mutex);
    held = chain->held;
    // Taken and cleared under one lock, so that two callers cannot both receive the same image.
    chain->held.reset();
  }
  if (held) {
    // No fence wait here: the image was already waited for when it was first acquired.
    index = *held;
  } else {
    constexpr std::uint64_t kTimeout = 1'000'000'000;  // 1 s
    const VkResult r = vkAcquireNextImageKHR(d.device, chain->swapchain, kTimeout, VK_NULL_HANDLE,
                                             chain->acquire_fence, &index);
    switch (r) {
      case VK_SUCCESS: break;
      // Suboptimal still delivers an image and signals the fence, so it goes on like a success and
      // only changes the reported status.
      case VK_SUBOPTIMAL_KHR: suboptimal = true; break;
      case VK_TIMEOUT:
      case VK_NOT_READY: result.status = SurfaceStatus::Timeout; return result;
      case VK_ERROR_OUT_OF_DATE_KHR: result.status = SurfaceStatus::Outdated; return result;
      case VK_ERROR_SURFACE_LOST_KHR: result.status = SurfaceStatus::Lost; return result;
      default:
        d.check(r, "vkAcquireNextImageKHR");
        result.status = SurfaceStatus::Lost;
        return result;
    }
    if (!d.check(vkWaitForFences(d.device, 1, &chain->acquire_fence, VK_TRUE, UINT64_MAX), "vkWaitForFences")) {
      result.status = SurfaceStatus::Lost;
      return result;
    }
    // The fence must be unsignalled when it is passed to the next acquisition.
    vkResetFences(d.device, 1, &chain->acquire_fence);
  }
  auto acquired = std::make_shared<detail::AcquiredCore>();
  // From here on the image has an owner: if it is dropped without present, the AcquiredCore
  // destructor puts its index back as held.
  acquired->swapchain = chain;
  acquired->index = index;
  SurfaceTexture texture;
  texture.texture.impl = chain->images[index];
  texture.impl = std::move(acquired);
  // An injected status replaces the real one only once an image is in hand; real failures have
  // already returned above.
  result.status = forced.value_or(suboptimal ? SurfaceStatus::Suboptimal : SurfaceStatus::Success);
  result.texture = std::move(texture);
  return result;
}

// The tag belongs to the image slot and survives presenting. If image 1 was tagged 7 and shown, it
// reads 7 again when it next comes round, which tells the caller that those pixels are still
// there.
std::uint64_t SurfaceTexture::content_tag() const {
  if (!impl) {
    return 0;
  }
  std::lock_guard lock(impl->swapchain->mutex);
  return impl->swapchain->content[impl->index];
}

// Call this after the drawing has been recorded and submitted: begin_swapchain_use and a failed
// submission both reset the tag to 0. A nonzero tag also allows present to show the image again
// without new drawing.
void SurfaceTexture::set_content_tag(std::uint64_t tag) const {
  if (!impl) {
    return;
  }
  std::lock_guard lock(impl->swapchain->mutex);
  impl->swapchain->content[impl->index] = tag;
}

// Appends to what is already queued; each get_current_texture call uses up one entry, oldest
// first.
void Surface::inject_statuses_for_testing(std::vector<SurfaceStatus> statuses) const {
  std::lock_guard lock(impl->mutex);
  impl->injected.insert(impl->injected.end(), statuses.begin(), statuses.end());
}

// Sets the number of failures, replacing any that remain, where inject_statuses_for_testing adds
// to its queue.
void Surface::fail_configure_for_testing(int count) const {
  std::lock_guard lock(impl->mutex);
  impl->failing_configures = count;
}

// Presents at most once; later calls do nothing. The path depends on what happened to the image
// since its last present: drawn, left alone with known content, or left alone with unknown
// content.
void SurfaceTexture::present() {
  if (!impl || impl->presented) {
    return;
  }
  // Set before anything can fail, so the destructor will not mark this image as held even if the
  // present does not go through.
  impl->presented = true;
  detail::SwapchainCore& chain = *impl->swapchain;
  detail::DeviceCore& d = *chain.device;
  if (d.lost.load()) {
    return;
  }
  bool presentable = false;
  bool signalled = false;
  bool kept = false;
  {
    // A snapshot is taken and the lock released, so the chain's mutex is not held during the queue
    // calls below.
    std::lock_guard lock(chain.mutex);
    presentable = chain.presentable[impl->index];
    signalled = chain.drawn_signalled[impl->index];
    // The present below waits on the semaphore and so uses up its signal; the flag is cleared to
    // match.
    chain.drawn_signalled[impl->index] = false;
    kept = chain.content[impl->index] != 0;
  }
  // Not drawn since it was last presented with known content: it is still in the present
  // layout and shows that content again.
  if (!presentable && !kept) {
    // Nothing was drawn into the image: it still has to reach the present layout.
    VkImage image = chain.images[impl->index]->image;
    if (!d.run_now([&](VkCommandBuffer cmd) {
          // Starting from the undefined layout is fine here because there is no content worth
          // keeping.
          transition(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
        })) {
      return;
    }
  }
  // Drawn by a submission: the present waits for it on the queue. Made presentable by
  // `run_now`, the transition is already complete. Otherwise (the drawing submission failed)
  // whatever is still queued is drained first.
  const bool wait_semaphore = presentable && signalled;
  // With no signal to wait on, the order has to come from the CPU side, at the cost of stalling
  // until the queue is idle.
  const bool drain = presentable && !signalled;
  VkPresentInfoKHR info { .sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                          .waitSemaphoreCount = wait_semaphore ? 1U : 0U,
                          .pWaitSemaphores = wait_semaphore ? &chain.drawn[impl->index] : nullptr,
                          .swapchainCount = 1,
                          .pSwapchains = &chain.swapchain,
                          .pImageIndices = &impl->index };
  VkResult r;
  {
    // Draining and presenting share one lock, so no other thread can submit in between. If
    // draining fails, the present is skipped and that error is handled below.
    std::lock_guard lock(d.queue_mutex);
    r = drain ? vkQueueWaitIdle(d.queue) : VK_SUCCESS;
    if (r == VK_SUCCESS) {
      r = vkQueuePresentKHR(d.queue, &info);
    }
  }
  {
    std::lock_guard lock(chain.mutex);
    // Cleared whatever the result, so the next use of this image counts as not drawn. The content
    // tag is left alone on purpose, as it is what allows the image to be shown again.
    chain.presentable[impl->index] = false;
  }
  // Out-of-date and suboptimal results show up again at the next acquisition.
  if (r != VK_ERROR_OUT_OF_DATE_KHR && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_SURFACE_LOST_KHR) {
    d.check(r, "vkQueuePresentKHR");
  }
}

}  // namespace gpu
