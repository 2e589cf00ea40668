// Instance creation, adapter enumeration and choice, surfaces.
#include <algorithm>
#include <cstring>

#include "core.hpp"

namespace gpu {

namespace detail {

// The handle is null if Vulkan was not asked for, an extension was missing or creation failed;
// nothing was counted then, so nothing is taken off.
InstanceCore::~InstanceCore() {
  if (instance != VK_NULL_HANDLE) {
    parent_destroyed(children);
    vkDestroyInstance(instance, nullptr);
    gone(ObjectKind::Instance);
  }
}

// Vulkan wants surfaces destroyed before their instance. The shared `instance` member guarantees
// that: it is released only after this body has run.
SurfaceKhr::~SurfaceKhr() {
  if (surface != VK_NULL_HANDLE && instance && instance->instance != VK_NULL_HANDLE) {
    vkDestroySurfaceKHR(instance->instance, surface, nullptr);
    gone(ObjectKind::Surface, instance->children);
  }
}

}  // namespace detail

namespace {

// Asks first for the count and then for the list. Any result other than success, even an
// incomplete list, counts as the extension being absent.
bool instance_has_extension(const char* name) {
  std::uint32_t count = 0;
  if (vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) != VK_SUCCESS) {
    return false;
  }
  std::vector<VkExtensionProperties> props(count);
  if (vkEnumerateInstanceExtensionProperties(nullptr, &count, props.data()) != VK_SUCCESS) {
    return false;
  }
  return std::any_of(props.begin(), props.end(),
                     [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
}

DeviceType device_type_of(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

// Gives nothing for a device that is older than Vulkan 1.1 or has no graphics queue, so
// `enumerate_adapters` leaves it out.
std::optional<Adapter> make_adapter(const std::shared_ptr<detail::InstanceCore>& instance,
                                    VkPhysicalDevice physical) {
  VkPhysicalDeviceProperties props {};
  vkGetPhysicalDeviceProperties(physical, &props);
  if (props.apiVersion < VK_API_VERSION_1_1) {
    return std::nullopt;
  }
  std::uint32_t family_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
  std::vector<VkQueueFamilyProperties> families(family_count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
  std::optional<std::uint32_t> family;
  // Takes the first family with graphics support. Vulkan lets graphics queues do transfers too, so
  // one family serves both draws and copies; `is_surface_supported` tests presentation on this
  // same family.
  for (std::uint32_t i = 0; i < family_count; ++i) {
    if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && families[i].queueCount > 0) {
      family = i;
      break;
    }
  }
  if (!family) {
    return std::nullopt;
  }

  auto core = std::make_shared<detail::AdapterCore>();
  core->instance = instance;
  core->physical = physical;
  core->family = *family;
  core->info.name = props.deviceName;
  core->info.vendor = props.vendorID;
  core->info.device = props.deviceID;
  core->info.device_type = device_type_of(props.deviceType);
  core->info.backend = Backend::Vulkan;

  // Zeroed apart from the type tag, so a driver that does not know this structure skips it and
  // leaves both strings empty.
  VkPhysicalDeviceDriverProperties driver { .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES };
  VkPhysicalDeviceProperties2 props2 { .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2,
                                       .pNext = &driver };
  vkGetPhysicalDeviceProperties2(physical, &props2);
  core->info.driver = driver.driverName;
  core->info.driver_info = driver.driverInfo;

  const VkPhysicalDeviceLimits& l = props.limits;
  Limits& limits = core->limits;
  limits.max_texture_dimension_1d = l.maxImageDimension1D;
  limits.max_texture_dimension_2d = l.maxImageDimension2D;
  limits.max_texture_dimension_3d = l.maxImageDimension3D;
  limits.max_texture_array_layers = l.maxImageArrayLayers;
  limits.max_bind_groups = l.maxBoundDescriptorSets;
  // Not read from the device: the default is kept if it is above 1000 and raised to 1000 if not.
  limits.max_bindings_per_bind_group = std::max<std::uint32_t>(1000, limits.max_bindings_per_bind_group);
  limits.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  limits.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  limits.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  limits.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  limits.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  // A fixed cap of 2147483648 bytes, the same for each device. The 64-bit operand keeps the shift
  // clear of the sign bit of a 32-bit int.
  limits.max_buffer_size = std::uint64_t { 1 } << 31;
  limits.max_color_attachments = l.maxColorAttachments;
  limits.max_push_constant_size = l.maxPushConstantsSize;

  std::uint32_t ext_count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
  std::vector<VkExtensionProperties> exts(ext_count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, exts.data());
  // Only noted here: a device without swap chains is still listed and can render off screen, but
  // `is_surface_supported` turns it down.
  core->has_swapchain = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
  });

  Adapter adapter;
  adapter.impl = std::move(core);
  return adapter;
}

// Lower is better.
int rank(DeviceType type, PowerPreference power) {
  // The preference only swaps the first two places. High performance ranks discrete 0 and
  // integrated 1, any other preference the reverse; virtual, other and CPU devices keep 2, 3 and
  // 4.
  switch (type) {
    case DeviceType::DiscreteGpu: return power == PowerPreference::HighPerformance ? 0 : 1;
    case DeviceType::IntegratedGpu: return power == PowerPreference::HighPerformance ? 1 : 0;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Other: return 3;
    case DeviceType::Cpu: return 4;
  }
  return 5;
}

}  // namespace

// Returns an instance with a core in every case. If Vulkan cannot be used its handle stays null,
// `enumerate_adapters` then gives an empty list and `create_surface` an error.
Instance Instance::create(const InstanceDescriptor& descriptor) {
  auto core = std::make_shared<detail::InstanceCore>();
  core->backends = descriptor.backends;
  Instance result;
  result.impl = core;
  if (!descriptor.backends.contains(Backends::VULKAN)) {
    return result;
  }

  std::vector<const char*> extensions;
  for (const std::string& name : descriptor.extensions) {
    if (std::find(core->extensions.begin(), core->extensions.end(), name) == core->extensions.end()) {
      core->extensions.push_back(name);
    }
  }
  // The window-system surface extensions depend on the general one, so it is added if the caller
  // left it out. An empty list stays empty, which is how `create_surface` later recognises an
  // instance made without a display.
  if (!core->extensions.empty() &&
      std::find(core->extensions.begin(), core->extensions.end(), VK_KHR_SURFACE_EXTENSION_NAME) ==
          core->extensions.end()) {
    core->extensions.emplace_back(VK_KHR_SURFACE_EXTENSION_NAME);
  }
  // The pointers collected here point into the strings of `core->extensions`, so that list must be
  // complete by now; adding a name later could move the strings and leave the pointers dangling.
  for (const std::string& name : core->extensions) {
    if (!instance_has_extension(name.c_str())) {
      return result;  // this driver set cannot serve the window: no adapters
    }
    extensions.push_back(name.c_str());
  }

  // Asks for 1.1, the same version that `make_adapter` demands of each device before it calls the
  // 1.1 property query.
  VkApplicationInfo app { .sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                          .pApplicationName = "quorvel",
                          .apiVersion = VK_API_VERSION_1_1 };
  VkInstanceCreateInfo info { .sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                              .pApplicationInfo = &app,
                              .enabledExtensionCount = static_cast<std::uint32_t>(extensions.size()),
                              .ppEnabledExtensionNames = extensions.data() };
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&info, nullptr, &instance) == VK_SUCCESS) {
    core->instance = instance;
    detail::made(ObjectKind::Instance);
  }
  return result;
}

Backends Instance::backends() const { return impl ? impl->backends : Backends {}; }

std::vector<Adapter> Instance::enumerate_adapters() const {
  std::vector<Adapter> adapters;
  if (!impl || impl->instance == VK_NULL_HANDLE) {
    return adapters;
  }
  std::uint32_t count = 0;
  if (vkEnumeratePhysicalDevices(impl->instance, &count, nullptr) != VK_SUCCESS) {
    return adapters;
  }
  std::vector<VkPhysicalDevice> devices(count);
  // Only negative results are errors. A positive one, such as an incomplete list, still delivers
  // usable devices, and `count` then holds how many were written, hence the resize.
  if (vkEnumeratePhysicalDevices(impl->instance, &count, devices.data()) < 0) {
    return adapters;
  }
  devices.resize(count);
  for (VkPhysicalDevice physical : devices) {
    if (auto adapter = make_adapter(impl, physical)) {
      adapters.push_back(std::move(*adapter));
    }
  }
  return adapters;
}

// Picks the lowest rank among the adapters that pass both filters, or nothing if none does. With
// an integrated and a discrete device, high performance gives ranks 1 and 0, so the discrete one
// wins.
std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  std::optional<Adapter> best;
  int best_rank = 0;
  for (Adapter& adapter : enumerate_adapters()) {
    const DeviceType type = adapter.impl->info.device_type;
    if (options.force_fallback_adapter && type != DeviceType::Cpu) {
      continue;
    }
    if (options.compatible_surface != nullptr && !adapter.is_surface_supported(*options.compatible_surface)) {
      continue;
    }
    const int r = rank(type, options.power_preference);
    // The strict comparison lets the first of two equal adapters win, so ties follow the driver's
    // order.
    if (!best || r < best_rank) {
      best = adapter;
      best_rank = r;
    }
  }
  return best;
}

tl::expected<Surface, std::string> Instance::create_surface(const WindowSource& window) const {
  if (!impl || impl->instance == VK_NULL_HANDLE) {
    return tl::unexpected(std::string("the instance has no Vulkan back end"));
  }
  if (std::find(impl->extensions.begin(), impl->extensions.end(), VK_KHR_SURFACE_EXTENSION_NAME) ==
      impl->extensions.end()) {
    return tl::unexpected(std::string("the instance was created without a display"));
  }
  if (!window.create_surface) {
    return tl::unexpected(std::string("the window offers no way to create a surface"));
  }
  // The window code receives the instance handle as an integer and returns the new surface the
  // same way, which keeps Vulkan types out of its interface.
  auto raw = window.create_surface(reinterpret_cast<std::uintptr_t>(impl->instance));
  if (!raw) {
    return tl::unexpected(raw.error());
  }
  if (*raw == 0) {
    return tl::unexpected(std::string("the window system returned no surface"));
  }
  auto core = std::make_shared<detail::SurfaceCore>();
  core->khr = std::make_shared<detail::SurfaceKhr>();
  // From here the surface is owned by `SurfaceKhr`, which destroys it, and its reference keeps the
  // instance alive until then. The `made` call pairs with `gone` in that destructor.
  core->khr->instance = impl;
  core->khr->surface = reinterpret_cast<VkSurfaceKHR>(static_cast<std::uintptr_t>(*raw));
  detail::made(ObjectKind::Surface, impl->children);
  Surface surface;
  surface.impl = std::move(core);
  return surface;
}

// Both getters read straight through `impl`, so they need an adapter that came from
// `enumerate_adapters` or `request_adapter`.
AdapterInfo Adapter::info() const { return impl->info; }
Limits Adapter::limits() const { return impl->limits; }

bool Adapter::is_surface_supported(const Surface& surface) const {
  // A surface of another instance is refused before the query, because Vulkan handles cannot be
  // mixed between instances.
  if (!surface.impl || surface.impl->khr->instance != impl->instance || !impl->has_swapchain) {
    return false;
  }
  VkBool32 supported = VK_FALSE;
  if (vkGetPhysicalDeviceSurfaceSupportKHR(impl->physical, impl->family, surface.impl->khr->surface,
                                           &supported) != VK_SUCCESS) {
    return false;
  }
  return supported == VK_TRUE;
}

}  // namespace gpu
