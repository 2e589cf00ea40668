// The over-layer step's switches and its diagnostic lines (QUORVEL_DEBUG_OVER).
#pragma once

#include "quorvel_ui/eventloop/detail/crop.hpp"

#include <quorvel_raster/huella.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui {

[[nodiscard]] bool over_off();
[[nodiscard]] bool over_fullframe();
[[nodiscard]] bool over_nocache();
[[nodiscard]] bool over_debug();

[[nodiscard]] std::string crop_line(const Crop& crop, std::uint32_t width, std::uint32_t height);
// The names of the streams whose fingerprint changed, joined with ",", or "nada"; `last` takes
// the new fingerprints.
[[nodiscard]] std::string changed_streams(std::array<std::uint64_t, 6>& last,
                                           const std::array<quorvel_raster::StreamFingerprint, 6>& now);
// The first six positions (up to the shorter list) whose coordinates differ, "[i] old→new"
// joined with " "; `last` takes the new list.
[[nodiscard]] std::string changed_coords(std::vector<float>& last, std::vector<float> now);
[[nodiscard]] std::string scratch_line(bool hit, std::uint32_t width, std::uint32_t height, bool reused,
                                        std::string_view streams, std::string_view coords);

}  // namespace quorvel_ui
