/*
 * Connects the game to the interface runtime: init prepares the first model, and the other
 * callbacks hand their arguments to free functions of the namespace that hold the behaviour. The
 * model moves through update and comes back changed, while the views and key handlers only read
 * it. Dropped files are ignored.
 */
#include "brimtal_vozudaz_quorvel/juego.hpp"

#include "brimtal_vozudaz_quorvel/arranque.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"
#include "brimtal_vozudaz_quorvel/teclas.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <brimtal_vozudaz_cli/identidad.hpp>

#include <std_streams/std_streams.hpp>

#include <cstdio>

namespace brimtal_vozudaz_quorvel {

Modelo Juego::init(quorvel_ui::Handle<Msg>& handle) {
  handle.spawn_periodic(PERIODO_TIC, [] { return Msg{msg::Tic{}}; });
  const auto args = argumentos_del_proceso();
  auto jugador = brimtal_vozudaz_cli::identidad_con_origen();
  if (!jugador) {
    (void)std_streams::standard_error().line("no pude resolver una identidad: pasa BRIMTAL_ID con 64 hex");
    // The code below dereferences `jugador`, so it relies on this call not returning.
    quorvel_ui::end_process(2);
  }
  if (const auto porque = score_inservible(args)) {
    (void)std_streams::standard_error().line(*porque);
    quorvel_ui::end_process(2);
  }
  // Comes after both checks, so a launch that ends with code 2 does not reach it.
  quitar_restos(archivos_de_estado(lugares_de(args)));
  return modelo_inicial(args, jugador->first, static_cast<std::uint8_t>(jugador->second));
}

Modelo Juego::update(Modelo modelo, Msg mensaje, quorvel_ui::Handle<Msg>& handle) {
  bool salir = false;
  // The namespace is spelled out because a plain `update` would name this member. `salir` is
  // filled by reference, and quitting is asked for only once the new model is in place.
  modelo = brimtal_vozudaz_quorvel::update(std::move(modelo), mensaje, salir);
  if (salir) handle.quit();
  return modelo;
}

quorvel_compositor::View<Msg> Juego::view(const Modelo& modelo) { return brimtal_vozudaz_quorvel::view(modelo); }

std::optional<quorvel_compositor::View<Msg>> Juego::view_overlay(const Modelo& modelo, float ancho, float alto) {
  return overlay(modelo, ancho, alto);
}

std::optional<Msg> Juego::on_key(const Modelo& modelo, const quorvel_entrada::KeyEvent& tecla) {
  return brimtal_vozudaz_quorvel::on_key(modelo, tecla);
}

std::optional<Msg> Juego::on_ime(const Modelo& modelo, const quorvel_entrada::ImeEvent& ime) {
  return brimtal_vozudaz_quorvel::on_ime(modelo, ime);
}

int Juego::on_close(Modelo& modelo) { return al_terminar(modelo, stdout, stderr); }

std::optional<Msg> Juego::on_file_drop(const Modelo&, const std::filesystem::path&) { return std::nullopt; }

}  // namespace brimtal_vozudaz_quorvel
