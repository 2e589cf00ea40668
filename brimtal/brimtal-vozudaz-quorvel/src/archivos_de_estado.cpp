/*
 * Builds the table of files the game writes and uses that same table to find and remove the
 * temporaries that interrupted writes left behind. Each entry holds a folder, a name when a single
 * one is known, and a predicate that tells whether a file name belongs to it. archivos_de_estado
 * fills the entries in and quitar_restos runs them over each distinct folder. The predicates
 * accept exactly what the two name makers and their numbered variants produce, so a change of
 * format has to be made on both sides.
 */
#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"

#include "brimtal_vozudaz_quorvel/archivo_score.hpp"

#include <atomic_file/atomic_file.hpp>
#include <fatal/fatal.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace brimtal_vozudaz_quorvel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PREFIJO = "brimtal-vozudaz-";
constexpr std::string_view EXTENSION = ".obj";

// A bare file name has an empty parent path, which cannot be listed and would not compare equal to
// the "." of the other entries, so it becomes ".".
fs::path carpeta_de(const fs::path& ruta) { return ruta.parent_path().empty() ? fs::path(".") : ruta.parent_path(); }

// `texto` is the decimal a number of type T is written as: digits only, no leading zero.
template <class T>
bool es_numero(std::string_view texto) {
  // Reaching the end rules out trailing text, and printing the value back rules out leading zeros:
  // "007" parses to 7, prints as "7" and is refused. Empty text and values too large for T already
  // fail in from_chars.
  T valor{};
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return error == std::errc{} && fin == texto.data() + texto.size() && fmt::format("{}", valor) == texto;
}

// What lies between the family's prefix and its extension, when `nombre` has both.
std::optional<std::string_view> medio(std::string_view nombre) {
  // With <= the middle has at least one character, and prefix and extension cannot overlap.
  if (nombre.size() <= PREFIJO.size() + EXTENSION.size() || !nombre.starts_with(PREFIJO) ||
      !nombre.ends_with(EXTENSION)) {
    return std::nullopt;
  }
  // For "brimtal-vozudaz-123.obj" this skips 16 characters and keeps 3, "123". The result points
  // into the caller's text and must not outlive it.
  return nombre.substr(PREFIJO.size(), nombre.size() - PREFIJO.size() - EXTENSION.size());
}

// "brimtal-vozudaz-{fecha}.obj", as `nombre_del_dia` writes it.
bool del_dia(std::string_view nombre) {
  const auto m = medio(nombre);
  return m && es_numero<std::uint32_t>(*m);
}

// "brimtal-vozudaz-{fecha}-{vozudaz}.obj", as `nombre_de_vozudaz` writes it.
bool de_vozudaz(std::string_view nombre) {
  const auto m = medio(nombre);
  if (!m) return false;
  // The first dash splits date from seed. A further dash falls into the seed part, where es_numero
  // refuses it, and a day's name has no dash at all, so no name fits both families.
  const auto guion = m->find('-');
  return guion != std::string_view::npos && es_numero<std::uint32_t>(m->substr(0, guion)) &&
         es_numero<std::uint64_t>(m->substr(guion + 1));
}

// Keeps its own copy of the last path component, so the predicate may outlive `ruta`. The folder
// is not compared here; quitar_restos does that.
std::function<bool(std::string_view)> solo(const fs::path& ruta) {
  return [nombre = ruta.filename().string()](std::string_view visto) { return visto == nombre; };
}

// Widens a base predicate to its numbered variants: with del_dia, "brimtal-vozudaz-20.2.obj" is
// reduced to "brimtal-vozudaz-20.obj" and accepted.
std::function<bool(std::string_view)> con_numeradas(std::function<bool(std::string_view)> es_base) {
  return [es_base = std::move(es_base)](std::string_view visto) { return es_o_numerada(visto, es_base); };
}

}  // namespace

// The path is relative, so the file lands in the working directory, the "." that the table gives
// this family.
fs::path nombre_del_dia(std::uint32_t fecha) { return fmt::format("{}{}{}", PREFIJO, fecha, EXTENSION); }

fs::path nombre_de_vozudaz(std::uint32_t fecha, std::uint64_t vozudaz) {
  return fmt::format("{}{}-{}{}", PREFIJO, fecha, vozudaz, EXTENSION);
}

// Entries may overlap, as the requested score often is also a day's name; that does no harm,
// because one matching entry is enough. An entry without a name stands for an open family that
// only its predicate can recognise.
std::vector<ArchivoDeEstado> archivos_de_estado(const Lugares& lugares) {
  std::vector<ArchivoDeEstado> archivos;
  // The score file this start asked for, and the numbered names its saves move to when it is
  // another match's.
  archivos.push_back({.que = "el score pedido",
                      .escritor = Escritor::Score,
                      .temporal = Temporal::JuntoAlFin,
                      .carpeta = carpeta_de(lugares.salida),
                      .nombre = lugares.salida,
                      .es_suyo = con_numeradas(solo(lugares.salida)),
                      .numeradas = true,
                      .al_empezar = true});
  // The day's names, every day's: what runs without `--out` write.
  archivos.push_back({.que = "los scores del dia",
                      .escritor = Escritor::Score,
                      .temporal = Temporal::JuntoAlFin,
                      .carpeta = ".",
                      .nombre = std::nullopt,
                      .es_suyo = con_numeradas(del_dia),
                      .al_empezar = false});
  // Every other world's file, named after its day and seed.
  archivos.push_back({.que = "los scores de cada vozudaz",
                      .escritor = Escritor::Score,
                      .temporal = Temporal::JuntoAlFin,
                      .carpeta = ".",
                      .nombre = std::nullopt,
                      .es_suyo = con_numeradas(de_vozudaz),
                      .al_empezar = false});
  archivos.push_back({.que = "el historial",
                      .escritor = Escritor::Historial,
                      .temporal = Temporal::JuntoAlFin,
                      .carpeta = carpeta_de(lugares.historial),
                      .nombre = lugares.historial,
                      .es_suyo = solo(lugares.historial),
                      .al_empezar = false});
  // Without an identity path there is no entry. Its temporary stays beside the name itself, so the
  // link pass at the end of quitar_restos skips it.
  if (lugares.identidad) {
    archivos.push_back({.que = "la identidad",
                        .escritor = Escritor::Identidad,
                        .temporal = Temporal::JuntoAlNombre,
                        .carpeta = carpeta_de(*lugares.identidad),
                        .nombre = lugares.identidad,
                        .es_suyo = solo(*lugares.identidad),
                        .al_empezar = false});
  }
  return archivos;
}

// The search ties each writer to its row whatever the order of ESCRITURAS. fatal::fail must not
// return, since no value follows it.
std::size_t indice_de(Escritor escritor) {
  for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
    if (ESCRITURAS[i].escritor == escritor) return i;
  }
  fatal::fail("a writer without an entry in ESCRITURAS");
}

std::string sin_escribir(Escritor escritor, const fs::path& ruta, std::string_view porque) {
  return fmt::format("brimtal: {} {}: {}", ESCRITURAS[indice_de(escritor)].no_escrito, ruta.string(), porque);
}

namespace {

// The shortened temporaries of the names of the entries in `carpeta` (only names too long for
// the plain temporary have one).
std::vector<fs::path> temporales_cortados(const std::vector<ArchivoDeEstado>& archivos, const fs::path& carpeta) {
  // A shortened temporary is matched forwards: the temporaries of the known names are computed and
  // later compared with what the folder holds. Entries without a name cannot contribute.
  std::vector<fs::path> cortados;
  const auto agregar = [&](const fs::path& nombre) {
    const fs::path temporal = atomic_file::temporary_for(nombre);
    if (atomic_file::is_cut_temporary(temporal)) cortados.push_back(temporal.filename());
  };
  for (const ArchivoDeEstado& archivo : archivos) {
    // `carpeta` must already be in normal form, since only the entry's side is normalised here.
    if (!archivo.nombre || archivo.carpeta.lexically_normal() != carpeta) continue;
    agregar(*archivo.nombre);
    if (!archivo.numeradas) continue;
    // Numbering starts at 2 because the plain name, added above, counts as number 1.
    for (unsigned n = 2; n <= MAX_NUMERO; ++n) agregar(numerada(*archivo.nombre, n));
  }
  return cortados;
}

}  // namespace

void quitar_restos(const std::vector<ArchivoDeEstado>& archivos) {
  std::vector<fs::path> vistas;
  for (const ArchivoDeEstado& archivo : archivos) {
    const fs::path carpeta = archivo.carpeta.lexically_normal();
    // Several entries share a folder, and one pass already asks all the entries of that folder, so
    // a second would only repeat the work.
    if (std::find(vistas.begin(), vistas.end(), carpeta) != vistas.end()) continue;
    vistas.push_back(carpeta);
    std::optional<std::vector<fs::path>> cortados;  // made once, when the folder holds one
    std::error_code ec;
    // An error while opening or advancing ends this folder's pass quietly and the next folder
    // still gets its turn; a folder that does not exist is simply passed over.
    for (fs::directory_iterator it(carpeta, ec), end; !ec && it != end; it.increment(ec)) {
      bool propio = false;
      if (const auto de = atomic_file::target_of_temporary(it->path())) {
        const std::string nombre = de->filename().string();
        // The predicate is asked about the final name recovered from the temporary, not the
        // temporary's own name, and only entries of this same folder count.
        propio = std::any_of(archivos.begin(), archivos.end(), [&](const ArchivoDeEstado& a) {
          return a.carpeta.lexically_normal() == carpeta && a.es_suyo(nombre);
        });
      } else if (atomic_file::is_cut_temporary(it->path())) {
        if (!cortados) cortados = temporales_cortados(archivos, carpeta);
        propio = std::find(cortados->begin(), cortados->end(), it->path().filename()) != cortados->end();
      }
      if (propio) (void)atomic_file::remove_leftover(it->path());
    }
  }
  // A name that is a link is written where it leads, its temporary beside that file.
  for (const ArchivoDeEstado& archivo : archivos) {
    if (!archivo.nombre || archivo.temporal != Temporal::JuntoAlFin) continue;
    // The link's destination may lie in a folder that the pass above never listed, so its
    // temporary is computed directly from the resolved path.
    if (const auto fin = atomic_file::resolve_target(*archivo.nombre)) {
      (void)atomic_file::remove_leftover(atomic_file::temporary_for(*fin));
    }
  }
}

}  // namespace brimtal_vozudaz_quorvel
