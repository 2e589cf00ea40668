// The pure state transitions of a recording.
#include <algorithm>

#include "pyrn_config/config.hpp"
#include "pyrn_config/reloj.hpp"
#include "unicode/white_space.hpp"

namespace pyrn_config::reloj {
namespace {

// Same scale and cap as velocidad_del_escritorio, applied to the recording's own speed.
double por_ciento_tope(std::uint32_t velocidad) {
  return static_cast<double>(std::min<std::uint32_t>(velocidad, 1000)) / 100.0;
}

bool contiene(const std::vector<std::uint32_t>& numeros, std::uint32_t n) {
  return std::find(numeros.begin(), numeros.end(), n) != numeros.end();
}

}  // namespace

RelojDeGrabacion arranque(const RelojDeGrabacion& estado, const PyrnConfig& config, double ahora) {
  const std::string pedida(unicode::trim(config.recording_fake_time));
  const double velocidad = por_ciento_tope(config.recording_gradient_speed);
  const std::uint32_t arco = config.recording_gradient_span;
  // Empty for blank text, for a form that does not parse and for a local time skipped by a clock
  // change; the real time is used then.
  const std::optional<double> leida = leer_hora_falsa(pedida);

  RelojDeGrabacion nuevo = estado;
  nuevo.grabando = true;
  nuevo.real_inicio = ahora;
  nuevo.velocidad = velocidad;
  nuevo.arco = arco;
  nuevo.hora_pedida = pedida;
  // The choice is used up by this start. The tests below read it from the untouched estado.
  nuevo.desde = std::nullopt;

  // Resuming from a chosen stake: its clock and gradient, no new stake.
  if (estado.desde) {
    // A chosen number whose stake is gone falls through to the ordinary start.
    if (const Estaca* origen = estado.estaca(*estado.desde)) {
      // Without a readable requested time the stake gives only its gradient, and the clock starts
      // at the real time.
      nuevo.hora_inicio = leida ? origen->hora : ahora;
      nuevo.gradiente_inicio = origen->gradiente;
      nuevo.toma_desde = origen->n;
      return nuevo;
    }
  }

  // The same request as last time goes on from where that recording ended: asked for 10:00:00 and
  // stopped after 30 seconds, the next start shows 10:00:30. A changed text starts at the newly
  // read time.
  const bool continuando = pedida == estado.hora_pedida && estado.hora_fin > 0.0;
  nuevo.hora_inicio = leida ? (continuando ? estado.hora_fin : *leida) : ahora;
  // An end of 0.0 stands for no earlier recording, so the gradient starts at the phase the desktop
  // shows at this moment.
  nuevo.gradiente_inicio =
      estado.gradiente_fin != 0.0 ? estado.gradiente_fin : ahora * velocidad_del_escritorio(config);

  const bool hay_estacas = !estado.estacas.empty();
  // Without a requested time a stake is added only when there is none yet. With one, it is added
  // unless this start continues the last recording and stakes exist. When none is added,
  // toma_desde keeps its earlier value.
  const bool estaca_nueva = pedida.empty() ? !hay_estacas : !(continuando && hay_estacas);
  if (estaca_nueva) {
    const std::uint32_t n = estado.proxima();
    nuevo.estacas.push_back(Estaca{.n = n,
                                   .hora = nuevo.hora_inicio,
                                   .gradiente = nuevo.gradiente_inicio,
                                   .desde = std::nullopt,
                                   .creada = ahora,
                                   .archivo = {}});
    nuevo.toma_desde = n;
  }
  return nuevo;
}

// Closing a state that is not recording keeps the earlier ends. With hora_inicio 500,
// gradiente_inicio 3, velocidad 2.5 and 10 seconds elapsed, the ends are 510 and 28.
RelojDeGrabacion cierre(const RelojDeGrabacion& estado, double ahora) {
  RelojDeGrabacion nuevo = estado;
  if (estado.grabando) {
    const double transcurrido = ahora - estado.real_inicio;
    nuevo.hora_fin = estado.hora_inicio + transcurrido;
    nuevo.gradiente_fin = estado.velocidad * transcurrido + estado.gradiente_inicio;
  }
  nuevo.grabando = false;
  return nuevo;
}

// Ends the recording and adds a stake at the point reached. Its parent is the stake the take came
// from, so toma_desde has to be read before it is moved to the new number.
RelojDeGrabacion clavar(const RelojDeGrabacion& estado, double ahora, std::string archivo) {
  RelojDeGrabacion nuevo = cierre(estado, ahora);
  const std::uint32_t n = nuevo.proxima();
  nuevo.estacas.push_back(Estaca{.n = n,
                                 .hora = nuevo.hora_fin,
                                 .gradiente = nuevo.gradiente_fin,
                                 .desde = nuevo.toma_desde,
                                 .creada = ahora,
                                 .archivo = std::move(archivo)});
  nuevo.toma_desde = n;
  nuevo.desde = std::nullopt;
  return nuevo;
}

// Returns the new state with the file names of the removed stakes; nothing is deleted from disk
// here.
std::pair<RelojDeGrabacion, std::vector<std::string>> quitar_estacas(
    const RelojDeGrabacion& estado, const std::vector<std::uint32_t>& numeros) {
  std::vector<std::string> archivos;
  for (const Estaca& e : estado.estacas) {
    if (contiene(numeros, e.n) && !e.archivo.empty()) archivos.push_back(e.archivo);
  }

  RelojDeGrabacion nuevo = estado;
  std::erase_if(nuevo.estacas, [&](const Estaca& e) { return contiene(numeros, e.n); });
  // Removing the last stake also drops the saved ends and request by returning a default state.
  if (nuevo.estacas.empty()) return {RelojDeGrabacion{}, std::move(archivos)};

  std::optional<std::uint32_t> candidata;
  // The stake in use is the explicitly chosen one if it still exists, otherwise the one the last
  // take came from. If it is not being removed, the state keeps both references as they were.
  if (estado.desde && estado.estaca(*estado.desde) != nullptr) {
    candidata = estado.desde;
  } else if (estado.toma_desde) {
    candidata = estado.toma_desde;
  }
  if (!candidata || !contiene(numeros, *candidata)) return {std::move(nuevo), std::move(archivos)};

  // Walk back along the removed stakes' chain to the nearest survivor; the step bound guards
  // against chains that loop.
  std::optional<std::uint32_t> actual = candidata;
  std::optional<std::uint32_t> superviviente;
  // Looks stakes up in estado, because nuevo has already lost the removed ones. With 3 from 2 and
  // 2 from 1, removing 2 and 3 while 3 is in use leads through 2 to 1.
  for (std::size_t paso = 0; paso < estado.estacas.size() && actual; ++paso) {
    const Estaca* e = estado.estaca(*actual);
    if (e == nullptr) {
      actual.reset();
      break;
    }
    actual = e->desde;
    if (actual && !contiene(numeros, *actual)) {
      // A parent not in this removal may still be missing from the list, and then there is no
      // survivor.
      superviviente = estado.estaca(*actual) != nullptr ? actual : std::nullopt;
      break;
    }
  }
  // Without a survivor both references are cleared, so neither names a removed stake.
  nuevo.desde = superviviente;
  nuevo.toma_desde = superviviente;
  return {std::move(nuevo), std::move(archivos)};
}

}  // namespace pyrn_config::reloj
