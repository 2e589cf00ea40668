#include "pyrn_config/cuota.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

static const std::array CUOTA_FIELDS{
    field<&CuotaSettings::certificador_bin>("certificador_bin"),
    field<&CuotaSettings::historias>("historias"),
};

ReadResult read_value(const Json& value, CuotaSettings& out, const ReadContext& ctx) {
  out = CuotaSettings{};
  return read_record(value, out, CUOTA_FIELDS, "struct CuotaSettings", ctx);
}

Json to_json(const CuotaSettings& section) {
  Json j = Json::object();
  j["certificador_bin"] = section.certificador_bin;
  j["historias"] = section.historias;
  return j;
}

}  // namespace pyrn_config::detail
