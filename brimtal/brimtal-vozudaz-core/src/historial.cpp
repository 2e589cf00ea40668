#include "brimtal_vozudaz_core/historial.hpp"

#include <atomic_file/atomic_file.hpp>
#include <dirs/dirs.hpp>

#include <algorithm>
#include <string>

namespace brimtal_vozudaz_core {
namespace {

namespace fs = std::filesystem;

// Enough for 200 entries of the largest encoding, with room to spare; more is never read.
constexpr std::size_t MAX_BYTES = 64 * 1024;

// The file's bytes; empty when it cannot be read, is not a regular file or is larger than any
// history this program writes.
std::vector<std::uint8_t> leer(const fs::path& ruta) {
  auto text = atomic_file::read_regular(ruta, MAX_BYTES);
  if (!text) return {};
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// The history in `bytes`, or none unless they hold a history of this version.
std::optional<Historial> historial_en(std::span<const std::uint8_t> bytes) {
  auto h = format::decode<Historial>(bytes);
  if (!h || h->version != 1) return std::nullopt;
  return std::move(*h);
}

// The history in what reading the file gave: the empty one for a missing file, none for a file
// that holds no history of ours (it cannot be read, or its bytes are not a history).
std::optional<Historial> historial_leido(const tl::expected<std::string, std::error_code>& leido) {
  if (!leido) {
    if (leido.error() == std::errc::no_such_file_or_directory) return Historial{};
    return std::nullopt;
  }
  return historial_en(std::span(reinterpret_cast<const std::uint8_t*>(leido->data()), leido->size()));
}

// Moves the file the history's name leads to (after its links, so a link stays and leads to the
// new history) to the first free name "<stem>-ilegible-<n><extension>" beside it; never
// replaces anything.
tl::expected<fs::path, std::error_code> apartar(const fs::path& ruta) {
  auto archivo = atomic_file::resolve_target(ruta);
  if (!archivo) return tl::unexpected(archivo.error());
  const std::string base = archivo->stem().string() + "-ilegible-";
  const std::string extension = archivo->extension().string();
  for (int n = 1; n <= 1000; ++n) {
    fs::path nombre = archivo->parent_path() / (base + std::to_string(n) + extension);
    auto movido = atomic_file::rename_new(*archivo, nombre);
    if (movido) return nombre;
    if (movido.error() != std::errc::file_exists) return tl::unexpected(movido.error());
  }
  return tl::unexpected(std::make_error_code(std::errc::file_exists));
}

// What `abrir`'s look under the writers' lock hands back instead of content: nothing is written.
const std::error_code NADA_QUE_ESCRIBIR = std::make_error_code(std::errc::operation_canceled);

tl::expected<void, std::error_code> carpeta_de(const fs::path& ruta) {
  // The game's data folder also holds the identity file: create it owner-only.
  if (!ruta.has_parent_path()) return {};
  return atomic_file::ensure_private_dir(ruta.parent_path());
}

void empezar_con(Historial& h, std::uint64_t vozudaz, std::uint32_t dia, const Miniatura& miniatura) {
  auto& intentos = h.intentos;
  auto it = std::find_if(intentos.begin(), intentos.end(), [&](const Intento& i) { return i.vozudaz == vozudaz; });
  if (it != intentos.end()) {
    Intento e = *it;
    e.ultimo_dia = dia;
    intentos.erase(it);
    intentos.insert(intentos.begin(), e);
  } else {
    intentos.insert(intentos.begin(), Intento{.vozudaz = vozudaz,
                                              .primer_dia = dia,
                                              .ultimo_dia = dia,
                                              .reintentos = 0,
                                              .ganados = 0,
                                              .miniatura = miniatura});
  }
  if (intentos.size() > MAX_INTENTOS) intentos.resize(MAX_INTENTOS);
}

}  // namespace

Miniatura Miniatura::de_piso(const Piso& piso) {
  Miniatura m;
  m.jugador = std::uint8_t(piso.jugador.celda());
  for (const auto& e : piso.enemigos) m.enemigos |= std::uint64_t{1} << e.pos.celda();
  for (std::size_t i = 0; i < piso.figura.size(); ++i) {
    if (piso.figura[i]) m.figura |= std::uint64_t{1} << i;
  }
  return m;
}

void format_encode(format::Encoder& encoder, const Historial& h) {
  format::write(encoder, h.version);
  format::write(encoder, h.intentos);
}

tl::expected<Historial, format::Error> format_decode(format::Decoder& decoder, format::Tag<Historial>) {
  auto version = format::read<std::uint16_t>(decoder);
  if (!version) return tl::unexpected(version.error());
  auto cuenta = decoder.varint();
  if (!cuenta) return tl::unexpected(cuenta.error());
  Historial h{.version = *version, .intentos = {}};
  const std::uint64_t guardar = std::min<std::uint64_t>(*cuenta, MAX_INTENTOS);
  for (std::uint64_t i = 0; i < guardar; ++i) {
    auto e = format::read<Intento>(decoder);
    if (!e) return tl::unexpected(e.error());
    h.intentos.push_back(*e);
  }
  return h;
}

fs::path Historial::ruta() { return dirs::data_home().value_or(fs::path(".")) / "brimtal" / "historial.obj"; }

Historial Historial::cargar() { return cargar_de(ruta()); }

Historial Historial::cargar_de(const fs::path& ruta) { return historial_en(leer(ruta)).value_or(Historial{}); }

Historial::Apertura Historial::abrir(const fs::path& ruta) {
  if (auto h = historial_leido(atomic_file::read_regular(ruta, MAX_BYTES))) {
    return Apertura{.historial = std::move(*h), .apartado = std::nullopt, .sin_apartar = std::nullopt};
  }
  Apertura a{.historial = {}, .apartado = std::nullopt, .sin_apartar = std::nullopt};
  // Looked at again under the writers' lock, which `replace_from` holds while it asks for the
  // content: another copy's write cannot land between the look and the move.
  const auto mirar = [&](const tl::expected<std::string, std::error_code>& ahora)
      -> tl::expected<std::vector<std::uint8_t>, std::error_code> {
    if (auto h = historial_leido(ahora)) {
      a.historial = std::move(*h);  // another copy wrote a history meanwhile
      return tl::unexpected(NADA_QUE_ESCRIBIR);
    }
    auto apartado = apartar(ruta);
    if (!apartado) return tl::unexpected(apartado.error());
    a.apartado = std::move(*apartado);
    return tl::unexpected(NADA_QUE_ESCRIBIR);
  };
  const auto r = atomic_file::replace_from(ruta, MAX_BYTES, mirar, atomic_file::Mode::Shared);
  // A copy writing the file this moment moves it aside itself, or the next write here does.
  if (!r && r.error() != NADA_QUE_ESCRIBIR && r.error() != std::errc::resource_unavailable_try_again) {
    a.sin_apartar = r.error();
  }
  return a;
}

tl::expected<std::vector<std::uint8_t>, std::error_code> Historial::codificar() const {
  auto bytes = format::encode(*this);
  if (!bytes) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  return std::move(*bytes);
}

tl::expected<void, std::error_code> Historial::guardar_en(const fs::path& ruta) const {
  return codificar().and_then([&](const std::vector<std::uint8_t>& bytes) { return escribir_en(ruta, bytes); });
}

tl::expected<void, std::error_code> Historial::escribir_en(const fs::path& ruta, std::span<const std::uint8_t> bytes) {
  if (auto r = carpeta_de(ruta); !r) return r;
  return atomic_file::replace(ruta, bytes, atomic_file::Mode::Shared);
}

Anotacion Historial::anotar_en(const fs::path& ruta, std::span<const Cambio> cambios) {
  if (auto r = carpeta_de(ruta); !r) return Anotacion{.apartado = std::nullopt, .escrito = r};
  std::optional<fs::path> apartado;
  const auto hacer = [&](const tl::expected<std::string, std::error_code>& ahora)
      -> tl::expected<std::vector<std::uint8_t>, std::error_code> {
    std::optional<Historial> h = historial_leido(ahora);
    if (!h) {
      // What holds no history of ours is never written over: it goes aside first.
      auto a = apartar(ruta);
      if (!a) return tl::unexpected(a.error());
      apartado = std::move(*a);
      h.emplace();
    }
    for (const Cambio& c : cambios) h->aplicar(c);
    return h->codificar();
  };
  auto escrito = atomic_file::replace_from(ruta, MAX_BYTES, hacer, atomic_file::Mode::Shared);
  return Anotacion{.apartado = std::move(apartado), .escrito = std::move(escrito)};
}

void Historial::aplicar(const Cambio& cambio) {
  switch (cambio.tipo) {
    case Cambio::Tipo::Empezar: empezar_con(*this, cambio.vozudaz, cambio.valor, cambio.miniatura); return;
    case Cambio::Tipo::Ganados: ganados(cambio.vozudaz, cambio.valor); return;
    case Cambio::Tipo::Reintento: reintento(cambio.vozudaz); return;
  }
}

void Historial::empezar(std::uint64_t vozudaz, std::uint32_t dia, const Piso& piso) {
  empezar_con(*this, vozudaz, dia, Miniatura::de_piso(piso));
}

Cambio Cambio::empezar(std::uint64_t vozudaz, std::uint32_t dia, const Piso& piso) {
  return Cambio{.tipo = Tipo::Empezar, .vozudaz = vozudaz, .valor = dia, .miniatura = Miniatura::de_piso(piso)};
}

Cambio Cambio::ganados(std::uint64_t vozudaz, std::uint32_t n) {
  return Cambio{.tipo = Tipo::Ganados, .vozudaz = vozudaz, .valor = n, .miniatura = {}};
}

Cambio Cambio::reintento(std::uint64_t vozudaz) {
  return Cambio{.tipo = Tipo::Reintento, .vozudaz = vozudaz, .valor = 0, .miniatura = {}};
}

tl::expected<std::vector<std::uint8_t>, std::error_code> Cambio::codificar(std::span<const Cambio> cambios) {
  format::Encoder encoder;
  for (const Cambio& c : cambios) format::write(encoder, c);
  auto bytes = std::move(encoder).finish();
  if (!bytes) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  return std::move(*bytes);
}

tl::expected<std::vector<Cambio>, format::Error> Cambio::decodificar(std::span<const std::uint8_t> bytes) {
  format::Decoder decoder(bytes);
  std::vector<Cambio> cambios;
  while (decoder.remaining() > 0) {
    auto c = format::read<Cambio>(decoder);
    if (!c) return tl::unexpected(c.error());
    cambios.push_back(*c);
  }
  return cambios;
}

void Historial::ganados(std::uint64_t vozudaz, std::uint32_t n) {
  for (auto& i : intentos) {
    if (i.vozudaz == vozudaz) {
      i.ganados = std::max(i.ganados, n);
      return;
    }
  }
}

void Historial::reintento(std::uint64_t vozudaz) {
  for (auto& i : intentos) {
    if (i.vozudaz == vozudaz) {
      i.reintentos += 1;  // unsigned: wraps at 2^32
      return;
    }
  }
}

const Intento* Historial::de(std::uint64_t vozudaz) const {
  for (const auto& i : intentos) {
    if (i.vozudaz == vozudaz) return &i;
  }
  return nullptr;
}

}  // namespace brimtal_vozudaz_core
