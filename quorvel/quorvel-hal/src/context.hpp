// Steps shared by the first set-up and the rebuild of the GPU context.
#pragma once

#include "quorvel_hal/hal.hpp"

namespace quorvel_hal::detail {

// Limits, memory hint and the device request of the context ("quorvel-hal-device").
[[nodiscard]] tl::expected<std::pair<gpu::Device, gpu::Queue>, HalError> open_device(const gpu::Adapter& adapter);

}  // namespace quorvel_hal::detail
