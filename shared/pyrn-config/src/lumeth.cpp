/*
 * Reads and writes the LumethSettings section through one field table, which keeps the key names
 * the same in both directions.
 */
#include "pyrn_config/lumeth.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

static const std::array LUMETH_FIELDS{
    field<&LumethSettings::reactiva>("reactiva"),
    field<&LumethSettings::titila_idle>("titila_idle"),
};

ReadResult read_value(const Json& value, LumethSettings& out, const ReadContext& ctx) {
  // Starting afresh discards whatever the caller's `out` held before.
  out = LumethSettings{};
  return read_record(value, out, LUMETH_FIELDS, "struct LumethSettings", ctx);
}

Json write_value(const LumethSettings& section, WriteContext) { return write_record(section, LUMETH_FIELDS); }

}  // namespace pyrn_config::detail
