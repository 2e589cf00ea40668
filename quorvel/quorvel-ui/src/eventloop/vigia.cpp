/*
 * Warns when `update`, a view or init holds the UI thread for too long. The durations arrive
 * already measured; the record keeps a count and a worst time per label, and gives a line only for
 * the first slow call or a new worst, so a steadily slow site does not flood the output. The
 * record and the first-view flag belong to each thread and need no lock, while the two thresholds
 * are read from the environment once per process.
 */
#include "quorvel_ui/eventloop/detail/vigia.hpp"
#include "eventloop/vigia_record.hpp"

#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/environment.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvel_ui::vigia {
namespace {

thread_local Vigia t_vigia;
thread_local bool t_first_view = true;

// A frame of 20 ms gives a ceiling of 50 fps; the lower bound of 1e-9 keeps a zero duration from
// dividing by zero.
double fps_ceiling(double ms) { return 1000.0 / std::max(ms, 1e-9); }

}  // namespace

double threshold_from(std::optional<std::string_view> raw, double fallback) {
  if (!raw || raw->empty()) return fallback;
  const char* first = raw->data();
  const char* last = raw->data() + raw->size();
  // A leading "+" is part of the number's syntax, but only one sign is.
  if (*first == '+') {
    // std::from_chars does not take a leading plus, so it is skipped by hand. Without the sign
    // test below, "+-5" would be read as -5.
    ++first;
    if (first == last || *first == '-' || *first == '+') return fallback;
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(first, last, value);
  // Trailing text is refused: "16ms" parses as 16 but stops before "ms", so the fallback is
  // returned. "inf" does parse, and no finite time reaches it.
  if (ec != std::errc {} || end != last) return fallback;
  if (std::isnan(value)) return fallback;
  return value;
}

double umbral_ms() {
  static const double value = threshold_from(quorvel_hal::read_variable("QUORVEL_UI_SLOW_MS"), DEFAULT_THRESHOLD_MS);
  return value;
}

double umbral_view_ms() {
  static const double value =
      threshold_from(quorvel_hal::read_variable("QUORVEL_UI_SLOW_VIEW_MS"), DEFAULT_VIEW_THRESHOLD_MS);
  return value;
}

// With a threshold of 16, times of 20, 18 and 25 return the record, null and the record, while
// `veces` goes 1, 2, 3. The pointer leads into the map, whose entries stay in place when others
// are added.
Peor* Vigia::count(const std::string& label, double ms, double umbral) {
  // A threshold of zero or less turns the warnings off, and the negated test does the same for
  // NaN. A time equal to the threshold counts as slow.
  if (!(umbral > 0.0) || ms < umbral) return nullptr;
  Peor& peor = peores_[label];
  ++peor.veces;
  if (peor.veces == 1 || peor.ms < ms) {
    peor.ms = ms;
    return &peor;
  }
  return nullptr;
}

std::optional<std::string> Vigia::registrar(const std::string& label, double ms, double umbral) {
  Peor* peor = count(label, ms, umbral);
  if (peor == nullptr) return std::nullopt;
  if (peor->veces == 1) {
    return fmt::format(
        "quorvel: update bloqueó el hilo de UI {:.0f} ms ({}) — el trabajo pesado va a un worker (ver "
        "COMPUTO-FUERA-DEL-HILO-UI.md)",
        ms, label);
  }
  return fmt::format("quorvel: update bloqueó el hilo de UI {:.0f} ms ({}) — peor de {} veces en este sitio", ms,
                     label, peor->veces);
}

std::optional<std::string> Vigia::registrar_vista(const std::string& label, double ms, double umbral) {
  Peor* peor = count(label, ms, umbral);
  if (peor == nullptr) return std::nullopt;
  if (peor->veces == 1) {
    return fmt::format(
        "quorvel: {} tardó {:.1f} ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un techo de "
        "{:.0f} fps; el trabajo pesado se precomputa en `update` o va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
        label, ms, fps_ceiling(ms));
  }
  return fmt::format("quorvel: {} tardó {:.1f} ms (techo {:.0f} fps) — peor de {} cuadros", label, ms, fps_ceiling(ms),
                     peor->veces);
}

std::string nombre_corto(std::string_view path) {
  constexpr std::string_view marca = "quorvel-ui/";
  std::size_t at = path.rfind(marca);
  if (at == std::string_view::npos) return std::string(path);
  return std::string(path.substr(at + marca.size()));
}

std::string label_of(const std::source_location& site) {
  return fmt::format("{}:{}", nombre_corto(site.file_name()), site.line());
}

void avisar(const std::string& label, double ms, double umbral) {
  if (auto line = t_vigia.registrar(label, ms, umbral)) quorvel_hal::aviso::write_line(*line);
}

void avisar_vista(const std::string& label, double ms, double umbral) {
  if (auto line = t_vigia.registrar_vista(label, ms, umbral)) quorvel_hal::aviso::write_line(*line);
}

void avisar_vista_primera(const std::string& label, double ms) {
  quorvel_hal::aviso::escribir(
      "quorvel: el primer {} tardó {:.1f} ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre el "
      "régimen. Si se repite, se avisa de nuevo",
      label, ms);
}

// The thread's first view is not compared with `umbral` here and does not enter the record, so the
// next slow one is still counted as the first.
void report_view(double ms, double umbral) {
  bool first_view = std::exchange(t_first_view, false);
  if (first_view) {
    avisar_vista_primera("view()", ms);
  } else {
    avisar_vista("view()", ms, umbral);
  }
}

// Uses the `update` threshold, but leaves no trace in the record.
void report_init(double ms) {
  double umbral = umbral_ms();
  if (umbral > 0.0 && ms >= umbral) {
    quorvel_hal::aviso::escribir(
        "quorvel: init tardó {:.0f} ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, "
        "así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
        ms);
  }
}

}  // namespace quorvel_ui::vigia
