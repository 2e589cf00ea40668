// The game's state played headlessly beside the real window: the same start-up, the same keys
// and messages, so the test knows what the player must see. It lays the screen out with the
// compositor's test mount (where a banner or a field is) and paints it with the CPU rasteriser
// (what the window must show once the animations have come to rest).
#pragma once

#include "jugador_x.hpp"

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>
#include <test_support/temp_dir.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Montaje = quorvel_compositor::testing::TestMount<brimtal_vozudaz_quorvel::Msg>;

class Espejo {
 public:
  // Starts as the program does with `args` (without the program name) and `BRIMTAL_ID`. The
  // files it writes go to a temporary folder, which is also the working folder while it lives.
  Espejo(const std::vector<std::string>& args, const std::string& brimtal_id);
  ~Espejo();
  Espejo(const Espejo&) = delete;
  Espejo& operator=(const Espejo&) = delete;

  // A key press as the window would get it for an xdotool key name ("Right", "space", "t").
  void tecla(const std::string& nombre);
  // The message that key gives now, if any.
  [[nodiscard]] std::optional<brimtal_vozudaz_quorvel::Msg> mensaje_de(const std::string& nombre) const;
  // Handles one message, then waits until the files it asked to write are written and their
  // outcome taken in.
  void enviar(const brimtal_vozudaz_quorvel::Msg& mensaje);
  // Ticks until the turn animation, the celebration, the end fade and any walk are over and
  // the figure has sat down or stood up, and no further: the picture the window holds until
  // the idle figure starts hopping five seconds after the last move (and between hops).
  void reposar();

  [[nodiscard]] const brimtal_vozudaz_quorvel::Modelo& modelo() const { return *modelo_; }
  [[nodiscard]] Montaje montar(int ancho, int alto) const;
  // The open menu laid out for a window of this size; none without one.
  [[nodiscard]] std::optional<Montaje> montar_menu(int ancho, int alto) const;
  // The main view painted at this size.
  [[nodiscard]] Imagen pintar(int ancho, int alto) const;

 private:
  test_support::TempDir dir_;
  std::filesystem::path antes_;
  std::vector<std::pair<std::string, std::optional<std::string>>> entorno_;
  std::unique_ptr<brimtal_vozudaz_quorvel::Modelo> modelo_;
};

// A rectangle of window pixels, [x0, x1) × [y0, y1).
struct Region {
  int x0{0}, y0{0}, x1{0}, y1{0};
  [[nodiscard]] bool vacia() const { return x1 <= x0 || y1 <= y0; }
};
// The pixels a laid-out rectangle covers, clipped to the picture.
[[nodiscard]] Region region_de(const quorvel_compositor::Rect& r, const Imagen& dentro);
[[nodiscard]] Region toda(const Imagen& imagen);

// How two pictures of one size differ inside a region: the number of pixels whose channels
// differ by more than `tolerancia`, and the box around them.
struct Diferencia {
  std::size_t pixeles{0};
  Region caja{};
};
[[nodiscard]] Diferencia diferencia(const Imagen& a, const Imagen& b, Region donde, int tolerancia = 2);

// The texts of the mounted nodes that overlap a region, in pre-order: what the player looks at
// there.
[[nodiscard]] std::vector<std::string> textos_en(const Montaje& m, Region donde);
// The first node (pre-order) that takes clicks at a point: the isometric board.
[[nodiscard]] std::optional<std::size_t> tablero(const Montaje& m);
// The first text node after the node whose text is `etiqueta`: a data row's value.
[[nodiscard]] std::optional<std::size_t> valor_de(const Montaje& m, std::string_view etiqueta);
// A point over no node that reacts to the pointer, so that resting the pointer there shows no
// hover colour.
[[nodiscard]] std::optional<std::pair<int, int>> punto_quieto(const Montaje& m, int ancho, int alto);
// The colour most pixels have.
[[nodiscard]] Pixel color_dominante(const Imagen& imagen);

}  // namespace e2e
