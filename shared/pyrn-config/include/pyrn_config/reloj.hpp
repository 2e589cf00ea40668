// The recording clock: a clock time and a gradient time of their own while the desktop is
// being recorded, with stakes that remember where a take ended so a later take can resume.
//
// Times are seconds since the Unix epoch. The state lives only in the file
// "reloj-de-grabacion.json" of the per-user state folder, shared by every process of the user;
// each writer reads it, applies one pure transition and replaces it whole. Readers in one
// process share a cache that rereads the file at most every 500 ms.
//
// Thread safety: every function may be called from any thread. Writers take no lock: two
// racing writers each publish a complete file and the last one wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pyrn_config {
struct PyrnConfig;
}

namespace pyrn_config::reloj {

struct Estaca {
  std::uint32_t n{0};                  // its number; a new stake takes the largest plus one
  double hora{0.0};                    // clock time of the stake
  double gradiente{0.0};               // gradient time of the stake
  std::optional<std::uint32_t> desde;  // the stake the take started from
  double creada{0.0};                  // real time at which it was made
  std::string archivo;                 // the take's file, if any

  bool operator==(const Estaca&) const = default;
};

struct RelojDeGrabacion {
  bool grabando{false};
  double real_inicio{0.0};             // real time at the start of the running (or last) recording
  double hora_inicio{0.0};             // clock time at that start
  double gradiente_inicio{0.0};        // gradient time at that start
  double velocidad{0.0};               // gradient seconds per real second while recording
  std::uint32_t arco{0};               // gradient span while recording
  std::string hora_pedida;             // the requested clock time, trimmed
  double hora_fin{0.0};                // clock time at which the last recording stopped
  double gradiente_fin{0.0};           // gradient time at which it stopped
  std::vector<Estaca> estacas;         // in the order they were added
  std::optional<std::uint32_t> desde;  // the stake chosen to resume from
  std::optional<std::uint32_t> toma_desde;  // the stake of the current take

  // The first stake numbered `n`.
  [[nodiscard]] const Estaca* estaca(std::uint32_t n) const;
  // Where a take starts from: `desde` when it names a stake, else `toma_desde`.
  [[nodiscard]] std::optional<std::uint32_t> partida() const;
  // The largest stake number plus one; 0 without stakes.
  [[nodiscard]] std::uint32_t proxima() const;

  bool operator==(const RelojDeGrabacion&) const = default;
};

// Accepted by the writers for callers that want the clock's folders owned by someone; folder
// ownership is left as the process creates it, so the value changes nothing.
struct Propietario {
  std::uint32_t uid{0};
  std::uint32_t gid{0};
};

// --- The file ---

inline constexpr std::string_view NOMBRE_DEL_ARCHIVO = "reloj-de-grabacion.json";

// <home>/.local/state/pyrn/reloj-de-grabacion.json, or without a home the per-user state
// folder's "pyrn"; none when no folder is known.
[[nodiscard]] std::optional<std::filesystem::path> ruta_del_reloj(
    const std::optional<std::filesystem::path>& home);

// The file's text: the twelve keys in declaration order, two-space indentation, no final
// newline. None when a number is not finite or a text is not UTF-8, which could not be read
// back.
[[nodiscard]] std::optional<std::string> a_texto(const RelojDeGrabacion& estado);
// A state from the file's text: keys in any order, unknown keys skipped, a repeated key, a
// wrong type or a stake lacking `n`, `hora` or `gradiente` an error (its text).
[[nodiscard]] std::optional<RelojDeGrabacion> de_texto(std::string_view text,
                                                       std::string* error = nullptr);

// --- Reading ---

// The stored state; the default state when there is no file or it does not hold one.
[[nodiscard]] RelojDeGrabacion reloj_de_grabacion_en(
    const std::optional<std::filesystem::path>& home);
// The state of the default place, through the 500 ms cache.
[[nodiscard]] RelojDeGrabacion reloj_de_grabacion();

// Real seconds since the epoch (0 before it).
[[nodiscard]] double reloj_real();
// The clock time now: while recording, real time shifted to the recording's start.
[[nodiscard]] double reloj_ahora();
// `accent_gradient_speed` capped at 1000, divided by 100.
[[nodiscard]] double velocidad_del_escritorio(const PyrnConfig& config);
// The gradient time at real time `t`.
[[nodiscard]] double gradiente_en(const RelojDeGrabacion& estado, const PyrnConfig& config,
                                  double t);
// `gradiente_en` of the cached state now.
[[nodiscard]] double tiempo_del_gradiente(const PyrnConfig& config);
// The recording's span while it records with one, else `accent_gradient_span`.
[[nodiscard]] std::uint32_t arco_del_gradiente(const PyrnConfig& config);

// A requested clock time "YYYY-MM-DD[ HH:MM[:SS]]" in local time, as whole seconds; none for
// any other form, a date that does not exist or a local time skipped by a clock change (a
// repeated local time gives the earlier instant).
[[nodiscard]] std::optional<double> leer_hora_falsa(std::string_view text);

// --- Transitions (pure) ---

[[nodiscard]] RelojDeGrabacion arranque(const RelojDeGrabacion& estado, const PyrnConfig& config,
                                        double ahora);
[[nodiscard]] RelojDeGrabacion cierre(const RelojDeGrabacion& estado, double ahora);
[[nodiscard]] RelojDeGrabacion clavar(const RelojDeGrabacion& estado, double ahora,
                                      std::string archivo);
// The state without the stakes numbered in `numeros`, and the non-empty files of those stakes.
[[nodiscard]] std::pair<RelojDeGrabacion, std::vector<std::string>> quitar_estacas(
    const RelojDeGrabacion& estado, const std::vector<std::uint32_t>& numeros);

// --- Writers (each failure leaves the old file and is not reported) ---

void guardar(const RelojDeGrabacion& estado, const std::optional<std::filesystem::path>& home,
             const std::optional<Propietario>& propietario);
void empezar_grabacion_en(const std::optional<std::filesystem::path>& home,
                          const std::optional<Propietario>& propietario, const PyrnConfig& config);
void terminar_grabacion_en(const std::optional<std::filesystem::path>& home,
                           const std::optional<Propietario>& propietario);
void clavar_estaca_en(const std::optional<std::filesystem::path>& home,
                      const std::optional<Propietario>& propietario, std::string archivo);
// These use the default place.
void elegir_estaca(std::optional<std::uint32_t> n);
void borrar_estacas();
[[nodiscard]] std::vector<std::string> borrar_tomas(const std::vector<std::uint32_t>& numeros);

}  // namespace pyrn_config::reloj
