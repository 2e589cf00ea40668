#include "brimtal_vozudaz_quorvel/update.hpp"

#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"
#include "brimtal_vozudaz_quorvel/costado.hpp"

#include <edit_menu/actions.hpp>

#include <fmt/format.h>
#include <std_streams/std_streams.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace brimtal_vozudaz_quorvel {

namespace {

using brimtal_vozudaz_core::Piso;
using brimtal_vozudaz_core::Pos;
using brimtal_vozudaz_core::Registro;

constexpr float SENTARSE = 1.0f / 9.0f;
constexpr float PARARSE = 1.0f / 6.0f;

// What survives every replacement of the match: the history, the writers of the state files
// (see `Modelo::guardados`), the player's look and view.
void conservar(Modelo& nuevo, Modelo& viejo) {
  nuevo.camara = viejo.camara;
  nuevo.traje = viejo.traje;
  nuevo.vista_iso = viejo.vista_iso;
  nuevo.origen = viejo.origen;
  nuevo.diente = viejo.diente;
  nuevo.panel = viejo.panel;
  nuevo.historial = std::move(viejo.historial);
  nuevo.ruta_historial = std::move(viejo.ruta_historial);
  nuevo.guardados = std::move(viejo.guardados);
  // What the last frame measured holds until the next one measures again.
  nuevo.alto_mundos = viejo.alto_mundos;
  nuevo.ventana = viejo.ventana;
}

struct Actualizar {
  Modelo& m;
  bool& salir;

  void operator()(const msg::Jugar& j) { jugar(j.jugada); }

  void jugar(std::uint8_t jugada) {
    m.error.reset();
    m.quieto = 0;
    if (m.motor().terminada) {
      pasear(jugada);
      return;
    }
    const Piso antes = m.motor().piso.clone();
    const std::uint32_t piso_antes = m.motor().piso_n;
    switch (m.sesion.jugar(jugada)) {
      case Registro::REGISTRADA:
        break;
      case Registro::TERMINADA:
        m.error = textos::TERMINADA;
        return;
      case Registro::SIN_REGISTRO:
        m.error = textos::SIN_REGISTRO;
        return;
      case Registro::RECHAZADA:
        m.error = textos::RECHAZADA;
        return;
    }
    const std::uint64_t semilla = m.sesion.vozudaz;
    if (jugada == JUGADA_REINICIAR) {
      m.anotar_mundos(brimtal_vozudaz_core::Cambio::reintento(semilla));
    }
    m.jugadas.push_back(jugada);
    if (m.motor().ganados > m.mejor) {
      m.mejor = m.motor().ganados;
      m.anotar_mundos(brimtal_vozudaz_core::Cambio::ganados(semilla, m.mejor));
      m.ultimo_ganado = Ganado{antes.figura, m.mejor};
      m.festejo = FESTEJO;
    }
    m.turno.reset();
    if (jugada != JUGADA_REINICIAR && m.motor().piso_n == piso_antes) {
      Piso medio = antes.clone();
      if (medio.aplicar_jugador(jugada) != brimtal_vozudaz_core::Resultado::IMPOSIBLE) {
        m.turno = turno::Turno{antes, std::move(medio), m.motor().piso.clone(), 0};
      }
    }
    m.guardar();
  }

  // After the match: an arrow walks the figure one cell for show; nothing else changes.
  void pasear(std::uint8_t jugada) {
    if (jugada >= JUGADA_ESPERAR || m.paseo) return;
    const Pos desde = m.reposo.value_or(m.motor().piso.jugador);
    const auto dir = brimtal_vozudaz_core::direccion_de(static_cast<brimtal_vozudaz_core::Jugada>(jugada));
    Pos hasta = brimtal_vozudaz_core::paso(desde, *dir);
    if (!hasta.en_tablero() || m.motor().piso.ocupada(hasta.x, hasta.y)) hasta = desde;
    m.paseo = turno::Paseo{0, desde, hasta};
  }

  void operator()(const msg::CambiarTraje&) { m.traje = (m.traje + 1) % 3; }
  void operator()(const msg::Vista&) { m.vista_iso = !m.vista_iso; }
  void operator()(const msg::Girar& g) {
    m.camara = m.camara.orbitar(g.positivo ? iso::CUARTO_DE_VUELTA : -iso::CUARTO_DE_VUELTA, 0);
  }
  void operator()(const msg::Arrastrar& a) { m.camara = m.camara.orbitar(a.dx * 0.0075, a.dy * -0.0055); }
  void operator()(const msg::Tocar& t) {
    const Pos p = m.motor().piso.jugador;
    const std::uint8_t jugada = iso::tocar(m.camara, p.x, p.y, t.x, t.y, t.ancho, t.alto);
    if (jugada != iso::NINGUNA) jugar(jugada);
  }
  void operator()(const msg::Rueda& r) { m.camara = m.camara.acercar(r.delta < 0 ? FACTOR_ZOOM : 1 / FACTOR_ZOOM); }
  void operator()(const msg::Tic&) { tic(); }

  void tic() {
    if (m.turno) {
      m.turno->t += PASO_TIC;
      if (m.turno->t >= turno::LARGO_TURNO) m.turno.reset();
    }
    m.quieto += PASO_TIC;
    m.festejo = std::max(m.festejo - PASO_TIC, 0.0f);
    bool sentarse = false;
    if (m.motor().terminada) {
      m.fundido = std::min(m.fundido + PASO_TIC, FUNDIDO_MAX);
      if (m.paseo) {
        m.paseo->t += PASO_TIC;
        m.sentado = m.paseo->sentado();
        if (m.paseo->t >= turno::LARGO_PASEO) {
          m.reposo = m.paseo->hasta;
          m.paseo.reset();
          m.sentado = 1.0f;
        }
        return;
      }
      sentarse = true;
    } else {
      m.fundido = 0;
      m.paseo.reset();
      sentarse = !m.avisos().empty();
    }
    if (sentarse && !m.turno) {
      m.sentado = std::min(m.sentado + SENTARSE, 1.0f);
    } else {
      m.sentado = std::max(m.sentado - PARARSE, 0.0f);
    }
  }

  void operator()(const msg::Foco& f) { m.foco = f.foco; }
  void operator()(const msg::Campo& c) {
    if (const auto* menu = std::get_if<evento_campo::ContextMenu>(&c.evento)) {
      m.menu_edicion = AnclaEdicion{menu->x, menu->y, m.ventana.px().first};
      return;
    }
    if (std::holds_alternative<evento_campo::Click>(c.evento)) m.foco = true;
    (void)m.campo.handle(c.evento, *m.portapapeles);
  }
  void operator()(const msg::MenuEdicion& e) {
    m.menu_edicion.reset();
    if (const auto accion = quorvel_widget_edit_menu::decode(e.accion)) (void)quorvel_widget_edit_menu::apply(m.campo.editor, *accion, *m.portapapeles);
  }
  void operator()(const msg::CerrarMenuEdicion&) { m.menu_edicion.reset(); }
  void operator()(const msg::AbrirNiveles& a) {
    if (m.menu_niveles) {
      m.menu_niveles.reset();
    } else {
      m.menu_niveles = AnclaNiveles{a.x, a.y, a.ancho, m.ventana.px().first};
    }
  }
  void operator()(const msg::ElegirNivel& e) {
    m.menu_niveles.reset();
    m.campo.set_text(std::to_string(con_nivel(m.sesion.vozudaz, e.fila)));
    generar();
  }
  void operator()(const msg::CerrarNiveles&) { m.menu_niveles.reset(); }
  void operator()(const msg::ElegirDiente& d) {
    if (m.panel && m.diente == d.diente) {
      m.panel = false;
    } else {
      m.diente = d.diente;
      m.panel = true;
    }
  }
  void operator()(const msg::ElegirVozudaz& e) {
    m.campo.set_text(std::to_string(e.vozudaz));
    generar();
  }
  void operator()(const msg::Costado&) { m.panel = !m.panel; }
  void operator()(const msg::Generar&) { generar(); }

  void generar() {
    const SemillaEscrita escrita = vozudaz_escrita(m);
    if (escrita.tipo == SemillaEscrita::Tipo::Invalida) return;
    const std::uint64_t semilla =
        escrita.tipo == SemillaEscrita::Tipo::Vacia ? vozudaz_derivada(m.sesion.vozudaz) : escrita.vozudaz;
    // The history comes from the state it replaces (`conservar`), not from the file again.
    Modelo nuevo = Modelo::sin_historial(sesion_de(m.fecha, m.identidad, semilla), m.fecha, m.identidad,
                                         Modelo::salida_de(m.fecha, semilla));
    // The writers of the old world's files go on to the new world's: their pending writes still
    // land first, and the move's frame does not wait for them.
    for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
      const EscrituraDeEstado& e = ESCRITURAS[i];
      if (e.del_mundo && m.guardados[i]) m.guardados[i]->pasar_a(e.destino(e.ruta(nuevo)));
    }
    conservar(nuevo, m);
    nuevo.anotar_mundos(brimtal_vozudaz_core::Cambio::empezar(semilla, m.fecha, nuevo.motor().piso));
    m = std::move(nuevo);
  }

  void operator()(const msg::Siguiente&) {
    m.campo.set_text(std::to_string(vozudaz_derivada(m.sesion.vozudaz)));
    generar();
  }

  // Rebuilds the match from scratch and replays every move but the last; each replayed move
  // is signed into the new log again. No file is written, so the status line still describes
  // the file as its last write left it.
  void operator()(const msg::Deshacer&) {
    if (m.jugadas.empty()) {
      m.error = textos::SIN_JUGADAS;
      return;
    }
    Modelo nuevo = Modelo::sin_historial(sesion_de(m.fecha, m.identidad, m.sesion.vozudaz), m.fecha, m.identidad, m.salida);
    m.jugadas.pop_back();
    for (std::uint8_t j : m.jugadas) (void)nuevo.sesion.jugar(j);
    nuevo.jugadas = std::move(m.jugadas);
    nuevo.mejor = nuevo.motor().ganados;
    nuevo.campo = std::move(m.campo);
    nuevo.foco = m.foco;
    nuevo.estado = std::move(m.estado);
    nuevo.fallo_guardado = std::move(m.fallo_guardado);
    conservar(nuevo, m);
    m = std::move(nuevo);
  }

  void operator()(const msg::Enderezar&) { m.camara = iso::Camara{}; }
  void operator()(const msg::DesplazarMundos& d) {
    if (!std::isfinite(d.lineas)) return;
    const std::size_t filas = std::min(m.historial.intentos.size(), FILAS_DE_HISTORIAL);
    const float contenido = alto_de_mundos(filas), alto = m.alto_mundos.px();
    // The step starts where the list shows now: a box that grew since the last step shows less
    // of an offset kept for a smaller one, and a step from the kept one would be spent on that.
    const float visto = quorvel_widget_scroll::clamp_offset(m.desplazamiento_mundos, contenido, alto);
    m.desplazamiento_mundos = quorvel_widget_scroll::clamp_offset(visto + d.lineas * PASO_MUNDOS, contenido, alto);
  }
  // The last save; the end of the run (`al_terminar`) waits for it and gives the report.
  void operator()(const msg::Salir&) {
    m.guardar();
    m.saliendo = true;
    salir = true;
  }
};

}  // namespace

Modelo update(Modelo modelo, const Msg& mensaje, bool& salir) {
  // The runtime may still deliver what was queued before it leaves its loop.
  if (modelo.saliendo) return modelo;
  modelo.recoger_guardado();
  std::visit(Actualizar{modelo, salir}, mensaje);
  return modelo;
}

namespace {

// One line for `err` in `lineas` for every file the run leaves unwritten, writer by writer of
// the state-file list: the earlier worlds' files a writer was handed over from, its current
// file's failed write, what a stuck write left behind. Returns whether the current score file
// holds the match's newest record.
bool informe_sin_escribir(const Modelo& modelo, std::string& lineas, int& status) {
  std::vector<std::pair<Escritor, std::filesystem::path>> dichos;
  const auto decir = [&](Escritor escritor, const GuardadoEnFondo::Escrito& e) {
    const std::pair visto{escritor, e.ruta};
    if (std::find(dichos.begin(), dichos.end(), visto) != dichos.end()) return;
    dichos.push_back(visto);
    lineas += sin_escribir(escritor, e.ruta, e.fallo.value_or("")) + "\n";
    status = 1;
  };
  bool actual_escrito = !modelo.fallo_guardado;
  for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
    const GuardadoEnFondo* g = modelo.guardados[i].get();
    if (!g) continue;
    const Escritor escritor = ESCRITURAS[i].escritor;
    for (const auto& atras : g->sin_escribir()) decir(escritor, atras);
    const auto fallido = g->fallido();
    const auto colgados = g->sin_terminar();
    if (fallido) decir(escritor, *fallido);
    for (const auto& colgado : colgados) decir(escritor, colgado);
    if (escritor == Escritor::Score && (fallido || !colgados.empty())) actual_escrito = false;
  }
  // A record that could not even be encoded reached no writer.
  if (modelo.fallo_guardado && std::none_of(dichos.begin(), dichos.end(), [&](const auto& d) {
        return d.first == Escritor::Score && d.second == modelo.salida;
      })) {
    lineas += sin_escribir(Escritor::Score, modelo.salida, *modelo.fallo_guardado) + "\n";
    status = 1;
  }
  return actual_escrito;
}

std::string texto_del_error(int numero) { return std::error_code(numero, std::generic_category()).message(); }

// Writes `texto` on `f` without waiting past `hasta`: a standard stream may be a pipe that
// nobody reads, full, or a stopped terminal, on which a plain write waits for ever. Past
// `hasta` what it takes at once is still written. The text goes straight to the stream's
// descriptor, around its buffer, which holds nothing here: what the program prints on its
// standard streams is flushed at once. The program's standard error goes through its one line
// writer, so that a line it dropped before is counted there. Returns why not all of it went;
// none when it did.
std::optional<std::string> decir_a_tiempo(std::FILE* f, std::string_view texto,
                                          std::chrono::steady_clock::time_point hasta) {
  if (texto.empty()) return std::nullopt;
  const int fd = ::fileno(f);
  if (fd < 0) {
    // A stream of the program's own memory, which never waits.
    if (std::fwrite(texto.data(), 1, texto.size(), f) != texto.size() || std::fflush(f) != 0) {
      return texto_del_error(errno);
    }
    return std::nullopt;
  }
  if (fd == STDERR_FILENO && texto.ends_with('\n')) {
    texto.remove_suffix(1);
    if (std_streams::standard_error().line(texto, hasta) == std_streams::LineWriter::Said::Written) return std::nullopt;
    return std::string(SIN_TERMINAR);
  }
  const auto escrito = std_streams::write_within(fd, texto, hasta);
  if (escrito) return std::nullopt;
  if (escrito.error().kind == std_streams::Unwritten::Kind::NotTaken) return std::string(SIN_TERMINAR);
  return texto_del_error(escrito.error().error);
}

}  // namespace

int al_terminar(Modelo& modelo, std::FILE* out, std::FILE* err) {
  modelo.terminar_guardado();
  const auto hasta = std::chrono::steady_clock::now() + PLAZO_DEL_INFORME;
  int status = 0;
  // Why the report could not be said; once it could not, its later lines are not tried.
  std::optional<std::string> callado;
  const auto informar = [&](const std::string& texto) {
    if (!callado) callado = decir_a_tiempo(out, texto, hasta);
  };
  if (modelo.saliendo) {
    const auto& motor = modelo.motor();
    const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000 + motor.puntaje;
    informar(fmt::format("pisos ganados {}   puntaje {}\n", motor.ganados, puntaje));
  }
  std::string lineas;
  const bool escrito = informe_sin_escribir(modelo, lineas, status);
  (void)decir_a_tiempo(err, lineas, hasta);
  if (modelo.saliendo && escrito && modelo.estado) {
    informar(fmt::format("score firmado en {}\nverificalo con: brimtal-vozudaz-verify {}\n", *modelo.estado,
                         modelo.salida.string()));
  }
  if (callado) {
    status = 1;
    (void)decir_a_tiempo(err, fmt::format("brimtal: no pude escribir el informe en la salida estandar: {}\n", *callado),
                         hasta);
  }
  // Nothing after the end may change the match or its files.
  modelo.saliendo = true;
  return status;
}

}  // namespace brimtal_vozudaz_quorvel
