// The game's state: one `Modelo` per process, moved through every update, never copied.
//
// It owns the running match (engine and signed log writer), the history of worlds tried, the
// seed field and the clipboard handed to it, the camera, the animations and what the footer
// and banner show. The engine's own numbers (board, floor, turns, score) live inside
// `sesion` and are read there; `jugadas` is kept only to undo by replaying.
#pragma once

#include "brimtal_vozudaz_quorvel/archivo_score.hpp"
#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"
#include "brimtal_vozudaz_quorvel/camara.hpp"
#include "brimtal_vozudaz_quorvel/campo.hpp"
#include "brimtal_vozudaz_quorvel/guardado.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"
#include "brimtal_vozudaz_quorvel/semilla_escrita.hpp"
#include "brimtal_vozudaz_quorvel/turno.hpp"

#include <brimtal_vozudaz_core/diagnostico.hpp>
#include <brimtal_vozudaz_core/historial.hpp>
#include <brimtal_vozudaz_core/sesion.hpp>
#include <scroll/scroll.hpp>
#include <text_editor_core/clipboard.hpp>
#include <veska_core/identity.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_quorvel {

using brimtal_vozudaz_core::Historial;
using brimtal_vozudaz_core::Sesion;
using veska_core::identity::Seed;

inline constexpr std::uint64_t MASCARA_NIVEL = (std::uint64_t{1} << 61) - 1;
// How long the end of the run waits for another copy of the game writing one of its files.
inline constexpr std::chrono::milliseconds ESPERA_AL_TERMINAR{1000};
// And how much longer for a write that does not return (a stuck network file system): then its
// content counts as unwritten.
inline constexpr std::chrono::milliseconds MARGEN_AL_TERMINAR{1000};
// The longest the end of the run waits for the saves (`Modelo::terminar_guardado`).
inline constexpr std::chrono::milliseconds PLAZO_DE_GUARDADO = ESPERA_AL_TERMINAR + MARGEN_AL_TERMINAR;

// The figure of a floor just won for the first time in this match, and the count then.
struct Ganado {
  brimtal_vozudaz_core::Celdas figura{};
  std::uint32_t ganados{0};
};

// Where a menu opened from the side panel is anchored, in window pixels, and how wide the window
// was then (0 when no frame had told yet). The panel sits against the window's right edge, so
// when the window changes width the anchor moves with that edge, as the panel does.
struct AnclaNiveles {
  float x{0};
  float y{0};
  float ancho{0};
  float ventana{0};
  // The anchor's x in a window `ancho_ventana` wide.
  [[nodiscard]] float x_en(float ancho_ventana) const { return ventana > 0 ? x + (ancho_ventana - ventana) : x; }
};

struct AnclaEdicion {
  float x{0};
  float y{0};
  float ventana{0};
  [[nodiscard]] float x_en(float ancho_ventana) const { return ventana > 0 ? x + (ancho_ventana - ventana) : x; }
};

// The dead-end warnings of one board.
struct AvisosDelPiso {
  brimtal_vozudaz_core::Piso piso;
  std::vector<brimtal_vozudaz_core::Aviso> avisos;
};

struct Modelo {
  TextInputState campo;
  Sesion sesion;
  std::filesystem::path salida;
  std::string autor;  // the first 16 hex digits of the match's public author key
  Historial historial;
  std::filesystem::path ruta_historial;
  std::vector<std::uint8_t> jugadas;
  std::optional<Ganado> ultimo_ganado;
  std::optional<std::string> estado;
  std::optional<turno::Turno> turno;
  std::optional<AnclaNiveles> menu_niveles;
  Seed identidad;  // the player's private seed: never shown, wiped with the model
  std::size_t traje{0};
  iso::Camara camara;
  std::optional<std::string_view> error;  // always one of the fixed texts
  std::optional<turno::Paseo> paseo;
  std::optional<AnclaEdicion> menu_edicion;
  std::uint32_t fecha{0};
  std::uint32_t mejor{0};
  float quieto{0};
  float festejo{0};
  float fundido{0};
  float sentado{0};
  bool vista_iso{true};
  std::uint8_t origen{1};
  std::optional<brimtal_vozudaz_core::Pos> reposo;
  bool foco{false};
  std::unique_ptr<quorvel_widget_text_editor_core::Clipboard> portapapeles;
  bool panel{true};
  Diente diente{Diente::LaJugada};
  // Why the last save of this match's file failed; none once a save succeeds. The quit report
  // must not call a failed save a success. Undo keeps it with `estado`: no file is written
  // then, so both still describe the file as its last write left it.
  std::optional<std::string> fallo_guardado;
  // One writer per entry of `ESCRITURAS` (archivos_de_estado.hpp), from its first write on: the
  // history's and the score file's, which holds the file (see archivo_score.hpp). They go with
  // the run into every state that replaces this one, so writes stay in order: undo keeps the
  // score's (the rebuilt match goes on writing the same file), and another world takes it over
  // for its own file, so the old file's last write needs no wait and lands before the new file's
  // first; an old file whose last write failed is tried again with every later save, and named
  // at the end of the run while it still fails.
  std::array<std::unique_ptr<GuardadoEnFondo>, ESCRITURAS.size()> guardados;
  // How far the history tab's list is scrolled, in pixels from its first row, and the height its
  // box had in the last frame, within which the wheel keeps it (the view writes it).
  float desplazamiento_mundos{0};
  quorvel_widget_scroll::AltoVisible alto_mundos;
  // The window's size in the last frame, as the overlay was asked for it: a menu opening now is
  // anchored in a window of that size.
  quorvel_widget_scroll::TamanoVisible ventana;
  // Set by `Salir` once the last save is asked for, and by the end of the run (`al_terminar`)
  // once it is over: from then on every message is ignored (keys still queued behind the quit
  // key, ticks), so that neither the match nor its files change after the end has described
  // them. Set when the end comes, it asks that end for the quit report: only `q` prints one.
  bool saliendo{false};
  // The warnings of the last board `avisos` was asked about: the view and the tick both ask in
  // every frame, and the check walks the board.
  mutable std::optional<AvisosDelPiso> avisos_vistos;

  // Wraps a freshly created match; loads the history file.
  [[nodiscard]] static Modelo con_sesion(Sesion sesion, std::uint32_t fecha, const Seed& identidad,
                                         std::filesystem::path salida);
  // The same without reading the history file, for a state that takes the history of the one
  // it replaces: an empty history and no path to it until then.
  [[nodiscard]] static Modelo sin_historial(Sesion sesion, std::uint32_t fecha, const Seed& identidad,
                                            std::filesystem::path salida);
  // Where a match for another seed is saved: "brimtal-vozudaz-{fecha}-{vozudaz}.obj".
  [[nodiscard]] static std::filesystem::path salida_de(std::uint32_t fecha, std::uint64_t vozudaz);
  // The match of the seed of the day of `fecha`; `espera` says who waits for its first floor.
  [[nodiscard]] static Modelo nuevo(std::uint32_t fecha, const Seed& identidad, std::filesystem::path salida,
                                    brimtal_vozudaz_core::Espera espera = brimtal_vozudaz_core::Espera::Alguien);

  // The match's seed is the seed of the day of its date.
  [[nodiscard]] bool es_del_dia() const;
  // The match is over, or the board reports a dead end.
  [[nodiscard]] bool perdido() const;
  // The current seed in decimal.
  [[nodiscard]] std::string vozudaz() const;

  [[nodiscard]] const brimtal_vozudaz_core::Vozudaz& motor() const { return sesion.motor; }
  // The board's dead-end warnings, as the engine's `avisos`; checked again only when the board
  // differs from the last one asked about.
  [[nodiscard]] const std::vector<brimtal_vozudaz_core::Aviso>& avisos() const;

  // Asks for the signed score file to be written and returns at once; `estado` and
  // `fallo_guardado` follow when the write's outcome is collected. The first save of a match
  // that finds its file held by another running match, or holding moves already, writes beside
  // it instead, says so on standard error and moves `salida` there.
  void guardar();
  // The writer of `escritor`'s file; null before its first write.
  [[nodiscard]] GuardadoEnFondo* guardado(Escritor escritor) const { return guardados[indice_de(escritor)].get(); }

  // Takes in the outcome of the newest finished write of each file, if any, without waiting.
  void recoger_guardado();
  // Waits until every write asked (score and history) has landed, then takes in their outcomes;
  // the score's comes last, so `estado` ends up describing the score file.
  void esperar_guardado();
  // The end of the run, whichever way it comes: what is still asked lands, every write that
  // failed is tried once more, and no write waits more than `ESPERA_AL_TERMINAR` for another copy
  // of the game that holds its file, nor more than `MARGEN_AL_TERMINAR` past that for a disk
  // that does not answer (`PLAZO_DE_GUARDADO` in all); then the outcomes are taken in as
  // `esperar_guardado` does, without a word on standard error (the report that follows names
  // what is still unwritten).
  void terminar_guardado();
  // Makes `cambio` on `historial` and asks for it to be made on the history file too, and
  // returns at once; the file's writer makes it on what the file holds then, so that another
  // copy of the game sharing the file loses none of its worlds. When the write's outcome is
  // collected, a failure sets `estado` and is reported on standard error as well, so a later
  // status cannot hide it; a success changes nothing. A failed change stays asked, made again
  // with the next one.
  void anotar_mundos(const brimtal_vozudaz_core::Cambio& cambio);
};

// A match on `vozudaz` keyed by the player's seed (the seed is wiped after use).
[[nodiscard]] Sesion sesion_de(std::uint32_t fecha, const Seed& identidad, std::uint64_t vozudaz,
                               brimtal_vozudaz_core::Espera espera = brimtal_vozudaz_core::Espera::Alguien);

// The seed of the day: SplitMix64's output of fecha, top three bits cleared.
[[nodiscard]] std::uint64_t vozudaz_del_dia(std::uint32_t fecha);
// The next world after seed s (all 64 bits count, so also its level).
[[nodiscard]] std::uint64_t vozudaz_derivada(std::uint64_t s);
// The starting level of a seed: its top three bits, 5 … 7 counting as 0 … 2.
[[nodiscard]] constexpr std::uint32_t nivel_inicial(std::uint64_t vozudaz) {
  return static_cast<std::uint32_t>((vozudaz >> 61) % 5);
}
// The same board bits with level row `fila` (mod 5) in the top three bits.
[[nodiscard]] constexpr std::uint64_t con_nivel(std::uint64_t vozudaz, std::size_t fila) {
  return (static_cast<std::uint64_t>(fila % 5) << 61) | (vozudaz & MASCARA_NIVEL);
}

// What the seed field holds (see semilla_escrita.hpp).
[[nodiscard]] SemillaEscrita vozudaz_escrita(const Modelo& modelo);

}  // namespace brimtal_vozudaz_quorvel
