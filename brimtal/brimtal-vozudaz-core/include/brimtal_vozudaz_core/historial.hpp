// The worlds (seeds) the player has tried, most recently started first, at most 200.
//
// The file "historial.obj" holds the compact encoding of a `Historial`. Loading never fails: a
// missing, unreadable, undecodable or other-version file reads as the empty history. Saving
// replaces the file atomically, so a failed save leaves the previous history intact.
//
// A file under the history's name that holds no history of ours (cut short, changed, of another
// version, unreadable) is never replaced: `abrir` and `anotar_en` first move it to a new name
// beside it, "historial-ilegible-<n>.obj" with the first number free, and the history starts
// anew. A file that cannot be moved stays, and nothing is written over it.
//
// Two copies of the game may share the file. Each keeps the changes it makes (`Cambio`) and
// makes them again on what the file holds when it writes (`anotar_en`), so that neither copy's
// worlds are lost to the other's write.
#pragma once

#include "brimtal_vozudaz_core/piso.hpp"

#include <format/codec.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace brimtal_vozudaz_core {

inline constexpr std::size_t MAX_INTENTOS = 200;

struct Miniatura {
  std::uint8_t jugador{0};    // y * 6 + x
  std::uint64_t enemigos{0};  // bit y * 6 + x for every enemy, frozen or not
  std::uint64_t figura{0};    // bit i for every figure cell i
  FORMAT_FIELDS(jugador, enemigos, figura)
  bool operator==(const Miniatura&) const = default;

  [[nodiscard]] static Miniatura de_piso(const Piso& piso);
};

struct Intento {
  std::uint64_t vozudaz{0};
  std::uint32_t primer_dia{0};
  std::uint32_t ultimo_dia{0};
  std::uint32_t reintentos{0};
  std::uint32_t ganados{0};
  Miniatura miniatura;
  FORMAT_FIELDS(vozudaz, primer_dia, ultimo_dia, reintentos, ganados, miniatura)
  bool operator==(const Intento&) const = default;
};

// One change the game makes to the history, kept as such so that it can be made again on a
// history another copy of the game wrote meanwhile.
struct Cambio {
  enum class Tipo : std::uint8_t { Empezar, Ganados, Reintento };
  Tipo tipo{Tipo::Empezar};
  std::uint64_t vozudaz{0};
  std::uint32_t valor{0};  // `Empezar`: the day; `Ganados`: the floors won
  Miniatura miniatura;     // `Empezar`: the floor started
  FORMAT_FIELDS(tipo, vozudaz, valor, miniatura)
  bool operator==(const Cambio&) const = default;

  [[nodiscard]] static Cambio empezar(std::uint64_t vozudaz, std::uint32_t dia, const Piso& piso);
  [[nodiscard]] static Cambio ganados(std::uint64_t vozudaz, std::uint32_t n);
  [[nodiscard]] static Cambio reintento(std::uint64_t vozudaz);

  // A run of changes as bytes, each change encoded after the other with no count, so that two
  // runs joined byte for byte are the run of both.
  [[nodiscard]] static tl::expected<std::vector<std::uint8_t>, std::error_code> codificar(std::span<const Cambio> cambios);
  [[nodiscard]] static tl::expected<std::vector<Cambio>, format::Error> decodificar(std::span<const std::uint8_t> bytes);
};
FORMAT_ENUM(Cambio::Tipo, Reintento)

// What a write of changes did (see `Historial::anotar_en`).
struct Anotacion;

struct Historial {
  std::uint16_t version{1};
  std::vector<Intento> intentos;
  bool operator==(const Historial&) const = default;

  // "brimtal/historial.obj" in the per-user data folder (an absolute XDG_DATA_HOME, else
  // HOME/.local/share), else in ".".
  [[nodiscard]] static std::filesystem::path ruta();
  [[nodiscard]] static Historial cargar();
  [[nodiscard]] static Historial cargar_de(const std::filesystem::path& ruta);

  // What `abrir` found.
  struct Apertura;
  // Loads the history at `ruta` as `cargar_de` does, first moving aside a file there that holds
  // no history of ours (see above), under the writers' lock so that no copy of the game writes
  // the name meanwhile. Writes nothing else; a missing folder stays missing.
  [[nodiscard]] static Apertura abrir(const std::filesystem::path& ruta);
  [[nodiscard]] tl::expected<void, std::error_code> guardar_en(const std::filesystem::path& ruta) const;
  // The bytes `guardar_en` writes, or the error it reports for a history it cannot encode.
  [[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::error_code> codificar() const;
  // Replaces the file at `ruta` with `bytes`, a history already encoded, the way `guardar_en`
  // does; lets the encoding and the write run in different places (the write off the frame).
  [[nodiscard]] static tl::expected<void, std::error_code> escribir_en(const std::filesystem::path& ruta,
                                                                       std::span<const std::uint8_t> bytes);

  // Makes `cambios`, in order, on what the file at `ruta` holds now (the empty history when it
  // holds none, or holds no history of ours, which is moved aside first), and writes the
  // result, all under the file's lock: another copy of the game writing the file meanwhile
  // (std::errc::resource_unavailable_try_again, tried again later by the caller) never has its
  // worlds overwritten. The folder is created as by `escribir_en`.
  [[nodiscard]] static Anotacion anotar_en(const std::filesystem::path& ruta, std::span<const Cambio> cambios);

  void aplicar(const Cambio& cambio);
  void empezar(std::uint64_t vozudaz, std::uint32_t dia, const Piso& piso);
  void ganados(std::uint64_t vozudaz, std::uint32_t n);
  void reintento(std::uint64_t vozudaz);
  [[nodiscard]] const Intento* de(std::uint64_t vozudaz) const;
};

struct Historial::Apertura {
  Historial historial;
  // Where the file that held no history of ours lies now.
  std::optional<std::filesystem::path> apartado;
  // Why such a file could not be moved aside; it stays where it is.
  std::optional<std::error_code> sin_apartar;
};

struct Anotacion {
  // Where this write moved a file that held no history of ours, whatever came of the write.
  std::optional<std::filesystem::path> apartado;
  tl::expected<void, std::error_code> escrito;
};

// The history's encoding; decoding keeps at most 200 entries and ignores what follows them.
void format_encode(format::Encoder& encoder, const Historial& h);
[[nodiscard]] tl::expected<Historial, format::Error> format_decode(format::Decoder& decoder,
                                                                   format::Tag<Historial>);

}  // namespace brimtal_vozudaz_core
