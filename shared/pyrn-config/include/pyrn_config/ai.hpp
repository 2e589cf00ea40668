// The `ai` section: the principal assistant, further named assistants, the choice of assistant
// per role and per application, and the semantic and voice settings.
//
// Plain values; copies are deep. Names are compared byte for byte, case-sensitively.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pyrn_config {

// The settings of one model back end.
struct LlmSettings {
  std::string backend;
  std::string model;
  std::string api_key;
  std::string endpoint;
  std::string alcance;

  bool operator==(const LlmSettings&) const = default;
};

// A further assistant; in JSON one flat object: `nombre` and the five `LlmSettings` keys.
struct NamedLlm {
  std::string nombre;
  LlmSettings llm;

  bool operator==(const NamedLlm&) const = default;
};

struct SemanticSettings {
  bool enabled{false};
  std::string socket;
  std::uint64_t dim{0};

  bool operator==(const SemanticSettings&) const = default;
};

struct VozSettings {
  std::string stt;
  std::string tts;
  std::string llamado;
  bool wake{false};
  bool manos_libres{false};

  bool operator==(const VozSettings&) const = default;
};

// A default-constructed section has every member empty, false or zero; the default settings
// record sets the principal's `backend` on top of that.
struct AiConfig {
  LlmSettings llm;               // the principal assistant
  std::string principal_nombre;  // blank: the principal is labelled "principal"
  std::vector<NamedLlm> ias;
  std::map<std::string, std::string> por_rol;  // role name -> assistant name
  std::map<std::string, std::string> por_app;  // application name -> assistant name
  SemanticSettings semantic;
  VozSettings voz;

  bool operator==(const AiConfig&) const = default;
};

}  // namespace pyrn_config
