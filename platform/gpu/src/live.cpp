/*
 * Keeps one process-wide atomic counter per object kind, raised when an object is created and
 * lowered when it is destroyed. The overloads that take a parent's counter move that one too, and
 * a parent destroyed while its counter is not zero adds to a separate tally. A snapshot copies the
 * counters out one at a time, so objects made or destroyed meanwhile may show in some numbers and
 * not in others.
 */
#include "live.hpp"

#include <fmt/format.h>

namespace gpu {

namespace {

std::array<std::atomic<std::int64_t>, OBJECT_KIND_COUNT> g_counts {};
std::atomic<std::uint64_t> g_early { 0 };

// Indexed by the numeric value of ObjectKind, so the order here must follow the enumeration.
constexpr std::array<std::string_view, OBJECT_KIND_COUNT> NAMES = {
  "Instance",  "Surface",       "Device",     "Swapchain",   "Image",               "ImageView",      "Memory",
  "Buffer",    "Sampler",       "Fence",      "Semaphore",   "CommandPool",         "CommandBuffer",  "RenderPass",
  "Framebuffer", "DescriptorSetLayout", "DescriptorPool", "ShaderModule", "PipelineLayout", "Pipeline",
};

}  // namespace

namespace detail {

void made(ObjectKind kind) { g_counts[static_cast<std::size_t>(kind)].fetch_add(1); }
void gone(ObjectKind kind) { g_counts[static_cast<std::size_t>(kind)].fetch_sub(1); }
void made(ObjectKind kind, std::atomic<std::int64_t>& parent_children) {
  made(kind);
  parent_children.fetch_add(1);
}
void gone(ObjectKind kind, std::atomic<std::int64_t>& parent_children) {
  gone(kind);
  parent_children.fetch_sub(1);
}
void parent_destroyed(const std::atomic<std::int64_t>& children) {
  if (children.load() != 0) g_early.fetch_add(1);
}

}  // namespace detail

std::string_view debug_name(ObjectKind kind) {
  auto i = static_cast<std::size_t>(kind);
  return i < NAMES.size() ? NAMES[i] : std::string_view("?");
}

LiveObjects live_objects() {
  LiveObjects out;
  for (std::size_t i = 0; i < OBJECT_KIND_COUNT; ++i) out.counts[i] = g_counts[i].load();
  out.parents_destroyed_early = g_early.load();
  return out;
}

// Kinds at zero are left out: two buffers and one fence give "Buffer 2, Fence 1".
std::string describe(const LiveObjects& objects) {
  std::string out;
  for (std::size_t i = 0; i < OBJECT_KIND_COUNT; ++i) {
    if (objects.counts[i] == 0) continue;
    if (!out.empty()) out += ", ";
    out += fmt::format("{} {}", NAMES[i], objects.counts[i]);
  }
  if (objects.parents_destroyed_early != 0) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{} destroyed early", objects.parents_destroyed_early);
  }
  return out.empty() ? "nothing" : out;
}

}  // namespace gpu
