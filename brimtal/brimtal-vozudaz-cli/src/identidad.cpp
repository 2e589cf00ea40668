#include "brimtal_vozudaz_cli/identidad.hpp"

#include <atomic_file/atomic_file.hpp>
#include <dirs/dirs.hpp>
#include <hex/hex.hpp>
#include <unicode/utf8.hpp>
#include <unicode/white_space.hpp>
#include <veska_keystore/keystore.hpp>

#include <sodium.h>
#include <sodium_start/sodium_start.hpp>
#include <std_streams/std_streams.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace brimtal_vozudaz_cli {
namespace {

namespace fs = std::filesystem;

// Missing or not valid Unicode counts as absent.
std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !unicode::utf8::is_valid(v)) return std::nullopt;
  return std::string(v);
}

void linea(const std::string& text) { (void)std_streams::standard_error().line(text); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

enum class Lectura : std::uint8_t { Ausente, Ilegible, Valida, Invalida };

struct ArchivoId {
  Lectura estado{Lectura::Ausente};
  std::optional<Seed> seed;
  std::string error;
};

ArchivoId leer_archivo_id(const fs::path& path) {
  // The file holds 64 digits; a little room for white space, and never more than that read.
  std::array<std::uint8_t, 256> buf{};
  auto got = atomic_file::read_regular_into(path, buf);
  if (!got) {
    sodium_memzero(buf.data(), buf.size());
    if (got.error() == std::errc::no_such_file_or_directory) return {};
    if (got.error() == std::errc::file_too_large) return {Lectura::Invalida, std::nullopt, {}};
    return {Lectura::Ilegible, std::nullopt, got.error().message()};
  }
  auto seed = de_hex(std::string_view(reinterpret_cast<const char*>(buf.data()), *got));
  sodium_memzero(buf.data(), buf.size());
  if (!seed) return {Lectura::Invalida, std::nullopt, {}};
  return {Lectura::Valida, std::move(seed), {}};
}

// Creates the identity file with a new seed. Its name shows only a complete file; `Ocupado` when
// another process got there first, or is writing it this very moment; `Enlace` when the name is
// a symbolic link whose end is missing, which no other start will ever fill in; `No` when the
// file could not be made, with why in `porque`.
enum class Creada : std::uint8_t { Si, Ocupado, Enlace, No };

// Whether `archivo` is a symbolic link that leads nowhere: the name is taken, yet reading it
// finds no file.
bool enlace_roto(const fs::path& archivo) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(archivo, ec)) && !fs::exists(fs::status(archivo, ec));
}

Creada crear_identidad(const fs::path& carpeta, const fs::path& archivo, std::optional<Seed>& seed, std::string& porque) {
  // No random seed can be drawn before libsodium has started; the caller then has no identity.
  if (!sodium_start::start()) {
    porque = "no hay de donde sacar azar para la clave";
    return Creada::No;
  }
  std::array<std::uint8_t, 32> raw{};
  randombytes_buf(raw.data(), raw.size());
  seed.emplace(raw);
  sodium_memzero(raw.data(), raw.size());
  if (auto hecha = atomic_file::ensure_private_dir(carpeta); !hecha) {
    seed.reset();
    porque = "la carpeta " + carpeta.string() + " no se pudo crear: " + hecha.error().message();
    return Creada::No;
  }
  std::string text = hex(seed->bytes());
  auto r = atomic_file::create_new(
      archivo, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      atomic_file::Mode::Private);
  sodium_memzero(text.data(), text.size());
  if (r) return Creada::Si;
  seed.reset();
  const std::error_code e = r.error();
  if (e == std::errc::file_exists && enlace_roto(archivo)) return Creada::Enlace;
  if (e == std::errc::file_exists || e == std::errc::resource_unavailable_try_again) return Creada::Ocupado;
  porque = e.message();
  return Creada::No;
}

std::optional<Seed> desde_archivo() {
  auto carpeta = carpeta_de_datos();
  if (!carpeta) return std::nullopt;
  fs::path archivo = *ruta_de_identidad();
  // Two copies started at once on a fresh folder both find no file; the one that loses the
  // race to create it reads the winner's, which appears only once it is complete. The winner
  // writes 64 bytes: a few seconds cover the slowest disk, and a writer that was stopped midway
  // does not hold this start for ever.
  using namespace std::chrono_literals;
  const auto limite = std::chrono::steady_clock::now() + 5s;
  auto pausa = 1ms;
  while (true) {
    ArchivoId leido = leer_archivo_id(archivo);
    switch (leido.estado) {
      case Lectura::Valida: return std::move(leido.seed);
      case Lectura::Ilegible:
        linea("brimtal: no se pudo leer " + archivo.string() + " (" + leido.error + ")");
        return std::nullopt;
      case Lectura::Invalida:
        linea("brimtal: " + archivo.string() + " no tiene una identidad valida; no se reemplaza");
        return std::nullopt;
      case Lectura::Ausente: break;
    }
    std::optional<Seed> nueva;
    std::string porque;
    switch (crear_identidad(*carpeta, archivo, nueva, porque)) {
      case Creada::Si:
        linea("identidad nueva en " + archivo.string());
        return nueva;
      case Creada::Enlace: {
        // Not another start's write: nothing will come to the link's end, so waiting is useless.
        const auto fin = atomic_file::resolve_target(archivo);
        linea("brimtal: " + archivo.string() + " es un enlace a " + (fin ? fin->string() : std::string("?")) +
              ", que no existe; no se reemplaza");
        return std::nullopt;
      }
      case Creada::No:
        linea("brimtal: no se pudo crear " + archivo.string() + " (" + porque + ")");
        return std::nullopt;
      case Creada::Ocupado: break;
    }
    if (std::chrono::steady_clock::now() >= limite) return std::nullopt;
    std::this_thread::sleep_for(pausa);
    pausa = std::min(pausa * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

std::optional<fs::path> carpeta_de_datos() {
  auto data = dirs::data_home(dirs::Values::Unicode);
  if (!data) return std::nullopt;
  return *data / "brimtal";
}

std::optional<fs::path> ruta_de_identidad() {
  auto carpeta = carpeta_de_datos();
  if (!carpeta) return std::nullopt;
  return *carpeta / "vozudaz.id";
}

std::string hex(std::span<const std::uint8_t> bytes) { return ::hex::encode(bytes); }

std::optional<Seed> de_hex(std::string_view text) {
  std::string_view t = unicode::trim(text);
  if (t.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> bytes{};
  const bool ok = ::hex::decode_into(t, bytes);
  std::optional<Seed> seed;
  if (ok) seed.emplace(std::span<const std::uint8_t, 32>(bytes));
  sodium_memzero(bytes.data(), bytes.size());
  return seed;
}

std::optional<Seed> identidad_veska(const std::optional<fs::path>& dir) {
  using veska_keystore::Keystore;
  auto store = dir ? Keystore::open(*dir) : Keystore::open_default();
  if (!store) return std::nullopt;
  auto ids = store->list();
  if (!ids || ids->empty()) return std::nullopt;

  veska_keystore::IdentityId elegida;
  if (auto pedido = variable("VESKA_ID")) {
    std::string prefijo(unicode::trim(*pedido));
    for (char& c : prefijo) c = ascii_lower(c);
    std::vector<veska_keystore::IdentityId> candidatas;
    for (const auto& id : *ids) {
      if (id.hex().starts_with(prefijo)) candidatas.push_back(id);
    }
    if (candidatas.empty()) return std::nullopt;
    if (candidatas.size() > 1) {
      linea("brimtal: VESKA_ID no alcanza para elegir una identidad");
      return std::nullopt;
    }
    elegida = candidatas.front();
  } else {
    if (ids->size() > 1) {
      linea("brimtal: hay " + std::to_string(ids->size()) +
            " identidades en el keystore de veska; elegi una con VESKA_ID");
      return std::nullopt;
    }
    elegida = ids->front();
  }

  auto passphrase = variable("VESKA_PASSPHRASE");
  if (!passphrase) return std::nullopt;
  auto seed = store->load(elegida, *passphrase);
  sodium_memzero(passphrase->data(), passphrase->size());
  if (!seed) {
    linea("brimtal: el keystore de veska no se abrio (" + seed.error().mensaje() +
          "); firmo con la identidad local");
    return std::nullopt;
  }
  return std::move(*seed);
}

std::optional<std::pair<Seed, Origen>> identidad_con_origen() {
  if (auto v = variable("BRIMTAL_ID")) {
    auto seed = de_hex(*v);
    sodium_memzero(v->data(), v->size());
    if (seed) return std::pair{std::move(*seed), Origen::Local};
  }
  if (auto seed = identidad_veska(std::nullopt)) return std::pair{std::move(*seed), Origen::Veska};
  if (auto seed = desde_archivo()) return std::pair{std::move(*seed), Origen::Local};
  return std::nullopt;
}

std::optional<Seed> identidad() {
  auto r = identidad_con_origen();
  if (!r) return std::nullopt;
  return std::move(r->first);
}

}  // namespace brimtal_vozudaz_cli
