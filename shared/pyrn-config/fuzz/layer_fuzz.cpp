// libFuzzer entry over one settings layer file as `load` reads it: the text parsed into the
// settings tree, merged over the defaults, and read as a record. A record that reads must write
// as a value that reads back to it, and the save side's steps must take whatever merged.
#include "json_text.hpp"
#include "pyrn_config/config.hpp"
#include "pyrn_config/json_tree.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pyrn_config::Json;
  using pyrn_config::PyrnConfig;
  auto parsed = pyrn_config::detail::parse_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const Json defaults = PyrnConfig::defaults().to_json_value();
  Json merged = defaults;
  pyrn_config::merge_json(merged, parsed->value);
  Json sparse = pyrn_config::diff_sparse(defaults, merged);
  (void)pyrn_config::extraer_secretos(sparse);
  (void)sparse.dump(2);
  auto record = PyrnConfig::from_json_value(merged);
  if (!record) return 0;
  auto back = PyrnConfig::from_json_value(record->to_json_value());
  format_fuzz::require(back.has_value() && *back == *record);
  return 0;
}
