/*
 * Wraps font bytes, borrowed or owned, in shared `FontData` objects, each with a fresh id from an
 * atomic counter that starts at 1.
 */
#include <atomic>

#include "text/font.hpp"

namespace text {

namespace {
std::uint64_t next_font_id() {
  static std::atomic<std::uint64_t> counter { 0 };
  return ++counter;
}
}  // namespace

std::shared_ptr<const FontData> font_data_in_place(std::span<const std::uint8_t> bytes) {
  auto data = std::make_shared<FontData>();
  data->id = next_font_id();
  data->bytes = bytes;
  return data;
}

std::shared_ptr<const FontData> font_data_owned(std::vector<std::uint8_t> bytes) {
  auto data = std::make_shared<FontData>();
  data->id = next_font_id();
  data->owned = std::move(bytes);
  // The span must be taken after the move, so that it views the buffer `owned` now holds.
  data->bytes = std::span<const std::uint8_t>(data->owned);
  return data;
}

}  // namespace text
