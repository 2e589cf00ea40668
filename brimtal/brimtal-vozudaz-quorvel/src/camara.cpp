/*
 * Converts between board space and screen pixels for an orbiting camera without perspective, and
 * turns clicks and arrow keys into moves. A point is turned by theta about the vertical axis,
 * tilted by phi and scaled by k. Proyeccion goes from board to screen and celda_continua undoes it
 * on the floor plane; they agree only while encajar and celda_continua use the same scale and
 * centre. Moves are numbered 0 up, 1 down, 2 left and 3 right, as seen with theta at 0.
 */
#include "brimtal_vozudaz_quorvel/camara.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <algorithm>
#include <cmath>

namespace brimtal_vozudaz_quorvel::iso {

namespace {

// Board units the fitted view must hold across (and, times sin phi plus cos phi, down).
constexpr double EXTENSION = 10.567062032561369;
constexpr double MARGEN = 52;
constexpr double ESCALA_MIN = 22;
constexpr double ESCALA_MAX = 220;

// One move with its unit step on the floor: x runs along the columns, z along the rows.
struct Direccion {
  std::uint8_t jugada;
  double x;
  double z;
};
// Clockwise as seen from above: right, down, left, up.
constexpr std::array<Direccion, 4> DIRECCIONES{{{3, 1, 0}, {1, 0, 1}, {2, -1, 0}, {0, 0, -1}}};
// Same clockwise order as orden_de_pantalla returns, starting at the right, so one index serves
// both.
constexpr std::array<std::string_view, 4> FLECHAS{"→", "↓", "←", "↑"};

// The board point under a node-local pixel on the floor plane, as (column, row) before rounding.
std::pair<double, double> celda_continua(const Camara& camara, double x, double y, double ancho, double alto) {
  // Must equal the k of encajar for the same size, or clicks drift away from the drawn cells. The
  // division by sp below needs phi above zero.
  const double k = escala_ajustada(camara.phi, ancho, alto) * camara.zoom;
  const double ct = std::cos(camara.theta), st = std::sin(camara.theta);
  const double cp = std::cos(camara.phi), sp = std::sin(camara.phi);
  const double u = (x - ancho / 2) / k;
  const double v = (y - (cp * k / 2 + alto / 2)) / (sp * k);
  // The board's centre is the origin and its cells are numbered 0 to 5, hence 2.5: u = v = 0 gives
  // (2.5, 2.5), the corner shared by the four middle cells.
  return {ct * u - st * v + 2.5, ct * v + st * u + 2.5};
}

// Nearest integer, halves away from zero, when it lies in [0, 6); NaN never does.
std::optional<std::int8_t> en_tablero(double valor) {
  const double r = std::round(valor);
  // The negated test also catches NaN, whose comparisons are all false, before the cast. A value
  // of -0.4 still counts as cell 0, while 5.5 rounds to 6 and is off the board.
  if (!(r >= 0 && r < 6)) return std::nullopt;
  return static_cast<std::int8_t>(r);
}

}  // namespace

Camara Camara::acercar(double factor) const {
  Camara c = *this;
  c.zoom = std::clamp(zoom * factor, ZOOM_MIN, ZOOM_MAX);
  return c;
}

Camara Camara::orbitar(double d_theta, double d_phi) const {
  Camara c = *this;
  // fmod keeps the sign of its first argument: 0.1 turned by -0.3 gives -0.2, which the next step
  // lifts to 2π - 0.2.
  double t = std::fmod(theta + d_theta, TAU);
  if (t < 0) t += TAU;
  // fmod of a value just below zero can round up to exactly 2π once shifted.
  if (t >= TAU) t = 0;
  c.theta = t;
  c.phi = std::clamp(phi + d_phi, PHI_MIN, PHI_MAX);
  return c;
}

// Reads `escala` from the camera, so pixel positions are right only for one that encajar has
// fitted.
Proyeccion Proyeccion::de(const Camara& camara, double cx, double cy) {
  return {std::cos(camara.theta), std::sin(camara.theta), std::cos(camara.phi), std::sin(camara.phi),
          camara.escala * camara.zoom, cx, cy};
}

vector::Point Proyeccion::punto(Punto3 p) const {
  const double xr = p.x * ct + p.z * st;
  const double zr = p.z * ct - p.x * st;
  // Screen y grows downwards, so height is subtracted while points nearer the viewer move down.
  return {cx + k * xr, cy + k * (sp * zr - cp * p.y)};
}

// Grows towards the viewer, so ascending order is back to front.
double Proyeccion::profundidad(Punto3 p) const {
  const double zr = p.z * ct - p.x * st;
  return cp * zr + sp * p.y;
}

double escala_ajustada(double phi, double ancho, double alto) {
  const double sw = std::max(ancho - MARGEN, 1.0) / EXTENSION;
  // The sine term is the tilted floor and the cosine term one unit of height. At 600 by 600 seen
  // from straight above, both scales are 548 / 10.567, about 51.9. The floor of 1.0 keeps tiny
  // views positive, and the clamp then raises them to ESCALA_MIN, where the board may overflow.
  const double sh = std::max(alto - MARGEN, 1.0) / (EXTENSION * std::sin(phi) + std::cos(phi));
  return std::clamp(std::min(sw, sh), ESCALA_MIN, ESCALA_MAX);
}

Encaje encajar(const Camara& camara, double ancho, double alto) {
  const double s = escala_ajustada(camara.phi, ancho, alto);
  const double k = s * camara.zoom;
  // The centre drops by half of one projected unit of height, so that the floor and what stands on
  // it are centred together.
  return {camara.theta, camara.phi, camara.zoom, s, ancho / 2, alto / 2 + std::cos(camara.phi) * k / 2};
}

std::array<std::uint8_t, 4> orden_de_pantalla(const Camara& camara) {
  const Proyeccion p = Proyeccion::de(camara, 0, 0);
  std::size_t mejor = 0;
  double mejor_q = 0, mejor_dy = 0;
  for (std::size_t i = 0; i < DIRECCIONES.size(); ++i) {
    const auto [dx, dy] = p.punto({DIRECCIONES[i].x, 0, DIRECCIONES[i].z});
    const double q = dx / std::max(std::hypot(dx, dy), 1e-9);
    // At theta = 45° moves 3 and 1 point equally far right; the tolerance treats them as tied and
    // the one lower on screen wins, giving the order 1, 2, 0, 3. Without it, rounding would
    // decide.
    const bool gana = i == 0 || q > mejor_q + 1e-6 || (std::abs(q - mejor_q) <= 1e-6 && dy > mejor_dy);
    if (gana) {
      mejor = i;
      mejor_q = q;
      mejor_dy = dy;
    }
  }
  std::array<std::uint8_t, 4> orden{};
  for (std::size_t i = 0; i < 4; ++i) orden[i] = DIRECCIONES[(mejor + i) % 4].jugada;
  return orden;
}

std::uint8_t jugada_de_camara(const Camara& camara, std::uint8_t tecla) {
  // Key directions up, down, left, right pick the screen order's entries 3, 1, 2, 0.
  constexpr std::array<std::size_t, 4> ENTRADA{3, 1, 2, 0};
  // Has to come before the lookup, as ENTRADA covers only the four directions.
  if (tecla >= JUGADA_ESPERAR) return tecla;  // wait and restart pass through
  return orden_de_pantalla(camara)[ENTRADA[tecla]];
}

// Inverse of the screen order: at theta = 45° move 1 shows "→". Anything but the four directions
// gets the dot.
std::string_view tecla_hacia(const Camara& camara, std::uint8_t jugada) {
  const auto orden = orden_de_pantalla(camara);
  for (std::size_t i = 0; i < 4; ++i) {
    if (orden[i] == jugada) return FLECHAS[i];
  }
  return "·";
}

std::optional<std::pair<std::int8_t, std::int8_t>> celda_en(const Camara& camara, double x, double y, double ancho,
                                                            double alto) {
  const auto [c, r] = celda_continua(camara, x, y, ancho, alto);
  const auto columna = en_tablero(c);
  const auto fila = en_tablero(r);
  if (!columna || !fila) return std::nullopt;
  return std::pair{*columna, *fila};
}

std::uint8_t tocar(const Camara& camara, std::uint8_t jugador_x, std::uint8_t jugador_y, double x, double y,
                   double ancho, double alto) {
  const auto celda = celda_en(camara, x, y, ancho, alto);
  if (!celda) return NINGUNA;
  const auto columna = static_cast<std::uint8_t>(celda->first);
  const auto fila = static_cast<std::uint8_t>(celda->second);
  // 8-bit differences: a player on the edge has no neighbour beyond it.
  const auto menos = [](std::uint8_t v) { return static_cast<std::uint8_t>(v - 1); };
  const auto mas = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); };
  // With the player in row 0, menos gives 255, which no row from 0 to 5 equals. The player's own
  // cell and the diagonals match none of these tests.
  if (columna == jugador_x && fila == menos(jugador_y)) return 0;
  if (columna == jugador_x && fila == mas(jugador_y)) return 1;
  if (fila == jugador_y && columna == mas(jugador_x)) return 3;
  if (fila == jugador_y && columna == menos(jugador_x)) return 2;
  return NINGUNA;
}

}  // namespace brimtal_vozudaz_quorvel::iso
