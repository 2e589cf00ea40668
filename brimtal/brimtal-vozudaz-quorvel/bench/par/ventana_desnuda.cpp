// The least a window program with a software-drawn first frame can do: SDL2 makes a window of
// the game's size, the CPU writes one prepared image into a host-visible staging buffer, Vulkan
// copies it into a swap-chain image and presents it. The start-up benchmark runs it beside the
// game and stops both at the same events (the first present returned, the first pixel shown),
// so the game's road to its first frame is measured against the road that no program drawing
// on the CPU into a Vulkan window can shorten.
//
// Once the present has returned it writes the line "[quorvel-timing] primer-present epoch_ms=…"
// on standard error, as the game does, then keeps the window up for two seconds (no teardown
// in what the benchmark times), and ends. Exit status 0 once the frame is presented; 1 with one
// line on standard error otherwise.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <vulkan/vulkan.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

// Vulkan records are filled with designated initializers; members left out are zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

int fallo(const char* que) {
  std::fprintf(stderr, "ventana-desnuda: %s\n", que);
  return 1;
}

struct Cola {
  VkPhysicalDevice fisico = VK_NULL_HANDLE;
  std::uint32_t familia = 0;
};

// The first device with a queue family that draws and presents to the surface.
bool elegir(VkInstance instancia, VkSurfaceKHR superficie, Cola& out) {
  std::uint32_t n = 0;
  vkEnumeratePhysicalDevices(instancia, &n, nullptr);
  std::vector<VkPhysicalDevice> fisicos(n);
  vkEnumeratePhysicalDevices(instancia, &n, fisicos.data());
  for (VkPhysicalDevice f : fisicos) {
    std::uint32_t m = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(f, &m, nullptr);
    std::vector<VkQueueFamilyProperties> familias(m);
    vkGetPhysicalDeviceQueueFamilyProperties(f, &m, familias.data());
    for (std::uint32_t i = 0; i < m; ++i) {
      VkBool32 presenta = VK_FALSE;
      vkGetPhysicalDeviceSurfaceSupportKHR(f, i, superficie, &presenta);
      if ((familias[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && presenta == VK_TRUE) {
        out = { f, i };
        return true;
      }
    }
  }
  return false;
}

// The first memory type with every flag asked for, or none.
bool tipo_de_memoria(VkPhysicalDevice fisico, std::uint32_t admitidos, VkMemoryPropertyFlags flags, std::uint32_t& out) {
  VkPhysicalDeviceMemoryProperties props {};
  vkGetPhysicalDeviceMemoryProperties(fisico, &props);
  for (std::uint32_t i = 0; i < props.memoryTypeCount; ++i) {
    if ((admitidos & (1U << i)) != 0 && (props.memoryTypes[i].propertyFlags & flags) == flags) {
      out = i;
      return true;
    }
  }
  return false;
}

// The prepared image, written by the CPU pixel by pixel into the staging memory: a vertical
// ramp of the game's dark background, so every row differs from an empty window.
void escribir_imagen(void* destino, VkExtent2D tam, bool bgra) {
  auto* px = static_cast<std::uint32_t*>(destino);
  for (std::uint32_t y = 0; y < tam.height; ++y) {
    const std::uint32_t r = 0x14 + y * 0x20 / tam.height, g = 0x13, b = 0x11;
    const std::uint32_t valor = bgra ? (0xFFU << 24 | r << 16 | g << 8 | b) : (0xFFU << 24 | b << 16 | g << 8 | r);
    for (std::uint32_t x = 0; x < tam.width; ++x) px[y * tam.width + x] = valor;
  }
}

// What the frame made, released only after the timed part of the program's life.
struct Restos {
  VkBuffer staging = VK_NULL_HANDLE;
  VkDeviceMemory memoria = VK_NULL_HANDLE;
  VkSemaphore adquirida = VK_NULL_HANDLE, pintada = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;

  void soltar(VkDevice dispositivo) const {
    vkDestroyCommandPool(dispositivo, pool, nullptr);
    vkDestroySemaphore(dispositivo, pintada, nullptr);
    vkDestroySemaphore(dispositivo, adquirida, nullptr);
    vkDestroyBuffer(dispositivo, staging, nullptr);
    vkFreeMemory(dispositivo, memoria, nullptr);
  }
};

// Writes the image into a staging buffer, copies it into the acquired image and hands that to
// the presentation engine. Nothing is waited for: the program's timed life ends with the
// present.
bool un_cuadro(VkPhysicalDevice fisico, VkDevice dispositivo, VkQueue cola, std::uint32_t familia,
               VkSwapchainKHR cadena, VkExtent2D tam, bool bgra, Restos& r) {
  std::uint32_t n = 0;
  vkGetSwapchainImagesKHR(dispositivo, cadena, &n, nullptr);
  std::vector<VkImage> imagenes(n);
  vkGetSwapchainImagesKHR(dispositivo, cadena, &n, imagenes.data());

  const VkDeviceSize bytes = VkDeviceSize { tam.width } * tam.height * 4;
  const VkBufferCreateInfo bci { .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                                 .size = bytes,
                                 .usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                 .sharingMode = VK_SHARING_MODE_EXCLUSIVE };
  VkBuffer& staging = r.staging;
  if (vkCreateBuffer(dispositivo, &bci, nullptr, &staging) != VK_SUCCESS) return false;
  VkMemoryRequirements req {};
  vkGetBufferMemoryRequirements(dispositivo, staging, &req);
  std::uint32_t tipo = 0;
  if (!tipo_de_memoria(fisico, req.memoryTypeBits,
                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, tipo)) {
    return false;
  }
  const VkMemoryAllocateInfo mai { .sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                                   .allocationSize = req.size,
                                   .memoryTypeIndex = tipo };
  VkDeviceMemory& memoria = r.memoria;
  if (vkAllocateMemory(dispositivo, &mai, nullptr, &memoria) != VK_SUCCESS) return false;
  vkBindBufferMemory(dispositivo, staging, memoria, 0);
  void* mapeada = nullptr;
  if (vkMapMemory(dispositivo, memoria, 0, bytes, 0, &mapeada) != VK_SUCCESS) return false;
  escribir_imagen(mapeada, tam, bgra);

  const VkSemaphoreCreateInfo si { .sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO };
  VkSemaphore& adquirida = r.adquirida;
  VkSemaphore& pintada = r.pintada;
  vkCreateSemaphore(dispositivo, &si, nullptr, &adquirida);
  vkCreateSemaphore(dispositivo, &si, nullptr, &pintada);
  std::uint32_t indice = 0;
  if (vkAcquireNextImageKHR(dispositivo, cadena, UINT64_MAX, adquirida, VK_NULL_HANDLE, &indice) < 0) return false;

  const VkCommandPoolCreateInfo pi { .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO, .queueFamilyIndex = familia };
  VkCommandPool& pool = r.pool;
  vkCreateCommandPool(dispositivo, &pi, nullptr, &pool);
  const VkCommandBufferAllocateInfo ai { .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                         .commandPool = pool,
                                         .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                         .commandBufferCount = 1 };
  VkCommandBuffer cb = VK_NULL_HANDLE;
  vkAllocateCommandBuffers(dispositivo, &ai, &cb);
  const VkCommandBufferBeginInfo bi { .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                      .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT };
  vkBeginCommandBuffer(cb, &bi);
  const VkImageSubresourceRange todo { VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1 };
  VkImageMemoryBarrier barrera { .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                 .dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT,
                                 .oldLayout = VK_IMAGE_LAYOUT_UNDEFINED,
                                 .newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                 .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                 .image = imagenes[indice],
                                 .subresourceRange = todo };
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &barrera);
  const VkBufferImageCopy copia { .bufferOffset = 0,
                                  .bufferRowLength = 0,
                                  .bufferImageHeight = 0,
                                  .imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 },
                                  .imageOffset = { 0, 0, 0 },
                                  .imageExtent = { tam.width, tam.height, 1 } };
  vkCmdCopyBufferToImage(cb, staging, imagenes[indice], VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copia);
  barrera.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrera.dstAccessMask = 0;
  barrera.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  barrera.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &barrera);
  vkEndCommandBuffer(cb);

  const VkPipelineStageFlags espera = VK_PIPELINE_STAGE_TRANSFER_BIT;
  const VkSubmitInfo submit { .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                              .waitSemaphoreCount = 1,
                              .pWaitSemaphores = &adquirida,
                              .pWaitDstStageMask = &espera,
                              .commandBufferCount = 1,
                              .pCommandBuffers = &cb,
                              .signalSemaphoreCount = 1,
                              .pSignalSemaphores = &pintada };
  if (vkQueueSubmit(cola, 1, &submit, VK_NULL_HANDLE) != VK_SUCCESS) return false;
  const VkPresentInfoKHR present { .sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                                   .waitSemaphoreCount = 1,
                                   .pWaitSemaphores = &pintada,
                                   .swapchainCount = 1,
                                   .pSwapchains = &cadena,
                                   .pImageIndices = &indice };
  return vkQueuePresentKHR(cola, &present) >= 0;
}

// The line the game writes once its first present has returned, in the same words.
void hito_primer_present() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::fprintf(stderr, "[quorvel-timing] primer-present epoch_ms=%lld\n", static_cast<long long>(ms));
  std::fflush(stderr);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fallo(SDL_GetError());
  SDL_Window* ventana = SDL_CreateWindow("ventana desnuda", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1080, 760,
                                         SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
  if (ventana == nullptr) return fallo(SDL_GetError());

  unsigned int n = 0;
  SDL_Vulkan_GetInstanceExtensions(ventana, &n, nullptr);
  std::vector<const char*> extensiones(n);
  SDL_Vulkan_GetInstanceExtensions(ventana, &n, extensiones.data());
  const VkApplicationInfo app { .sType = VK_STRUCTURE_TYPE_APPLICATION_INFO, .apiVersion = VK_API_VERSION_1_1 };
  const VkInstanceCreateInfo ii { .sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                  .pApplicationInfo = &app,
                                  .enabledExtensionCount = n,
                                  .ppEnabledExtensionNames = extensiones.data() };
  VkInstance instancia = VK_NULL_HANDLE;
  if (vkCreateInstance(&ii, nullptr, &instancia) != VK_SUCCESS) return fallo("vkCreateInstance");
  VkSurfaceKHR superficie = VK_NULL_HANDLE;
  if (SDL_Vulkan_CreateSurface(ventana, instancia, &superficie) != SDL_TRUE) return fallo(SDL_GetError());

  Cola elegida;
  if (!elegir(instancia, superficie, elegida)) return fallo("no device presents to the window");
  const float prioridad = 1.0F;
  const VkDeviceQueueCreateInfo qi { .sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                     .queueFamilyIndex = elegida.familia,
                                     .queueCount = 1,
                                     .pQueuePriorities = &prioridad };
  const char* cadena_ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  const VkDeviceCreateInfo di { .sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                .queueCreateInfoCount = 1,
                                .pQueueCreateInfos = &qi,
                                .enabledExtensionCount = 1,
                                .ppEnabledExtensionNames = &cadena_ext };
  VkDevice dispositivo = VK_NULL_HANDLE;
  if (vkCreateDevice(elegida.fisico, &di, nullptr, &dispositivo) != VK_SUCCESS) return fallo("vkCreateDevice");
  VkQueue cola = VK_NULL_HANDLE;
  vkGetDeviceQueue(dispositivo, elegida.familia, 0, &cola);

  VkSurfaceCapabilitiesKHR caps {};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(elegida.fisico, superficie, &caps);
  std::uint32_t nf = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(elegida.fisico, superficie, &nf, nullptr);
  std::vector<VkSurfaceFormatKHR> formatos(nf);
  vkGetPhysicalDeviceSurfaceFormatsKHR(elegida.fisico, superficie, &nf, formatos.data());
  if (formatos.empty()) return fallo("the surface has no format");
  VkExtent2D tam = caps.currentExtent;
  if (tam.width == UINT32_MAX) tam = { 1080, 760 };
  std::uint32_t imagenes = caps.minImageCount + 1;
  if (caps.maxImageCount != 0 && imagenes > caps.maxImageCount) imagenes = caps.maxImageCount;
  const VkSwapchainCreateInfoKHR ci { .sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                      .surface = superficie,
                                      .minImageCount = imagenes,
                                      .imageFormat = formatos[0].format,
                                      .imageColorSpace = formatos[0].colorSpace,
                                      .imageExtent = tam,
                                      .imageArrayLayers = 1,
                                      .imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                      .imageSharingMode = VK_SHARING_MODE_EXCLUSIVE,
                                      .preTransform = caps.currentTransform,
                                      .compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR,
                                      .presentMode = VK_PRESENT_MODE_FIFO_KHR,
                                      .clipped = VK_TRUE };
  VkSwapchainKHR cadena = VK_NULL_HANDLE;
  if (vkCreateSwapchainKHR(dispositivo, &ci, nullptr, &cadena) != VK_SUCCESS) return fallo("vkCreateSwapchainKHR");
  SDL_PumpEvents();
  const bool bgra = formatos[0].format == VK_FORMAT_B8G8R8A8_UNORM || formatos[0].format == VK_FORMAT_B8G8R8A8_SRGB;
  Restos restos;
  if (!un_cuadro(elegida.fisico, dispositivo, cola, elegida.familia, cadena, tam, bgra, restos)) {
    return fallo("the frame was not presented");
  }
  hito_primer_present();
  SDL_Delay(2000);

  vkDeviceWaitIdle(dispositivo);
  restos.soltar(dispositivo);
  vkDestroySwapchainKHR(dispositivo, cadena, nullptr);
  vkDestroyDevice(dispositivo, nullptr);
  vkDestroySurfaceKHR(instancia, superficie, nullptr);
  vkDestroyInstance(instancia, nullptr);
  SDL_DestroyWindow(ventana);
  SDL_Quit();
  return 0;
}
