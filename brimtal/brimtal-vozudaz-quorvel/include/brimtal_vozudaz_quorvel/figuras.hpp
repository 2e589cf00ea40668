// The figures of the isometric board, all made of flat-shaded boxes: the face record, the box
// with its light fixed to the board, the beast (a free enemy), the fleece block (a frozen one)
// and the player's figure, with their colour tables; and the game's three outfits.
//
// Builders take the working camera (its `escala` already the fitted scale), the projection
// centre in window pixels and a face list they append to. No face is culled: the board sorts
// the faces by depth and paints them back to front.
#pragma once

#include "brimtal_vozudaz_quorvel/camara.hpp"

#include <quorvel_text/typesetter.hpp>
#include <quorvel_theme/theme.hpp>
#include <vector/brush.hpp>
#include <vector/geometry.hpp>
#include <vector/scene.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_quorvel::figuras {

using iso::Camara;
using iso::Punto3;
using vector::Color;

// The most corners a face has: the board is made of quads.
inline constexpr std::size_t MAX_ESQUINAS = 4;

// One projected polygon ready to paint. The corners are kept inline, so the several hundred
// faces of a frame cost no allocation each; the painter turns them into one reused path.
struct Cara {
  std::array<vector::Point, MAX_ESQUINAS> esquinas{};  // in window pixels, the first `n` used
  std::uint8_t n{0};
  double profundidad{0};  // mean depth of the corners; larger is nearer
  Color relleno;
  std::optional<Color> borde;

  // The closed outline through the corners, written over `camino` (its storage reused).
  void trazar(vector::BezPath& camino) const;
  [[nodiscard]] vector::BezPath camino() const {
    vector::BezPath c;
    trazar(c);
    return c;
  }
};

[[nodiscard]] constexpr Color de_bytes(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

inline constexpr std::array<Color, 5> TROPA{de_bytes(162, 108, 76), de_bytes(140, 92, 62), de_bytes(184, 126, 96),
                                            de_bytes(150, 102, 70), de_bytes(198, 142, 110)};
inline constexpr std::array<Color, 5> VELLON{de_bytes(228, 220, 202), de_bytes(206, 196, 178),
                                             de_bytes(176, 164, 146), de_bytes(146, 132, 116),
                                             de_bytes(120, 112, 104)};
inline constexpr Color PONCHO = de_bytes(158, 52, 44);

// Light of a face with outward unit normal n: 0.34 unlit, up to 0.8878 on top.
[[nodiscard]] double luz(double nx, double ny, double nz);

// A face through up to MAX_ESQUINAS corners, through a projection made once for many faces;
// further corners are a caller's fault and dropped.
[[nodiscard]] Cara cara(const iso::Proyeccion& proyeccion, std::span<const Punto3> esquinas, Color relleno,
                        std::optional<Color> borde);

// Six faces in the fixed order top, bottom, front (+z), back, right (+x), left; nothing for a
// height that is not above 0. `base` is the centre of the box's bottom.
void caja(const Camara& camara, double cx, double cy, Punto3 base, Punto3 tamano, Color color, Color sombra,
          std::vector<Cara>& caras);

// The beast of enemy number `indice` on (x, z), its head towards (fx, fz).
void bestia(const Camara& camara, double cx, double cy, double x, double z, double fx, double fz,
            std::size_t indice, Color sombra, std::vector<Cara>& caras);

// A fleece block on (x, z): its look depends only on where it stands. `altura` is 0 … about
// 1.12 while freezing and 1 at rest; `dispersion` spreads the tufts.
void vellon(const Camara& camara, double cx, double cy, double x, double z, double tamano, double altura,
            double dispersion, Color sombra, std::vector<Cara>& caras);

// The player's figure on (x, z), `salto` above the floor, `sentado` 0 standing … 1 seated.
void persona(const Camara& camara, double cx, double cy, double x, double z, double salto, double sentado,
             Color banda, Color sombra, std::vector<Cara>& caras);

// Orders the faces back to front (by depth, ascending); faces of equal depth keep their order.
void de_atras_adelante(std::vector<Cara>& caras);

// The random seed of a fleece block at (x, z).
[[nodiscard]] std::uint64_t semilla_vellon(double x, double z);

// --- Small helpers ---

// `texto` at `tamano` (line height 1) centred on (x + w/2, y + (fila + 0.5)·h).
void letrero(vector::Scene& scene, quorvel_text::Typesetter& typesetter, double x, double y, double w, double h,
             std::string_view texto, float tamano, Color color, double fila);

[[nodiscard]] Color con_alfa(Color color, float a);
// The five colours of each table as they look on a top face over `sombra`.
[[nodiscard]] std::array<Color, 5> paleta_tropa(Color sombra);
[[nodiscard]] std::array<Color, 5> paleta_vellon(Color sombra);
[[nodiscard]] double distancia_tono(Color a, Color b);
[[nodiscard]] bool se_distinguen(Color a, Color b);

// --- Outfits ---

struct Traje {
  std::string_view nombre;
  std::string_view titulo;
  std::array<std::string_view, 3> leyendas;  // the player, the enemies, the blocks
  quorvel_theme::Theme tema;
  double desorden{0};  // fleece disorder; also the flat board's block corner radius
};

// The three outfits in order. Their themes are built on first use, so the table can be read
// from any static initialiser.
struct TablaTrajes {
  [[nodiscard]] const Traje& operator[](std::size_t i) const;
  [[nodiscard]] static constexpr std::size_t size() { return 3; }
};
inline constexpr TablaTrajes TRAJES{};

// The outfit of the model's counter, which counts modulo 3.
[[nodiscard]] inline const Traje& traje_de(std::size_t contador) { return TRAJES[contador % TablaTrajes::size()]; }

}  // namespace brimtal_vozudaz_quorvel::figuras
