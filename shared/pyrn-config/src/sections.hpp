// Reading and writing of the settings sections, used by the record's own reader and writer.
//
// Each reader resets its section to the values of missing keys and then reads the value by
// the rules of the typed reader. Each writer gives an object with the section's keys sorted.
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

[[nodiscard]] Json to_json(const EntradaConfig& section);
[[nodiscard]] Json to_json(const CuotaSettings& section);
[[nodiscard]] Json to_json(const LumethSettings& section);
[[nodiscard]] Json to_json(const AgenteSettings& section);
[[nodiscard]] Json to_json(const LlmSettings& section);
[[nodiscard]] Json to_json(const NamedLlm& assistant);
[[nodiscard]] Json to_json(const SemanticSettings& section);
[[nodiscard]] Json to_json(const VozSettings& section);
[[nodiscard]] Json to_json(const AiConfig& section);

}  // namespace pyrn_config::detail
