// `PyrnConfig`, the settings record that the applications of the family share.
//
// A plain value of 25 preferences and five sections. A default-constructed record is the
// default record (`defaults`). Readers start instead from the values a key takes when a
// JSON object lacks it, which differ in three places: `wallpaper_kind` and
// `wallpaper_procedural` are empty, and so is the `backend` of `ai.llm`.
//
// Reading is lenient about keys and strict about values: a missing key takes its value, a key
// that names no field is skipped, but a wrong JSON type, a null, a fraction, exponent or
// out-of-range number for an integer, or a key given twice fails the whole record.
#pragma once

#include "pyrn_config/agente.hpp"
#include "pyrn_config/ai.hpp"
#include "pyrn_config/config_error.hpp"
#include "pyrn_config/cuota.hpp"
#include "pyrn_config/entrada.hpp"
#include "pyrn_config/json_error.hpp"
#include "pyrn_config/layer.hpp"
#include "pyrn_config/lumeth.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyrn_config {

struct AccentLayer {
  std::string_view name;
  std::string_view colour;  // "#" and six uppercase hexadecimal digits
};

// The accent layers, in row order; their colours are the default `accents` list.
inline constexpr std::array<AccentLayer, 5> ACCENT_LAYERS{{
    {"velmoran", "#6E8CDC"},
    {"ostrivel", "#B9C9E8"},
    {"kevrin", "#E8C97A"},
    {"dolve", "#E89B6E"},
    {"sarventi", "#8FB58C"},
}};

// Defaults shared by the default record and by readers for missing keys; each call builds a
// fresh value.
[[nodiscard]] std::string default_theme_variant();
[[nodiscard]] std::string default_accent();
[[nodiscard]] std::vector<std::string> default_accents();
[[nodiscard]] std::string default_lang();
[[nodiscard]] std::map<std::string, bool> default_modules();

struct PyrnConfig {
  std::string theme_variant{default_theme_variant()};
  bool theme_drift{true};
  std::uint32_t theme_drift_hours{24};
  std::uint32_t accent_gradient_span{180};
  std::uint32_t accent_gradient_intensity{50};
  std::uint32_t accent_gradient_speed{100};  // stored as read; users of it cap it
  std::string recording_fake_time;
  std::uint32_t recording_gradient_span{180};
  std::uint32_t recording_gradient_speed{100};
  std::string accent{default_accent()};
  std::map<std::string, std::string> palette;
  std::map<std::string, std::string> icon_palette;
  std::vector<std::string> accents{default_accents()};
  std::string lang{default_lang()};
  bool timefmt_24h{true};
  bool confirmar_destructivas{true};
  std::map<std::string, bool> modules{default_modules()};
  bool dientes_outside{false};
  bool sidebar_docked{true};
  std::uint8_t prask_opacidad{92};
  std::string wallpaper_provider;
  std::uint32_t wallpaper_interval_hours{1};
  std::string wallpaper_kind{"remoto"};
  std::string wallpaper_anim_path;
  std::string wallpaper_procedural{"fluido"};
  AiConfig ai{[] {
    AiConfig section;
    section.llm.backend = "deepseek";
    return section;
  }()};
  CuotaSettings cuota;
  EntradaConfig entrada;
  LumethSettings lumeth;
  AgenteSettings agente;

  // The default record.
  [[nodiscard]] static PyrnConfig defaults();

  // An object holding all 30 keys (empty values included), every object sorted by key.
  [[nodiscard]] Json to_json_value() const;

  // Reads a record from an object (keys) or an array (fields in declaration order, at most 30).
  [[nodiscard]] static tl::expected<PyrnConfig, JsonError> from_json_value(const Json& value);

  // The same from the bytes of one JSON text: whitespace may surround the value, a key given
  // twice in one record object is an error (in a map the last one wins), nesting deeper than
  // 128 levels and a byte-order mark are errors.
  [[nodiscard]] static tl::expected<PyrnConfig, JsonError> from_json_text(std::string_view text);

  // Files (see paths.hpp): "config.json" of the configuration folder; `path_for` gives none
  // for the system layer and when no folder is known.
  [[nodiscard]] static std::optional<std::filesystem::path> path();
  [[nodiscard]] static std::optional<std::filesystem::path> path_for(ConfigLayer layer);

  // The effective record of all layers. Never fails: a record that cannot be read from the
  // merged settings gives the default record (load_report in load.hpp says why).
  [[nodiscard]] static PyrnConfig load();

  // The record held by one layer's file alone, keys it lacks at their missing-key values;
  // none for the system layer, a missing folder or file, or a file that cannot be read.
  [[nodiscard]] static std::optional<PyrnConfig> load_layer(ConfigLayer layer);

  // The record of <home>/.config/pyrn/config.json alone, or the default record; silent.
  [[nodiscard]] static PyrnConfig de_casa(const std::filesystem::path& home);

  // Saves what differs from the layers beneath `layer` to its file; for the user layer the
  // secret members go to "credenciales.json" (deleted when there are none). Every file is
  // written owner-only through a unique temporary, synced and renamed. Refuses, leaving
  // every file as it is, while the current settings do not load cleanly. A save of the user
  // layer, one that deletes the credentials included, first removes what killed saves left of
  // them (beside their name and beside the file a link there leads to); one of those that
  // holds content and may not be removed (a live writer holds it) fails the save with an I/O
  // error, so a save that succeeds leaves no copy of dropped secrets.
  [[nodiscard]] tl::expected<void, ConfigError> save_to(ConfigLayer layer) const;
  [[nodiscard]] tl::expected<void, ConfigError> save() const;

  // An application without an entry in `modules` counts as switched on.
  [[nodiscard]] bool module_enabled(std::string_view app) const;
  void toggle_module(std::string_view app);

  bool operator==(const PyrnConfig&) const = default;
};

}  // namespace pyrn_config
