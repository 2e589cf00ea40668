// Counting the layer's Vulkan objects as they are created and destroyed (see gpu/live.hpp).
// A child of a device or an instance is also counted in its parent's `children`, which the
// parent checks when it goes.
#pragma once

#include <atomic>
#include <cstdint>

#include "gpu/live.hpp"

namespace gpu::detail {

void made(ObjectKind kind);
void gone(ObjectKind kind);
void made(ObjectKind kind, std::atomic<std::int64_t>& parent_children);
void gone(ObjectKind kind, std::atomic<std::int64_t>& parent_children);
// Called by a device or instance right before the driver destroys it.
void parent_destroyed(const std::atomic<std::int64_t>& children);

}  // namespace gpu::detail
