/*
 * Maps CuotaSettings to and from JSON through one field table that serves both directions.
 */
#include "pyrn_config/cuota.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

static const std::array CUOTA_FIELDS{
    field<&CuotaSettings::certificador_bin>("certificador_bin"),
    field<&CuotaSettings::historias>("historias"),
};

ReadResult read_value(const Json& value, CuotaSettings& out, const ReadContext& ctx) {
  // Missing keys take their values from this reset, not from what the caller had in `out`.
  out = CuotaSettings{};
  return read_record(value, out, CUOTA_FIELDS, "struct CuotaSettings", ctx);
}

Json write_value(const CuotaSettings& section, WriteContext) { return write_record(section, CUOTA_FIELDS); }

}  // namespace pyrn_config::detail
