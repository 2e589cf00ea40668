// libFuzzer entry over the strict record reader (`from_json_text`, a single layer read alone):
// a record it accepts must write as text that it accepts again as the same record.
#include "pyrn_config/config.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pyrn_config::PyrnConfig;
  auto record = PyrnConfig::from_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  auto back = PyrnConfig::from_json_text(record->to_json_value().dump(2));
  format_fuzz::require(back.has_value() && *back == *record);
  return 0;
}
