// Reading and writing of the settings sections, used by the record's own reader and writer.
//
// Each reader resets its section to the values of missing keys and then reads the value by
// the rules of the typed reader. Each writer gives an object with the section's keys sorted;
// both follow the section's one field table.
#pragma once

#include "json_read.hpp"
#include "pyrn_config/agente.hpp"
#include "pyrn_config/ai.hpp"
#include "pyrn_config/cuota.hpp"
#include "pyrn_config/entrada.hpp"
#include "pyrn_config/lumeth.hpp"

namespace pyrn_config::detail {

ReadResult read_value(const Json& value, EntradaConfig& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, CuotaSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, LumethSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, AgenteSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, LlmSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, NamedLlm& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, SemanticSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, VozSettings& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, AiConfig& out, const ReadContext& ctx);

[[nodiscard]] Json write_value(const EntradaConfig& section, WriteContext);
[[nodiscard]] Json write_value(const CuotaSettings& section, WriteContext);
[[nodiscard]] Json write_value(const LumethSettings& section, WriteContext);
[[nodiscard]] Json write_value(const AgenteSettings& section, WriteContext);
[[nodiscard]] Json write_value(const LlmSettings& section, WriteContext);
[[nodiscard]] Json write_value(const NamedLlm& section, WriteContext);
[[nodiscard]] Json write_value(const SemanticSettings& section, WriteContext);
[[nodiscard]] Json write_value(const VozSettings& section, WriteContext);
[[nodiscard]] Json write_value(const AiConfig& section, WriteContext);

}  // namespace pyrn_config::detail
