// Writes the seed corpora of the settings fuzzers from the library's own writers: layer files
// as a save writes them (user file, credentials, context), whole records, and clock states
// through a recording's transitions. Run by hand when a writer changes:
// pyrn-config-fuzz-seeds shared/pyrn-config/fuzz/corpus
#include "pyrn_config/config.hpp"
#include "pyrn_config/json_tree.hpp"
#include "pyrn_config/reloj.hpp"

#include <format_fuzz/seeds.hpp>

#include <string>

int main(int argc, char** argv) {
  using namespace pyrn_config;
  const format_fuzz::Seeds s(argc, argv);
  PyrnConfig cambiado = PyrnConfig::defaults();
  cambiado.lang = "en";
  cambiado.theme_drift = false;
  cambiado.accent_gradient_speed = 5000;
  cambiado.palette["accent"] = "#6E8CDC";
  cambiado.modules["tolsen"] = false;
  cambiado.accents = {"#B9C9E8"};
  cambiado.entrada.rueda_raton = "natural";
  cambiado.ai.llm.api_key = "sk-clave";
  cambiado.ai.llm.model = "modelo";

  // What a save writes for the user layer: the sparse value without its secrets, and the
  // secrets alone.
  const Json base = PyrnConfig::defaults().to_json_value();
  Json sparse = diff_sparse(base, cambiado.to_json_value());
  const Json secretos = extraer_secretos(sparse);
  s.put("pyrn-config-layer", "config", sparse.dump(2));
  s.put("pyrn-config-layer", "credenciales", secretos.dump(2));
  s.put("pyrn-config-layer", "vacio", std::string_view("{}"));
  s.put("pyrn-config-layer", "array", Json::array({"mirvel", false}).dump());
  s.put("pyrn-config-strict", "por-defecto", base.dump(2));
  s.put("pyrn-config-strict", "cambiado", cambiado.to_json_value().dump(2));
  s.put("pyrn-config-strict", "disperso", sparse.dump(2));

  namespace reloj = pyrn_config::reloj;
  PyrnConfig grabacion = PyrnConfig::defaults();
  grabacion.recording_fake_time = "2026-01-14 10:30";
  reloj::RelojDeGrabacion estado;
  if (auto t = reloj::a_texto(estado)) s.put("pyrn-config-reloj", "por-defecto", *t);
  estado = reloj::arranque(estado, grabacion, 1000.5);
  if (auto t = reloj::a_texto(estado)) s.put("pyrn-config-reloj", "grabando", *t);
  estado = reloj::clavar(estado, 1010.25, "toma-1.mkv");
  estado = reloj::arranque(estado, grabacion, 2000);
  estado = reloj::clavar(estado, 2100, "");
  if (auto t = reloj::a_texto(estado)) s.put("pyrn-config-reloj", "dos-estacas", *t);

  // Requested clock times as the settings hold them: each form, a leap day and a leap second,
  // and the local times a change to summer time skips and the change back repeats.
  s.put("pyrn-config-hora-falsa", "minutos", grabacion.recording_fake_time);
  s.put("pyrn-config-hora-falsa", "dia", std::string_view("2024-02-29"));
  s.put("pyrn-config-hora-falsa", "segundo-intercalar", std::string_view(" 2016-12-31 23:59:60\n"));
  s.put("pyrn-config-hora-falsa", "saltada", std::string_view("2026-03-29 02:30"));
  s.put("pyrn-config-hora-falsa", "repetida", std::string_view("2026-10-25 02:30:15"));

  // Accent words: the defaults, each layer's name and colour, the short form.
  s.put("pyrn-config-acento", "por-defecto", default_accent());
  s.put("pyrn-config-acento", "gradient", std::string_view("gradient"));
  for (const AccentLayer& layer : ACCENT_LAYERS) {
    s.put("pyrn-config-acento", layer.name, layer.name);
    s.put("pyrn-config-acento", std::string(layer.name) + "-hex", layer.colour);
  }
  s.put("pyrn-config-acento", "corto", std::string_view(" ##abc\t"));
  return 0;
}
