// The game as an application of the toolkit's runtime: `Juego` binds the contract to the
// model, the message handling, the views and the key controls.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <quorvel_compositor/view.hpp>
#include <quorvel_entrada/entrada.hpp>
#include <quorvel_ui/app.hpp>
#include <quorvel_ui/handle.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brimtal_vozudaz_quorvel {


struct Juego {
  using Model = Modelo;
  using Msg = brimtal_vozudaz_quorvel::Msg;
  static constexpr std::string_view title = "brimtal · vozudaz";
  // The least window that shows the main screen whole. Its width is the footer's: the help
  // beside the 520-pixel author line still fits on two lines (the flat board with its clue
  // boxes and the isometric one at its least scale need less beside the rail and the panel);
  // its height is the tallest panel tab's ("como se juega") under a banner. Smaller, the
  // footer loses the end of its help and the panel the end of its tab, with no way to reach
  // them.
  static constexpr quorvel_ui::WindowSize min_window_size{941, 625};

  // Starts the tick, reads the options, resolves the player (without one: a line on standard
  // error and exit status 2) and opens the match of the seed of the day.
  static Modelo init(quorvel_ui::Handle<Msg>& handle);
  // After `Salir` the runtime is asked to end the run (see `on_close`).
  static Modelo update(Modelo modelo, Msg mensaje, quorvel_ui::Handle<Msg>& handle);
  static quorvel_compositor::View<Msg> view(const Modelo& modelo);
  // The open menu, placed for the window's current size.
  static std::optional<quorvel_compositor::View<Msg>> view_overlay(const Modelo& modelo, float ancho, float alto);
  static std::optional<Msg> on_key(const Modelo& modelo, const quorvel_entrada::KeyEvent& tecla);
  static std::optional<Msg> on_ime(const Modelo& modelo, const quorvel_entrada::ImeEvent& ime);
  // Dropped files are ignored.
  static std::optional<Msg> on_file_drop(const Modelo& modelo, const std::filesystem::path& ruta);
  // The end of the run, whichever way it came (q, the window closed, a signal, the display
  // lost): the saves are finished and what stays unwritten is named, with the quit report after
  // q (see `al_terminar`); the returned status, 0 or 1, is the process's.
  static int on_close(Modelo& modelo);
  // The longest `on_close` takes (see `al_terminar`).
  static constexpr std::chrono::milliseconds close_bound = PLAZO_AL_TERMINAR;
};

static_assert(quorvel_ui::App<Juego>);

}  // namespace brimtal_vozudaz_quorvel
