#include "pyrn_config/lumeth.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

static const std::array LUMETH_FIELDS{
    field<&LumethSettings::reactiva>("reactiva"),
    field<&LumethSettings::titila_idle>("titila_idle"),
};

ReadResult read_value(const Json& value, LumethSettings& out, const ReadContext& ctx) {
  out = LumethSettings{};
  return read_record(value, out, LUMETH_FIELDS, "struct LumethSettings", ctx);
}

Json to_json(const LumethSettings& section) {
  Json j = Json::object();
  j["reactiva"] = section.reactiva;
  j["titila_idle"] = section.titila_idle;
  return j;
}

}  // namespace pyrn_config::detail
