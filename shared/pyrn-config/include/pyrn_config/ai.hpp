// The `ai` section: the principal assistant, further named assistants, the choice of assistant
// per role and per application, and the semantic and voice settings.
//
// Plain values; copies are deep. Names are compared byte for byte, case-sensitively, and
// White_Space means the Unicode property. The principal assistant (`llm` with
// `principal_nombre`) always exists; the others are the `ias` entries, where the first of two
// entries with one name is the one named. Editing operations change the section only when
// their result says so; none of them reports a message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyrn_config {

// The settings of one model back end.
struct LlmSettings {
  std::string backend;
  std::string model;
  std::string api_key;
  std::string endpoint;
  std::string alcance;

  // Whether `backend`, trimmed, is not empty.
  [[nodiscard]] bool is_set() const noexcept;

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

  // `llamado` trimmed, or "prask" when that is blank; a view valid while `llamado` is unchanged.
  [[nodiscard]] std::string_view effective_llamado() const noexcept;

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

  // Reading. Views stay valid while the section is not changed.
  [[nodiscard]] std::string principal_label() const;  // trimmed name, or "principal"
  [[nodiscard]] std::vector<std::string> nombres() const;  // the label, then every entry's name
  [[nodiscard]] const LlmSettings* por_nombre(std::string_view name) const;  // null: nobody
  [[nodiscard]] std::string nombre_ia_unico(std::string_view base) const;
  // The settings for an application (first) or a role; the principal's at worst.
  [[nodiscard]] const LlmSettings& resolve(std::optional<std::string_view> rol,
                                           std::optional<std::string_view> app) const;

  // Editing.
  std::string agregar_ia();                                          // the new name
  std::optional<std::string> duplicar_ia(std::string_view name);    // the copy's name
  bool eliminar_ia(std::string_view name);
  bool renombrar_ia(std::string_view old_name, std::string_view new_name);
  // `member` must be "backend", "model", "api_key" or "endpoint".
  bool set_ia_campo(std::string_view name, std::string_view member, std::string_view value);
  bool hacer_principal(std::string_view name);

  bool operator==(const AiConfig&) const = default;
};

}  // namespace pyrn_config
