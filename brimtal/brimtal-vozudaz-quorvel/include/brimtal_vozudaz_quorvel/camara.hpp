// The board camera and every mapping between the board and the screen.
//
// Board space: x = column - 2.5 to the right, z = row - 2.5 down the board, y the height above
// the floor, one unit per cell. The camera orbits the board's centre; screen y grows down, so
// height lifts a point up. Plain values, no state beyond the camera's four numbers.
#pragma once

#include <vector/geometry.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace brimtal_vozudaz_quorvel::iso {

inline constexpr double TAU = 6.283185307179586;
inline constexpr double CUARTO_DE_VUELTA = 1.5707963267948966;

// Invariants kept by its operations: theta in [0, 2π) after an orbit, phi in [0.18, 1.45],
// zoom in [0.55, 2.4].
struct Camara {
  double theta{5.497787143782138};  // azimuth, 7π/4
  double phi{0.5236};               // elevation; deliberately not exactly π/6
  double zoom{1.0};
  // Nominal pixels per board unit. The board painter replaces it by the fitted scale every
  // frame; only the direction test multiplies it in.
  double escala{62.0};

  bool operator==(const Camara&) const = default;

  [[nodiscard]] Camara acercar(double factor) const;
  [[nodiscard]] Camara orbitar(double d_theta, double d_phi) const;
};

inline constexpr double PHI_MIN = 0.18;
inline constexpr double PHI_MAX = 1.45;
inline constexpr double ZOOM_MIN = 0.55;
inline constexpr double ZOOM_MAX = 2.4;

struct Punto3 {
  double x{0};
  double y{0};
  double z{0};
  bool operator==(const Punto3&) const = default;
};

// The camera's angles and a scale k around a centre (cx, cy) in pixels.
struct Proyeccion {
  double ct{1}, st{0}, cp{1}, sp{0};
  double k{1};
  double cx{0}, cy{0};

  // k = escala × zoom of the camera.
  [[nodiscard]] static Proyeccion de(const Camara& camara, double cx, double cy);
  [[nodiscard]] vector::Point punto(Punto3 p) const;
  // Larger is nearer the viewer.
  [[nodiscard]] double profundidad(Punto3 p) const;
};

// Pixels per board unit that fit the board into a view of W × H pixels, in [22, 220].
[[nodiscard]] double escala_ajustada(double phi, double ancho, double alto);

// The fitted projection of a view: the camera with its fitted scale and the centre in
// node-local pixels.
struct Encaje {
  double theta{0};
  double phi{0};
  double zoom{1};
  double escala{22};
  double cx{0};
  double cy{0};
  bool operator==(const Encaje&) const = default;

  // The camera to project with (escala = the fitted scale).
  [[nodiscard]] Camara camara() const { return {theta, phi, zoom, escala}; }
};
[[nodiscard]] Encaje encajar(const Camara& camara, double ancho, double alto);

// The move bytes that go screen-right, screen-down, screen-left and screen-up, in that order.
[[nodiscard]] std::array<std::uint8_t, 4> orden_de_pantalla(const Camara& camara);
// The board move that goes the way of key direction `tecla` (0 up, 1 down, 2 left, 3 right on
// screen); any other byte is returned unchanged.
[[nodiscard]] std::uint8_t jugada_de_camara(const Camara& camara, std::uint8_t tecla);
// The arrow glyph of the screen direction of `jugada`, "·" for wait and restart.
[[nodiscard]] std::string_view tecla_hacia(const Camara& camara, std::uint8_t jugada);

inline constexpr std::uint8_t NINGUNA = 6;

// The cell (column, row) under a node-local point of a W × H board view, when both lie in 0 … 5.
[[nodiscard]] std::optional<std::pair<std::int8_t, std::int8_t>> celda_en(const Camara& camara, double x, double y,
                                                                          double ancho, double alto);
// The move meant by a click at node-local (x, y): 0 up, 1 down, 2 left, 3 right for the cells
// next to the player, NINGUNA for anything else.
[[nodiscard]] std::uint8_t tocar(const Camara& camara, std::uint8_t jugador_x, std::uint8_t jugador_y, double x,
                                 double y, double ancho, double alto);

}  // namespace brimtal_vozudaz_quorvel::iso
