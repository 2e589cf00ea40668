#include "brimtal_vozudaz_cli/identidad.hpp"

#include "recortar.hpp"

#include <atomic_file/atomic_file.hpp>
#include <format/utf8.hpp>
#include <veska_core/desafio.hpp>
#include <veska_keystore/keystore.hpp>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace brimtal_vozudaz_cli {
namespace {

namespace fs = std::filesystem;

// Missing or not valid Unicode counts as absent.
std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !format::is_utf8(v)) return std::nullopt;
  return std::string(v);
}

void linea(const std::string& text) {
  std::string l = text + "\n";
  std::fputs(l.c_str(), stderr);
  std::fflush(stderr);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

enum class Lectura : std::uint8_t { Ausente, Ilegible, Valida, Invalida };

struct ArchivoId {
  Lectura estado{Lectura::Ausente};
  std::optional<Seed> seed;
  std::string error;
};

ArchivoId leer_archivo_id(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {Lectura::Ilegible, std::nullopt, std::strerror(errno)};
  }
  // The file holds 64 digits; a little room for white space, and never more than that read.
  std::vector<char> buf(256);
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string e = std::strerror(errno);
      ::close(fd);
      sodium_memzero(buf.data(), buf.size());
      return {Lectura::Ilegible, std::nullopt, e};
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  auto seed = got < buf.size() ? de_hex(std::string_view(buf.data(), got)) : std::nullopt;
  sodium_memzero(buf.data(), buf.size());
  if (!seed) return {Lectura::Invalida, std::nullopt, {}};
  return {Lectura::Valida, std::move(seed), {}};
}

std::optional<Seed> identidad_nueva(const fs::path& carpeta, const fs::path& archivo) {
  if (sodium_init() < 0) return std::nullopt;
  std::array<std::uint8_t, 32> raw{};
  randombytes_buf(raw.data(), raw.size());
  Seed seed(raw);
  sodium_memzero(raw.data(), raw.size());
  if (!atomic_file::ensure_private_dir(carpeta)) return std::nullopt;
  std::string text = hex(seed.bytes());
  auto r = atomic_file::create_new(
      archivo, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      atomic_file::Mode::Private);
  sodium_memzero(text.data(), text.size());
  if (!r) return std::nullopt;
  linea("identidad nueva en " + archivo.string());
  return seed;
}

std::optional<Seed> desde_archivo() {
  auto carpeta = carpeta_de_datos();
  if (!carpeta) return std::nullopt;
  fs::path archivo = *carpeta / "vozudaz.id";
  ArchivoId leido = leer_archivo_id(archivo);
  switch (leido.estado) {
    case Lectura::Valida: return std::move(leido.seed);
    case Lectura::Ausente: return identidad_nueva(*carpeta, archivo);
    case Lectura::Ilegible:
      linea("brimtal: no se pudo leer " + archivo.string() + " (" + leido.error + ")");
      return std::nullopt;
    case Lectura::Invalida:
      linea("brimtal: " + archivo.string() + " no tiene una identidad valida; no se reemplaza");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> carpeta_de_datos() {
  if (auto xdg = variable("XDG_DATA_HOME")) return fs::path(*xdg) / "brimtal";
  if (auto home = variable("HOME")) return fs::path(*home) / ".local" / "share" / "brimtal";
  return std::nullopt;
}

std::string hex(std::span<const std::uint8_t> bytes) { return veska_core::desafio::hex(bytes); }

std::optional<Seed> de_hex(std::string_view text) {
  std::string_view t = recortar(text);
  if (t.size() != 64) return std::nullopt;
  auto bytes = veska_core::desafio::de_hex(t);
  if (!bytes) return std::nullopt;
  Seed seed(std::span<const std::uint8_t, 32>(bytes->data(), 32));
  sodium_memzero(bytes->data(), bytes->size());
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
    std::string prefijo(recortar(*pedido));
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
