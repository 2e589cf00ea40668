// Helpers shared by the settings tests.
#pragma once

#include "pyrn_config/config.hpp"

#include <ostream>
#include <string>

namespace pyrn_config {

// Lets gtest show a record as its JSON form.
inline void PrintTo(const PyrnConfig& c, std::ostream* os) { *os << c.to_json_value().dump(); }

}  // namespace pyrn_config

namespace pyrn_config::testing {

// What a reader gives for a JSON object without any key.
inline PyrnConfig missing_key_values() {
  PyrnConfig c;
  c.wallpaper_kind.clear();
  c.wallpaper_procedural.clear();
  c.ai.llm.backend.clear();
  return c;
}

// A record in which every field differs from both default sets.
inline PyrnConfig unusual_record() {
  PyrnConfig c;
  c.theme_variant = "noche";
  c.theme_drift = false;
  c.theme_drift_hours = 4294967295u;
  c.accent_gradient_span = 7;
  c.accent_gradient_intensity = 8;
  c.accent_gradient_speed = 5000;
  c.recording_fake_time = "12:00";
  c.recording_gradient_span = 9;
  c.recording_gradient_speed = 10;
  c.accent = "#112233";
  c.palette = {{"accent", "#000000"}, {"bg", "#FFFFFF"}};
  c.icon_palette = {{"i", "#ABCDEF"}};
  c.accents = {"#010203"};
  c.lang = "de-DE";
  c.timefmt_24h = false;
  c.confirmar_destructivas = false;
  // A sparse save cannot drop map entries that the defaults hold, so all six stay.
  c.modules = default_modules();
  c.modules["tolsen"] = false;
  c.modules["nuevo"] = true;
  c.dientes_outside = true;
  c.sidebar_docked = false;
  c.prask_opacidad = 255;
  c.wallpaper_provider = "p";
  c.wallpaper_interval_hours = 0;
  c.wallpaper_kind = "local";
  c.wallpaper_anim_path = "/a/b.gif";
  c.wallpaper_procedural = "\xC3\xB1u";
  c.ai.llm = {.backend = "b", .model = "m", .api_key = "k", .endpoint = "e", .alcance = "a"};
  c.ai.principal_nombre = " Jefa ";
  c.ai.ias = {{.nombre = "IA", .llm = {.backend = "x", .model = "", .api_key = "ik", .endpoint = "",
                                        .alcance = ""}}};
  c.ai.por_rol = {{"r", "IA"}};
  c.ai.por_app = {{"", "Jefa"}};
  c.ai.semantic = {.enabled = true, .socket = "/s", .dim = 18446744073709551615ull};
  c.ai.voz = {.stt = "s", .tts = "t", .llamado = "oye", .wake = true, .manos_libres = true};
  c.cuota = {.certificador_bin = "/bin/c", .historias = 3};
  c.entrada = {.rueda_raton = "natural", .rueda_touchpad = " natural "};
  c.lumeth = {.reactiva = false, .titila_idle = false};
  c.agente.perfil = "p";
  c.agente.turno = true;
  c.agente.root = false;
  c.agente.vencimiento = "v";
  c.agente.concedido_en = 42;
  c.agente.revocado = true;
  c.agente.autoridades = {"a", "a"};
  c.agente.escritorios = {2, 5};
  c.agente.documentos = {"d"};
  return c;
}

// The 30 keys in declaration order (the order of the positional array form).
inline const char* const DECLARATION_ORDER[30] = {
    "theme_variant", "theme_drift", "theme_drift_hours", "accent_gradient_span",
    "accent_gradient_intensity", "accent_gradient_speed", "recording_fake_time",
    "recording_gradient_span", "recording_gradient_speed", "accent", "palette", "icon_palette",
    "accents", "lang", "timefmt_24h", "confirmar_destructivas", "modules", "dientes_outside",
    "sidebar_docked", "prask_opacidad", "wallpaper_provider", "wallpaper_interval_hours",
    "wallpaper_kind", "wallpaper_anim_path", "wallpaper_procedural", "ai", "cuota", "entrada",
    "lumeth", "agente"};

}  // namespace pyrn_config::testing
