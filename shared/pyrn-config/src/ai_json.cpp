// JSON form of the `ai` section and its records.
#include "pyrn_config/ai.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

// The row order is part of the format: in the array form element i goes to row i, so ["x", "m"]
// sets backend and model and leaves the rest as reset. Moving a row changes what such arrays mean,
// though not objects.
static const std::array LLM_FIELDS{
    field<&LlmSettings::backend>("backend"),   field<&LlmSettings::model>("model"),
    field<&LlmSettings::api_key>("api_key"),   field<&LlmSettings::endpoint>("endpoint"),
    field<&LlmSettings::alcance>("alcance"),
};

// An assistant entry is one flat object: its name beside the five back-end keys.
static const std::array NAMED_LLM_FIELDS{
    field<&NamedLlm::nombre>("nombre"),
    flat_field<&NamedLlm::llm, &LlmSettings::backend>("backend"),
    flat_field<&NamedLlm::llm, &LlmSettings::model>("model"),
    flat_field<&NamedLlm::llm, &LlmSettings::api_key>("api_key"),
    flat_field<&NamedLlm::llm, &LlmSettings::endpoint>("endpoint"),
    flat_field<&NamedLlm::llm, &LlmSettings::alcance>("alcance"),
};

// Rows double as array positions, so a new key belongs at the end if shorter arrays are to keep
// their meaning.
static const std::array SEMANTIC_FIELDS{
    field<&SemanticSettings::enabled>("enabled"),
    field<&SemanticSettings::socket>("socket"),
    field<&SemanticSettings::dim>("dim"),
};

static const std::array VOZ_FIELDS{
    field<&VozSettings::stt>("stt"),         field<&VozSettings::tts>("tts"),
    field<&VozSettings::llamado>("llamado"), field<&VozSettings::wake>("wake"),
    field<&VozSettings::manos_libres>("manos_libres"),
};

// The assistants and their two maps are written only when they hold something.
static const std::array AI_FIELDS{
    field<&AiConfig::llm>("llm"),
    field<&AiConfig::principal_nombre>("principal_nombre"),
    field<&AiConfig::ias, Written::WhenNotEmpty>("ias"),
    field<&AiConfig::por_rol, Written::WhenNotEmpty>("por_rol"),
    field<&AiConfig::por_app, Written::WhenNotEmpty>("por_app"),
    field<&AiConfig::semantic>("semantic"),
    field<&AiConfig::voz>("voz"),
};

ReadResult read_value(const Json& value, LlmSettings& out, const ReadContext& ctx) {
  // The reset comes first because read_record assigns only the keys it finds; without it a reused
  // `out` would keep old values for missing keys.
  out = LlmSettings{};
  return read_record(value, out, LLM_FIELDS, "struct LlmSettings", ctx);
}

ReadResult read_value(const Json& value, NamedLlm& out, const ReadContext& ctx) {
  out = NamedLlm{};
  // An array is refused here with an invalid type error, although the same back-end keys in a
  // plain LlmSettings may come as one.
  return read_record(value, out, NAMED_LLM_FIELDS, "struct NamedLlm", ctx, Forms::ObjectOnly);
}

ReadResult read_value(const Json& value, SemanticSettings& out, const ReadContext& ctx) {
  out = SemanticSettings{};
  return read_record(value, out, SEMANTIC_FIELDS, "struct SemanticSettings", ctx);
}

ReadResult read_value(const Json& value, VozSettings& out, const ReadContext& ctx) {
  out = VozSettings{};
  return read_record(value, out, VOZ_FIELDS, "struct VozSettings", ctx);
}

ReadResult read_value(const Json& value, AiConfig& out, const ReadContext& ctx) {
  // Missing keys give empty values here, the principal's back end included.
  out = AiConfig{};
  // Errors gain their path on the way out: a number as the second assistant's model is reported at
  // ias[1].model here, and at ai.ias[1].model once the whole-record reader adds its key.
  return read_record(value, out, AI_FIELDS, "struct AiConfig", ctx);
}

// The four text keys that set_ia_campo can edit are written even when empty.
Json write_value(const LlmSettings& section, WriteContext) { return write_record(section, LLM_FIELDS); }
Json write_value(const NamedLlm& assistant, WriteContext) { return write_record(assistant, NAMED_LLM_FIELDS); }
Json write_value(const SemanticSettings& section, WriteContext) { return write_record(section, SEMANTIC_FIELDS); }
Json write_value(const VozSettings& section, WriteContext) { return write_record(section, VOZ_FIELDS); }
// A list or map left out for being empty comes back from the reset in read_value, so leaving it
// out loses nothing.
Json write_value(const AiConfig& section, WriteContext) { return write_record(section, AI_FIELDS); }

}  // namespace pyrn_config::detail
