/*
 * Builds the game's model and ties it to the background writers of its score and history files.
 * guardar and anotar_mundos encode the data and hand it to a writer through pedir; the outcomes
 * come back through recoger_guardado while playing, or through esperar_guardado and
 * terminar_guardado, which wait. tomar_score and tomar_historial then turn each outcome into the
 * status text and the recorded failure. The order in which outcomes are taken matters, because the
 * files share one status line.
 */
#include "brimtal_vozudaz_quorvel/modelo.hpp"

#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"

#include <brimtal_vozudaz_cli/identidad.hpp>
#include <brimtal_vozudaz_core/splitmix.hpp>
#include <format/codec.hpp>
#include <quorvel_clipboard/system_clipboard.hpp>
#include <std_streams/std_streams.hpp>

#include <fmt/format.h>
#include <sodium.h>


namespace brimtal_vozudaz_quorvel {

namespace {

constexpr std::uint64_t CLAVE_DERIVADA = 0x7EBFEB93A0095A91ULL;

}  // namespace

std::uint64_t vozudaz_del_dia(std::uint32_t fecha) { return brimtal_vozudaz_core::vozudaz_del_dia(fecha); }

// The same input gives the same result, and two different inputs start the generator from
// different states, as the exclusive or with a constant is reversible.
std::uint64_t vozudaz_derivada(std::uint64_t s) {
  brimtal_vozudaz_core::SplitMix64 rng(s ^ CLAVE_DERIVADA);
  return rng.siguiente();
}

SemillaEscrita vozudaz_escrita(const Modelo& modelo) { return leer_vozudaz(modelo.campo.text()); }

Sesion sesion_de(std::uint32_t fecha, const Seed& identidad, std::uint64_t vozudaz, brimtal_vozudaz_core::Espera espera) {
  fork_proof::Semilla semilla{};
  std::copy(identidad.bytes().begin(), identidad.bytes().end(), semilla.begin());
  Sesion sesion = Sesion::con_vozudaz(fecha, semilla, vozudaz, espera);
  // The local copy of the identity's seed is wiped once the session is made. sodium_memzero is
  // used because a plain fill of a buffer about to die may be optimised away.
  sodium_memzero(semilla.data(), semilla.size());
  return sesion;
}

// Starts from sin_historial and then opens the history file. What went wrong on opening ends in
// `estado`, so the game starts in either case.
Modelo Modelo::con_sesion(Sesion sesion, std::uint32_t fecha, const Seed& identidad, std::filesystem::path salida) {
  Modelo m = sin_historial(std::move(sesion), fecha, identidad, std::move(salida));
  m.ruta_historial = Historial::ruta();
  auto abierto = Historial::abrir(m.ruta_historial);
  m.historial = std::move(abierto.historial);
  // The player learns at once why the list is empty, and where the old file went.
  if (abierto.apartado) {
    (void)std_streams::standard_error().line(linea_historial_apartado(m.ruta_historial, *abierto.apartado));
    m.estado = estado_historial_apartado(*abierto.apartado);
  } else if (abierto.sin_apartar) {
    const std::string porque = abierto.sin_apartar->message();
    (void)std_streams::standard_error().line(fmt::format(
        "brimtal: el historial {} no se pudo leer ni guardar aparte ({}); no se reemplaza", m.ruta_historial.string(), porque));
    m.estado = fmt::format("no pude guardar aparte el historial ilegible: {}", porque);
  }
  return m;
}

// Leaves the history empty and its path blank without opening the file; con_sesion fills both in.
// The session is read for the author and the text field before it is moved into the model.
Modelo Modelo::sin_historial(Sesion sesion, std::uint32_t fecha, const Seed& identidad, std::filesystem::path salida) {
  const auto partida = sesion.partida();
  // Sixteen hex digits, that is the first 8 bytes of the author.
  std::string autor = brimtal_vozudaz_cli::hex(partida.autor).substr(0, 16);
  TextInputState campo;
  campo.set_text(std::to_string(sesion.vozudaz));
  return Modelo{
      .campo = std::move(campo),
      .sesion = std::move(sesion),
      .salida = std::move(salida),
      .autor = std::move(autor),
      .historial = Historial{},
      .ruta_historial = {},
      .jugadas = {},
      .ultimo_ganado = std::nullopt,
      .estado = std::nullopt,
      .turno = std::nullopt,
      .menu_niveles = std::nullopt,
      .identidad = identidad,
      .traje = 0,
      .camara = iso::Camara{},
      .error = std::nullopt,
      .paseo = std::nullopt,
      .menu_edicion = std::nullopt,
      .fecha = fecha,
      .mejor = 0,
      .quieto = 0,
      .festejo = 0,
      .fundido = 0,
      .sentado = 0,
      .vista_iso = true,
      .origen = 1,
      .reposo = std::nullopt,
      .foco = false,
      .portapapeles = std::make_unique<quorvel_clipboard::SystemClipboard>(),
      .panel = true,
      .diente = Diente::LaJugada,
      .fallo_guardado = std::nullopt,
      .guardados = {},
      .desplazamiento_mundos = 0,
      .alto_mundos = {},
      .ventana = {},
      .saliendo = false,
      .avisos_vistos = std::nullopt,
  };
}

std::filesystem::path Modelo::salida_de(std::uint32_t fecha, std::uint64_t vozudaz) {
  return nombre_de_vozudaz(fecha, vozudaz);
}

Modelo Modelo::nuevo(std::uint32_t fecha, const Seed& identidad, std::filesystem::path salida,
                     brimtal_vozudaz_core::Espera espera) {
  return con_sesion(sesion_de(fecha, identidad, vozudaz_del_dia(fecha), espera), fecha, identidad, std::move(salida));
}

// Compares with the day stored in the game itself rather than with `fecha`, so the answer depends
// on the session alone.
bool Modelo::es_del_dia() const {
  const auto partida = sesion.partida();
  return partida.vozudaz == vozudaz_del_dia(partida.dia);
}

bool Modelo::perdido() const { return motor().terminada || !avisos().empty(); }

// Works the notices out again only when the floor differs from the copy kept at the last
// calculation, so repeated calls on an unchanged floor cost one comparison. The reference returned
// lasts until a call that finds a changed floor replaces the stored value.
const std::vector<brimtal_vozudaz_core::Aviso>& Modelo::avisos() const {
  const brimtal_vozudaz_core::Piso& piso = motor().piso;
  if (!avisos_vistos || !(avisos_vistos->piso == piso)) avisos_vistos = AvisosDelPiso{piso.clone(), motor().avisos()};
  return avisos_vistos->avisos;
}

std::string Modelo::vozudaz() const { return std::to_string(sesion.vozudaz); }

const std::filesystem::path& ruta_del_score(const Modelo& m) { return m.salida; }

const std::filesystem::path& ruta_del_historial(const Modelo& m) { return m.ruta_historial; }

namespace {

void historial_no_anotado(Modelo& m, const std::filesystem::path& ruta, const std::string& porque, Decir decir) {
  m.estado = fmt::format("no pude anotar el historial: {}", porque);
  if (decir == Decir::No) return;
  (void)std_streams::standard_error().line(sin_escribir(Escritor::Historial, ruta, porque));
}

}  // namespace

void tomar_score(Modelo& m, const GuardadoEnFondo::Hecho& hecho, Decir) {
  // Taken on failure too, so the model names the file the writer really used.
  m.salida = hecho.ruta;
  if (hecho.fallo) {
    // Replaced atomically: a failed write left the previous file as it was.
    m.estado = fmt::format("no pude escribir {}: {}", hecho.ruta.string(), *hecho.fallo);
    m.fallo_guardado = hecho.fallo;
    return;
  }
  m.estado = fmt::format("{} · {} jugadas · {} bytes", hecho.ruta.string(), hecho.entradas, hecho.bytes);
  // A recorded failure stays until a later write of the score succeeds.
  m.fallo_guardado.reset();
}

// A failure is handled last and so replaces the notice on the status line. `decir` governs only
// the line on standard error; the status changes either way.
void tomar_historial(Modelo& m, const GuardadoEnFondo::Hecho& hecho, Decir decir) {
  if (hecho.aviso) m.estado = *hecho.aviso;
  if (hecho.fallo) historial_no_anotado(m, hecho.ruta, *hecho.fallo, decir);
}

namespace {

// Asks `escritor`'s writer for `bytes`, making the writer at its first write.
void pedir(Modelo& m, Escritor escritor, std::vector<std::uint8_t> bytes, std::size_t entradas) {
  const std::size_t i = indice_de(escritor);
  const EscrituraDeEstado& e = ESCRITURAS[i];
  // The path is read from the model only here, at the first write; afterwards the writer holds its
  // own destination. Until then the slot is null, which is why the loops below test it.
  if (!m.guardados[i]) m.guardados[i] = std::make_unique<GuardadoEnFondo>(e.destino(e.ruta(m)), e.contenido);
  (void)m.guardados[i]->pedir(std::move(bytes), entradas);
}

// What a finished write of the file of `ESCRITURAS[i]` tells the model.
void tomar(Modelo& m, std::size_t i, const std::optional<GuardadoEnFondo::Hecho>& hecho, Decir decir) {
  if (hecho) ESCRITURAS[i].tomar(m, *hecho, decir);
}

}  // namespace

// Returns once the write is queued; whether it worked is known later, when the outcome is taken. A
// score that cannot be encoded is recorded as a failure here and no write is asked for.
void Modelo::guardar() {
  const auto partida = sesion.partida();
  auto bytes = format::encode(partida);
  if (!bytes) {
    // Writes asked earlier land first, so their outcome cannot hide this failure.
    esperar_guardado();
    estado = fmt::format("no pude serializar el score: {}", format::to_string(bytes.error()));
    fallo_guardado = std::string(format::to_string(bytes.error()));
    return;
  }
  pedir(*this, Escritor::Score, std::move(*bytes), partida.entradas.size());
}

void Modelo::recoger_guardado() {
  // Against the list's order while playing: a failure of the history shows on the status line
  // after the score's status, rather than under it.
  for (std::size_t i = ESCRITURAS.size(); i-- > 0;) {
    if (guardados[i]) tomar(*this, i, guardados[i]->recoger(), Decir::Si);
  }
}

// Waits without limit for each writer in turn, in the list's order, so the last file's outcome has
// the final word on the status line.
void Modelo::esperar_guardado() {
  for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
    if (guardados[i]) tomar(*this, i, guardados[i]->esperar(), Decir::Si);
  }
}

void Modelo::terminar_guardado() {
  // One time point is shared by the writers, so a slow first file eats into the wait for the next
  // instead of adding a full wait of its own.
  const auto hasta = std::chrono::steady_clock::now() + PLAZO_DE_GUARDADO;
  // Every writer is hurried and given its retry before the first wait, so they work side by side.
  // apurar goes first so that the retry already runs under the shorter deadline.
  for (auto& g : guardados) {
    if (!g) continue;
    g->apurar(ESPERA_AL_TERMINAR);
    g->reintentar();
  }
  for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
    // At the deadline this can return without an outcome, and the model is then left as it was for
    // that file.
    if (guardados[i]) tomar(*this, i, guardados[i]->esperar(hasta), Decir::No);
  }
}

void Modelo::anotar_mundos(const brimtal_vozudaz_core::Cambio& cambio) {
  // The list in memory changes first, so the player sees the entry even if encoding or writing it
  // fails.
  historial.aplicar(cambio);
  auto bytes = brimtal_vozudaz_core::Cambio::codificar(std::span(&cambio, 1));
  if (!bytes) {
    historial_no_anotado(*this, ruta_historial, bytes.error().message(), Decir::Si);
    return;
  }
  pedir(*this, Escritor::Historial, std::move(*bytes), 1);
}

}  // namespace brimtal_vozudaz_quorvel
