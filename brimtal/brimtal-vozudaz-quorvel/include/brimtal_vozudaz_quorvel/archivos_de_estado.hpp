// The files the game keeps its state in, described once: for each, the names it has in its
// folder (one name, or a family of them), the writer that writes it and where that writer puts
// its temporaries; and, for those the run writes while it plays, everything saving needs to
// know about them (`ESCRITURAS`): what a request carries, whether the file is the world's, how a
// content reaches the file, where the model keeps its path, what a finished write tells the
// model and the line that names it unwritten. The check at start, the sweep at start of what
// killed writes left behind, making each writer, taking in the writes' outcomes, the hand-over
// to another world, the end of the run and the report of what could not be written all loop
// over these lists and name no file of their own.
//
// So another state file is one more `Escritor` and one more entry in these lists, with the
// functions its entry points at; outside them it needs only the model's field that holds its
// path and what makes its content and asks for its writes (`Modelo::guardar` asks for the
// score's, `Modelo::anotar_mundos` for the history's). What stays the score file's own is the
// quit report's word on the signed record: whether it is written, and the line for a record that
// could not even be encoded.
#pragma once

#include "brimtal_vozudaz_quorvel/guardado.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_quorvel {

// Who writes a state file.
enum class Escritor : std::uint8_t {
  Score,      // a match's score writer (`destino_de_score`), after every applied move
  Historial,  // the history writer (`destino_de_historial`), after every change of the history
  Identidad,  // the player's identity resolution, once at start when the file is missing
};

// Where a writer's temporary (`atomic_file::temporary_for`) lies.
enum class Temporal : std::uint8_t {
  JuntoAlNombre,  // beside the name: the file is created new, never through a link
  JuntoAlFin,     // beside the file a name that is a symbolic link leads to: that file is replaced
};

struct Modelo;

// Whether a failure taken in from a finished write is said on standard error as well as on the
// status line: while playing it is; at the end of the run the report that follows names it.
enum class Decir : std::uint8_t { Si, No };

// A state file the run writes while it plays, through a writer of its own behind the frame.
struct EscrituraDeEstado {
  Escritor escritor{Escritor::Score};
  GuardadoEnFondo::Contenido contenido{GuardadoEnFondo::Contenido::Entero};
  // Its file is the world's: once another world starts, later writes go to that world's file
  // (the writer is handed over), while what was asked for the old one still lands there.
  bool del_mundo{false};
  // How its contents reach its file at a path: the writer's destination.
  std::unique_ptr<GuardadoEnFondo::Destino> (*destino)(std::filesystem::path){nullptr};
  // Where a model's file is: where its writer is made to write, and where the writer of a
  // world's file goes when that model is the next world.
  const std::filesystem::path& (*ruta)(const Modelo&){nullptr};
  // What a finished write of its file tells the model.
  void (*tomar)(Modelo&, const GuardadoEnFondo::Hecho&, Decir){nullptr};
  // What could not be done, in the line for standard error about a content left unwritten
  // (`sin_escribir`): "brimtal: {no_escrito} {path}: {why}".
  std::string_view no_escrito;
};

// The entries' functions that read and change the model (modelo.cpp).
// The score file is `Modelo::salida`; the history file is `Modelo::ruta_historial`.
[[nodiscard]] const std::filesystem::path& ruta_del_score(const Modelo& m);
[[nodiscard]] const std::filesystem::path& ruta_del_historial(const Modelo& m);
// A score write moves `salida` to where it went and sets the status line and `fallo_guardado`;
// its failure is only shown (the report at the end names it).
void tomar_score(Modelo& m, const GuardadoEnFondo::Hecho& hecho, Decir decir);
// A history write shows its `aviso`, and a failure, on the status line; a failure is said on
// standard error too with `Decir::Si`, since a later status can hide it.
void tomar_historial(Modelo& m, const GuardadoEnFondo::Hecho& hecho, Decir decir);

// In the order their outcomes are taken in: the score's last, so that the status line ends up
// describing the score file.
inline constexpr std::array ESCRITURAS{
    EscrituraDeEstado{.escritor = Escritor::Historial,
                      .contenido = GuardadoEnFondo::Contenido::Cambios,
                      .del_mundo = false,
                      .destino = destino_de_historial,
                      .ruta = ruta_del_historial,
                      .tomar = tomar_historial,
                      .no_escrito = "no pude anotar el historial en"},
    EscrituraDeEstado{.escritor = Escritor::Score,
                      .contenido = GuardadoEnFondo::Contenido::Entero,
                      .del_mundo = true,
                      .destino = destino_de_score,
                      .ruta = ruta_del_score,
                      .tomar = tomar_score,
                      .no_escrito = "no pude escribir el score en"},
};

// Every entry can be written, found, taken in and named, and no writer has two entries: the
// loops over the list reach each file once.
static_assert(std::ranges::all_of(ESCRITURAS,
                                  [](const EscrituraDeEstado& e) {
                                    return e.destino && e.ruta && e.tomar && !e.no_escrito.empty() &&
                                           std::ranges::count(ESCRITURAS, e.escritor, &EscrituraDeEstado::escritor) == 1;
                                  }),
              "an entry of ESCRITURAS without its functions, or a writer with two entries");

// The place of `escritor` in `ESCRITURAS`; a writer that is not there is a broken invariant.
[[nodiscard]] std::size_t indice_de(Escritor escritor);

// Where this run keeps its state, as its arguments and environment say.
struct Lugares {
  std::filesystem::path salida;                     // the score file asked for: `--out`'s, or the day's
  std::filesystem::path historial;                  // the history file
  std::optional<std::filesystem::path> identidad;   // the identity file; none without a data folder
};

struct ArchivoDeEstado {
  std::string_view que;  // what it is, in a few words, for readers of the code and of failures
  Escritor escritor{Escritor::Score};
  Temporal temporal{Temporal::JuntoAlFin};
  std::filesystem::path carpeta;                // the folder its names are in
  std::optional<std::filesystem::path> nombre;  // its one name, when it is not a family
  std::function<bool(std::string_view)> es_suyo;  // whether a name in `carpeta` is one of its names
  bool numeradas{false};  // its names are `nombre` and the numbered names beside it (`numerada`)
  bool al_empezar{false};  // the start refuses to play when this file could never be written
};

// This run's state files. Families overlap where one name is two things (the day's name when no
// `--out` is given); a name that any entry claims is the game's.
[[nodiscard]] std::vector<ArchivoDeEstado> archivos_de_estado(const Lugares& lugares);

// The score file's name for the day `fecha`: "brimtal-vozudaz-{fecha}.obj".
[[nodiscard]] std::filesystem::path nombre_del_dia(std::uint32_t fecha);
// The score file's name for the world `vozudaz` played on `fecha`: "brimtal-vozudaz-{fecha}-{vozudaz}.obj".
[[nodiscard]] std::filesystem::path nombre_de_vozudaz(std::uint32_t fecha, std::uint64_t vozudaz);

// The line for standard error about a content `escritor`'s writer could not write at `ruta`, and
// why; `escritor` has an entry in `ESCRITURAS`.
[[nodiscard]] std::string sin_escribir(Escritor escritor, const std::filesystem::path& ruta, std::string_view porque);

// Removes what killed writes of every file of `archivos` left behind: the temporaries of their
// names, by the rule every write applies to its own temporary (`atomic_file::remove_leftover`:
// only an unlocked regular file of this user goes). Nothing else is touched: no name that no
// entry claims, and no temporary a live writer holds. A shortened temporary (a name too long for
// the plain one) is known by the names of the entries that have them: `nombre` and, with
// `numeradas`, the numbered names beside it.
void quitar_restos(const std::vector<ArchivoDeEstado>& archivos);

}  // namespace brimtal_vozudaz_quorvel
