#include "brimtal_vozudaz_quorvel/archivo_score.hpp"

#include <brimtal_vozudaz_core/partida.hpp>
#include <format/codec.hpp>

#include <fmt/format.h>

#include <charconv>
#include <string_view>
#include <system_error>

namespace brimtal_vozudaz_quorvel {

namespace {

namespace fs = std::filesystem;

// A score file of a very long match is a few megabytes; past this it is no score of ours.
constexpr std::size_t MAX_SCORE = std::size_t{64} << 20;

enum class Ocupado : std::uint8_t { Libre, EnCurso, ConJugadas };

// What is at `ruta` for a match holding `reclamo`. Anything a write must refuse anyway (a
// folder, a device) counts as free here, so that the write says what is wrong with it. A name
// whose content cannot be read for another reason than its absence (too long a name, no right
// to read it, a failing disk) is neither free nor another match's: that reason is the answer.
tl::expected<Ocupado, std::error_code> ocupado(const fs::path& ruta, const std::optional<atomic_file::Held>& reclamo) {
  const auto fin = atomic_file::resolve_target(ruta);
  if (!fin) return Ocupado::Libre;
  if (reclamo && reclamo->names(*fin)) return Ocupado::Libre;
  if (atomic_file::is_held(*fin)) return Ocupado::EnCurso;
  const auto contenido = atomic_file::read_regular(*fin, MAX_SCORE);
  if (!contenido) {
    const std::error_code e = contenido.error();
    if (e == std::errc::no_such_file_or_directory || e == std::errc::is_a_directory || e == std::errc::invalid_argument) {
      return Ocupado::Libre;
    }
    // Past the size cap it is no score of ours, but it is somebody's file: it is kept.
    if (e == std::errc::file_too_large) return Ocupado::ConJugadas;
    return tl::unexpected(e);
  }
  if (contenido->empty()) return Ocupado::Libre;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(contenido->data()), contenido->size());
  const auto partida = format::decode<brimtal_vozudaz_core::PartidaFirmada>(bytes);
  return partida && partida->entradas.empty() ? Ocupado::Libre : Ocupado::ConJugadas;
}

std::string aviso_de(Ocupado por, const fs::path& salida, const fs::path& ruta) {
  if (por == Ocupado::EnCurso) {
    return fmt::format("brimtal: {} es de otra partida en curso; esta partida se guarda en {}", salida.string(),
                       ruta.string());
  }
  return fmt::format("brimtal: {} ya guarda otra partida; esta partida se guarda en {}", salida.string(),
                     ruta.string());
}

}  // namespace

fs::path numerada(const fs::path& salida, unsigned n) {
  fs::path nombre = salida.stem();
  nombre += fmt::format(".{}", n);
  nombre += salida.extension();
  return salida.parent_path() / nombre;
}

tl::expected<ScoreEscrito, std::error_code> escribir_score(const fs::path& salida, std::span<const std::uint8_t> bytes,
                                                         const std::optional<atomic_file::Held>& reclamo) {
  std::optional<Ocupado> primero;  // why the name asked for was not taken
  for (unsigned n = 1; n <= MAX_NUMERO; ++n) {
    const fs::path ruta = n == 1 ? salida : numerada(salida, n);
    auto visto = ocupado(ruta, reclamo);
    if (!visto) return tl::unexpected(visto.error());
    if (*visto == Ocupado::Libre) {
      auto pendiente = atomic_file::prepare_replace(ruta, bytes, atomic_file::Mode::Shared);
      if (!pendiente) {
        // A name that is not this match's yet, being written this very moment: another copy's
        // first save took it an instant before this one.
        const bool propia = reclamo && reclamo->names(atomic_file::resolve_target(ruta).value_or(ruta));
        if (pendiente.error() != std::errc::resource_unavailable_try_again || propia) {
          return tl::unexpected(pendiente.error());
        }
        if (!primero) primero = Ocupado::EnCurso;
        continue;
      }
      // Every writer of this name holds its temporary while it renames, so what is seen now
      // cannot change before the rename.
      visto = ocupado(ruta, reclamo);
      if (!visto) return tl::unexpected(visto.error());
      if (*visto == Ocupado::Libre) {
        auto retenido = pendiente->commit_and_hold();
        if (!retenido) return tl::unexpected(retenido.error());
        std::optional<std::string> aviso;
        if (primero) aviso = aviso_de(*primero, salida, ruta);
        return ScoreEscrito{ruta, std::move(*retenido), std::move(aviso)};
      }
    }
    if (!primero) primero = *visto;
  }
  return tl::unexpected(std::make_error_code(std::errc::file_exists));
}

namespace {

// The first name beside `salida` a first save could take; none when all are taken; the name and
// why, when one could not be read.
struct NoLeido {
  fs::path ruta;
  std::error_code error;
};
tl::expected<std::optional<fs::path>, NoLeido> primera_libre(const fs::path& salida) {
  for (unsigned n = 1; n <= MAX_NUMERO; ++n) {
    fs::path ruta = n == 1 ? salida : numerada(salida, n);
    const auto visto = ocupado(ruta, std::nullopt);
    if (!visto) return tl::unexpected(NoLeido{std::move(ruta), visto.error()});
    if (*visto == Ocupado::Libre) return ruta;
  }
  return std::nullopt;
}

std::string inservible(const fs::path& ruta, std::string_view porque) {
  return fmt::format("brimtal: no puedo guardar el score en {}: {}", ruta.string(), porque);
}

}  // namespace

std::optional<std::string> salida_inservible(const fs::path& salida) {
  if (salida.empty()) return "brimtal: --out necesita la ruta del archivo del score";
  const auto libre = primera_libre(salida);
  if (!libre) return inservible(libre.error().ruta, libre.error().error.message());
  if (!*libre) {
    return fmt::format(
        "brimtal: no puedo guardar el score en {}: ese nombre y los numerados hasta {} ya guardan otras partidas; "
        "elegi otro con --out",
        salida.string(), numerada(salida, MAX_NUMERO).string());
  }
  const auto hecho = atomic_file::check_replaceable(**libre);
  if (hecho) return std::nullopt;
  const std::error_code e = hecho.error();
  // Another copy of the game is saving there this very moment: the path itself is fine.
  if (e == std::errc::resource_unavailable_try_again) return std::nullopt;
  std::string porque = e.message();
  if (e == std::errc::is_a_directory) porque = "es una carpeta";
  if (e == std::errc::invalid_argument) porque = "no es un archivo comun (es un dispositivo, un fifo o un socket)";
  return inservible(**libre, porque);
}

bool es_o_numerada(std::string_view nombre, const std::function<bool(std::string_view)>& es_base) {
  if (es_base(nombre)) return true;
  // "<stem>.<n><ext>" or, for a name without an extension, "<name>.<n>": both readings are
  // tried, and only one that `numerada` gives back exactly counts.
  const fs::path visto{std::string(nombre)};
  const auto probar = [&](const fs::path& con_numero, const fs::path& ext) {
    const std::string cifras = con_numero.extension().string();
    if (cifras.size() < 2) return false;
    unsigned n = 0;
    const auto [fin, error] = std::from_chars(cifras.data() + 1, cifras.data() + cifras.size(), n);
    if (error != std::errc{} || fin != cifras.data() + cifras.size() || n < 2 || n > MAX_NUMERO) return false;
    fs::path base = con_numero.stem();
    base += ext;
    return numerada(base, n) == visto && es_base(base.string());
  };
  return probar(visto.stem(), visto.extension()) || probar(visto, {});
}

}  // namespace brimtal_vozudaz_quorvel
