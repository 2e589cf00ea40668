// JSON form of the `ai` section and its records.
#include "pyrn_config/ai.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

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

static const std::array AI_FIELDS{
    field<&AiConfig::llm>("llm"),         field<&AiConfig::principal_nombre>("principal_nombre"),
    field<&AiConfig::ias>("ias"),         field<&AiConfig::por_rol>("por_rol"),
    field<&AiConfig::por_app>("por_app"), field<&AiConfig::semantic>("semantic"),
    field<&AiConfig::voz>("voz"),
};

ReadResult read_value(const Json& value, LlmSettings& out, const ReadContext& ctx) {
  out = LlmSettings{};
  return read_record(value, out, LLM_FIELDS, "struct LlmSettings", ctx);
}

ReadResult read_value(const Json& value, NamedLlm& out, const ReadContext& ctx) {
  out = NamedLlm{};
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
  return read_record(value, out, AI_FIELDS, "struct AiConfig", ctx);
}

namespace {

void put_llm_keys(Json& j, const LlmSettings& s) {
  j["backend"] = s.backend;
  j["model"] = s.model;
  j["api_key"] = s.api_key;
  j["endpoint"] = s.endpoint;
  j["alcance"] = s.alcance;
}

}  // namespace

Json to_json(const LlmSettings& section) {
  Json j = Json::object();
  put_llm_keys(j, section);
  return j;
}

Json to_json(const NamedLlm& assistant) {
  Json j = Json::object();
  j["nombre"] = assistant.nombre;
  put_llm_keys(j, assistant.llm);
  return j;
}

Json to_json(const SemanticSettings& section) {
  Json j = Json::object();
  j["enabled"] = section.enabled;
  j["socket"] = section.socket;
  j["dim"] = section.dim;
  return j;
}

Json to_json(const VozSettings& section) {
  Json j = Json::object();
  j["stt"] = section.stt;
  j["tts"] = section.tts;
  j["llamado"] = section.llamado;
  j["wake"] = section.wake;
  j["manos_libres"] = section.manos_libres;
  return j;
}

Json to_json(const AiConfig& section) {
  Json j = Json::object();
  j["llm"] = to_json(section.llm);
  j["principal_nombre"] = section.principal_nombre;
  if (!section.ias.empty()) {
    Json list = Json::array();
    for (const NamedLlm& assistant : section.ias) list.push_back(to_json(assistant));
    j["ias"] = std::move(list);
  }
  if (!section.por_rol.empty()) j["por_rol"] = section.por_rol;
  if (!section.por_app.empty()) j["por_app"] = section.por_app;
  j["semantic"] = to_json(section.semantic);
  j["voz"] = to_json(section.voz);
  return j;
}

}  // namespace pyrn_config::detail
