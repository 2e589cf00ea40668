/*
 * Turns the pieces of the board into flat faces that can be painted in depth order. Each piece is
 * a stack of axis-aligned boxes; every box is projected once, shaded by side and appended to a
 * list shared by all the pieces, and de_atras_adelante sorts that list after everything has been
 * added. The heaps take their variation from a generator seeded by position, so the same place
 * gives the same heap in every frame. The rest places text and compares colours as they look on a
 * top face.
 */
#include "brimtal_vozudaz_quorvel/figuras.hpp"

#include <brimtal_vozudaz_core/splitmix.hpp>
#include <quorvel_text/draw.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace brimtal_vozudaz_quorvel::figuras {

namespace {

using brimtal_vozudaz_core::GAMMA;
using brimtal_vozudaz_core::SplitMix64;
using iso::Proyeccion;

constexpr std::uint64_t CLAVE_Z = 0x2545F4914F6CDD1DULL;
constexpr std::uint64_t UMBRAL_MARCA = 0x5555555555555556ULL;
constexpr Color MARCA = de_bytes(152, 60, 136);

// Mixes the three colour channels linearly, 0 giving desde and 1 giving a. The alpha is not mixed:
// the result takes alfa as given.
Color hacia(Color desde, Color a, double t, float alfa) {
  const auto m = [t](float p, float q) { return static_cast<float>(p + t * (q - p)); };
  return {m(desde.r, a.r), m(desde.g, a.g), m(desde.b, a.b), alfa};
}

// A closed face through n corners, `esquina(i)` giving corner i on screen and its depth; the
// face lies at the mean of those depths.
template <typename Esquina>
Cara cara_cerrada(std::size_t n, Esquina esquina, Color relleno) {
  Cara c;
  double suma = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [q, profundidad] = esquina(i);
    c.esquinas[i] = q;
    suma += profundidad;
  }
  c.n = static_cast<std::uint8_t>(n);
  // No corners would mean dividing by zero, so an empty face gets depth 0.
  c.profundidad = n == 0 ? 0 : suma / static_cast<double>(n);
  c.relleno = relleno;
  return c;
}

Cara cara_proyectada(const Proyeccion& p, std::span<const Punto3> esquinas, Color relleno) {
  assert(esquinas.size() <= MAX_ESQUINAS);
  // With assertions compiled out, corners past MAX_ESQUINAS are dropped rather than written beyond
  // the array.
  return cara_cerrada(
      std::min(esquinas.size(), MAX_ESQUINAS),
      [&](std::size_t i) { return std::pair{p.punto(esquinas[i]), p.profundidad(esquinas[i])}; }, relleno);
}

void caja_con(const Proyeccion& p, Punto3 base, Punto3 t, Color color, Color sombra, std::vector<Cara>& caras) {
  // base is the centre of the bottom face and t holds full sizes, so the box rises from base.y.
  // The negated test also turns away a NaN height, which t.y <= 0 would let through.
  if (!(t.y > 0)) return;
  const double x0 = base.x - t.x / 2, x1 = base.x + t.x / 2;
  const double y0 = base.y, y1 = base.y + t.y;
  const double z0 = base.z - t.z / 2, z1 = base.z + t.z / 2;
  // The eight corners, numbered x | y << 1 | z << 2 (0 the low end, 1 the high end), are
  // projected once: each face takes four of them in the order that faces its normal.
  std::array<vector::Point, 8> en_pantalla;
  std::array<double, 8> profundidad;
  for (std::size_t i = 0; i < 8; ++i) {
    const Punto3 q{(i & 1) != 0 ? x1 : x0, (i & 2) != 0 ? y1 : y0, (i & 4) != 0 ? z1 : z0};
    en_pantalla[i] = p.punto(q);
    profundidad[i] = p.profundidad(q);
  }
  struct Lado {
    std::array<std::uint8_t, 4> esquinas;
    double nx, ny, nz;
  };
  // Consecutive corners differ in one bit, so each outline follows the edges and never crosses
  // itself: 2, 3, 7, 6 goes round the top face. The normals serve only for the light.
  static constexpr std::array<Lado, 6> LADOS{{
      {{2, 3, 7, 6}, 0, 1, 0},
      {{0, 1, 5, 4}, 0, -1, 0},
      {{4, 5, 7, 6}, 0, 0, 1},
      {{0, 1, 3, 2}, 0, 0, -1},
      {{1, 5, 7, 3}, 1, 0, 0},
      {{0, 4, 6, 2}, -1, 0, 0},
  }};
  // The boxes never rotate, so six light values computed once serve them all: about 0.89 for the
  // top, 0.62 for +x, 0.58 for -z and 0.34 for the other three.
  static const std::array<double, 6> LUCES = [] {
    std::array<double, 6> l{};
    for (std::size_t i = 0; i < LADOS.size(); ++i) l[i] = luz(LADOS[i].nx, LADOS[i].ny, LADOS[i].nz);
    return l;
  }();
  for (std::size_t i = 0; i < LADOS.size(); ++i) {
    const auto& e = LADOS[i].esquinas;
    caras.push_back(cara_cerrada(
        e.size(), [&](std::size_t j) { return std::pair{en_pantalla[e[j]], profundidad[e[j]]}; },
        hacia(sombra, color, LUCES[i], sombra.a)));
  }
}

Proyeccion proyeccion(const Camara& camara, double cx, double cy) { return Proyeccion::de(camara, cx, cy); }

// The generator's output function of v alone.
std::uint64_t mezclar(std::uint64_t v) {
  // The generator adds GAMMA to its state before mixing, so taking it off first makes the output
  // depend on v itself.
  SplitMix64 rng(v - GAMMA);
  return rng.siguiente();
}

std::uint64_t alto_por(std::uint64_t v, std::uint64_t n) {
  // The high half of the 128-bit product maps v evenly onto 0 to n - 1 without a division: v =
  // 2^63 with n = 9 gives 4.
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(v) * n) >> 64);
}

// Truncates towards zero into a signed 64-bit value, saturating at its ends; NaN gives 0.
std::int64_t entero_saturado(double v) {
  if (std::isnan(v)) return 0;
  // Converting a double outside the target's range is undefined in C++, so both ends are caught
  // before the cast.
  constexpr double TOPE = 9223372036854775808.0;  // 2^63
  if (v >= TOPE) return std::numeric_limits<std::int64_t>::max();
  if (v <= -TOPE) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace

void Cara::trazar(vector::BezPath& camino) const {
  camino.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0) {
      camino.move_to(esquinas[i]);
    } else {
      camino.line_to(esquinas[i]);
    }
  }
  camino.close_path();
}

// Faces turned away from the light are held at 0 before scaling, so none falls below 0.34.
double luz(double nx, double ny, double nz) { return std::max(0.0, 0.42 * nx + 0.83 * ny - 0.37 * nz) * 0.66 + 0.34; }

Cara cara(const Proyeccion& p, std::span<const Punto3> esquinas, Color relleno, std::optional<Color> borde) {
  Cara c = cara_proyectada(p, esquinas, relleno);
  c.borde = borde;
  return c;
}

void caja(const Camara& camara, double cx, double cy, Punto3 base, Punto3 tamano, Color color, Color sombra,
          std::vector<Cara>& caras) {
  caja_con(proyeccion(camara, cx, cy), base, tamano, color, sombra, caras);
}

// fx and fz move only the last two boxes, the neck and head, towards the facing side; legs and
// body stay put. With fx = 1 and fz = 0 the head is centred at x + 0.21. indice wraps round the
// table, so any value picks a colour.
void bestia(const Camara& camara, double cx, double cy, double x, double z, double fx, double fz,
            std::size_t indice, Color sombra, std::vector<Cara>& caras) {
  const Proyeccion p = proyeccion(camara, cx, cy);
  const Color c = TROPA[indice % TROPA.size()];
  const Color d = hacia(c, sombra, 0.45, 1.0f);
  const Punto3 pata{0.08, 0.13, 0.08};
  caja_con(p, {x - 0.13, 0, z - 0.11}, pata, d, sombra, caras);
  caja_con(p, {x + 0.13, 0, z - 0.11}, pata, d, sombra, caras);
  caja_con(p, {x - 0.13, 0, z + 0.11}, pata, d, sombra, caras);
  caja_con(p, {x + 0.13, 0, z + 0.11}, pata, d, sombra, caras);
  caja_con(p, {x, 0.13, z}, {0.40, 0.19, 0.34}, c, sombra, caras);
  caja_con(p, {x + 0.15 * fx, 0.28, z + 0.15 * fz}, {0.15, 0.12, 0.15}, c, sombra, caras);
  caja_con(p, {x + 0.21 * fx, 0.38, z + 0.21 * fz}, {0.19, 0.15, 0.19}, d, sombra, caras);
}

void de_atras_adelante(std::vector<Cara>& caras) {
  // The keys are sorted and each face moved once: a stable sort of the faces themselves moves
  // every path many times through its merge buffer. The index breaks ties, which keeps equal
  // depths in their appended order.
  std::vector<std::pair<double, std::uint32_t>> orden(caras.size());
  for (std::size_t i = 0; i < caras.size(); ++i) orden[i] = {caras[i].profundidad, static_cast<std::uint32_t>(i)};
  // Pairs compare by depth first and by index second, so the smallest profundidad ends up at the
  // front and is painted first.
  std::sort(orden.begin(), orden.end());
  std::vector<Cara> ordenadas;
  ordenadas.reserve(caras.size());
  for (const auto& [profundidad, i] : orden) ordenadas.push_back(std::move(caras[i]));
  caras = std::move(ordenadas);
}

std::uint64_t semilla_vellon(double x, double z) {
  // Positions are cut to steps of 1/64, so shifts too small to leave the step keep the heap
  // unchanged. The unsigned type lets the products wrap without undefined behaviour.
  const auto ux = static_cast<std::uint64_t>(entero_saturado(x * 64));
  const auto uz = static_cast<std::uint64_t>(entero_saturado(z * 64));
  return (ux * GAMMA) ^ (uz * CLAVE_Z);
}

void vellon(const Camara& camara, double cx, double cy, double x, double z, double tamano, double altura,
            double dispersion, Color sombra, std::vector<Cara>& caras) {
  const Proyeccion p = proyeccion(camara, cx, cy);
  SplitMix64 rng(semilla_vellon(x, z));
  caja_con(p, {x, 0, z}, {tamano, 0.17 * altura, tamano}, VELLON[rng.indice(2)], sombra, caras);

  std::optional<std::uint64_t> marcado;
  // The threshold is about a third of 2^64, so roughly two heaps in three get a mark, on one of
  // their five layers.
  if (rng.siguiente() >= UMBRAL_MARCA) marcado = rng.indice(5);

  for (std::uint64_t i = 0; i < 5; ++i) {
    // The order of the draws is part of the heap's look: adding, removing or swapping one changes
    // the heaps at every position.
    const std::uint64_t s = rng.estado;
    const std::uint64_t a = mezclar(s + GAMMA), b = mezclar(s + 2 * GAMMA), c = mezclar(s + 3 * GAMMA);
    rng.estado = s + 4 * GAMMA;
    const std::uint64_t h = alto_por(mezclar(rng.estado), 9);
    Color color = VELLON[rng.indice(5)];
    // This step is taken for unmarked layers too, so a mark does not shift the values of the
    // layers above it.
    rng.estado += GAMMA;
    if (marcado == i) {
      const double t = static_cast<double>(alto_por(mezclar(rng.estado), 35)) * 0.01 + 0.30;
      color = hacia(color, MARCA, t, 1.0f);
    }
    // a gives 0 to 21, so widths run from 0.34 to 0.55 before tamano. Offsets run from -0.12 to
    // 0.12 before dispersion.
    const double w = 0.34 + 0.01 * static_cast<double>(alto_por(a, 22));
    const double bx = static_cast<double>(alto_por(b, 21));
    const double bz = static_cast<double>(alto_por(c, 21));
    const double d = static_cast<double>(i);
    // Layers start 0.055 apart but are at least 0.1 thick, so each overlaps the next and no gap
    // shows.
    caja_con(p, {x + (bx - 10) * 0.012 * dispersion, (0.1 + 0.055 * d) * altura, z + (bz - 10) * 0.012 * dispersion},
             {w * tamano, (0.1 + 0.01 * static_cast<double>(h)) * altura, w * tamano}, color, sombra, caras);
  }
}

void persona(const Camara& camara, double cx, double cy, double x, double z, double salto, double sentado,
             Color banda, Color sombra, std::vector<Cara>& caras) {
  const Proyeccion p = proyeccion(camara, cx, cy);
  const double j = salto;
  const double s = std::clamp(sentado, 0.0, 1.0);
  // Standing, the legs are 0.19 high and yb is j + 0.19. Fully seated, l falls to 0.0152 and yb to
  // j - 0.0548, while the body gets 28% wider and 30% lower.
  const double l = 0.19 * (1 - 0.92 * s);
  const double yb = j + l - 0.07 * s;
  const double w = 1 + 0.28 * s;
  const double v = 1 - 0.3 * s;
  const double yh = yb + 0.2 * v;

  const Color pierna = de_bytes(74, 62, 54), piel = de_bytes(168, 116, 84), ocre = de_bytes(206, 148, 62);
  const Color rojo = de_bytes(168, 54, 46), lana = de_bytes(232, 222, 200);
  // The floor of 0.02 keeps the legs from becoming thinner than that when seated.
  const Punto3 tam_pierna{0.09, std::max(l, 0.02), 0.13 + 0.1 * s};
  caja_con(p, {x - 0.1, j, z + 0.03 * s}, tam_pierna, pierna, sombra, caras);
  caja_con(p, {x + 0.1, j, z + 0.03 * s}, tam_pierna, pierna, sombra, caras);
  caja_con(p, {x, yb - 0.03, z}, {0.26, 0.08, 0.22}, piel, sombra, caras);
  caja_con(p, {x, yb - 0.01, z}, {0.42 * w, 0.19 * v, 0.34 * w}, PONCHO, sombra, caras);
  caja_con(p, {x, yb + 0.12 * v, z}, {0.44 * w, 0.04, 0.36 * w}, banda, sombra, caras);
  caja_con(p, {x, yb + 0.16 * v, z}, {0.40 * w, 0.04, 0.32 * w}, ocre, sombra, caras);
  caja_con(p, {x, yh, z}, {0.20, 0.16, 0.18}, piel, sombra, caras);
  caja_con(p, {x - 0.115, yh - 0.04, z}, {0.05, 0.15, 0.12}, rojo, sombra, caras);
  caja_con(p, {x + 0.115, yh - 0.04, z}, {0.05, 0.15, 0.12}, rojo, sombra, caras);
  caja_con(p, {x - 0.115, yh - 0.07, z}, {0.05, 0.03, 0.12}, lana, sombra, caras);
  caja_con(p, {x + 0.115, yh - 0.07, z}, {0.05, 0.03, 0.12}, lana, sombra, caras);
  caja_con(p, {x, yh + 0.14, z}, {0.24, 0.04, 0.22}, lana, sombra, caras);
  caja_con(p, {x, yh + 0.18, z}, {0.23, 0.05, 0.21}, rojo, sombra, caras);
  caja_con(p, {x, yh + 0.23, z}, {0.22, 0.03, 0.20}, ocre, sombra, caras);
  caja_con(p, {x, yh + 0.26, z}, {0.20, 0.05, 0.18}, rojo, sombra, caras);
  caja_con(p, {x, yh + 0.31, z}, {0.09, 0.08, 0.09}, lana, sombra, caras);
}

void letrero(vector::Scene& scene, quorvel_text::Typesetter& typesetter, double x, double y, double w, double h,
             std::string_view texto, float tamano, Color color, double fila) {
  quorvel_text::TextBlock bloque;
  bloque.text = texto;
  bloque.size = tamano;
  bloque.line_height = 1.0f;
  bloque.colour = {color.r, color.g, color.b, color.a};
  const auto [ancho, alto] = typesetter.measure(bloque);
  bloque.x = x + 0.5 * w - ancho / 2.0;
  // fila counts in steps of h: 0 centres the text in the box at y, 1 in the one below. The block
  // has to be measured first because both offsets need its size.
  bloque.y = y + (fila + 0.5) * h - alto / 2.0;
  quorvel_text::draw_block(scene, typesetter, bloque);
}

Color con_alfa(Color color, float a) { return color.multiply_alpha(std::clamp(a, 0.0f, 1.0f)); }

namespace {
std::array<Color, 5> sobre_techo(const std::array<Color, 5>& tabla, Color sombra) {
  std::array<Color, 5> out{};
  // Uses the same mix and light as the top side in caja_con, so these are the colours a piece
  // shows from above.
  const double l = luz(0, 1, 0);
  for (std::size_t i = 0; i < tabla.size(); ++i) out[i] = hacia(sombra, tabla[i], l, sombra.a);
  return out;
}
double luminancia(Color c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
}  // namespace

std::array<Color, 5> paleta_tropa(Color sombra) { return sobre_techo(TROPA, sombra); }
std::array<Color, 5> paleta_vellon(Color sombra) { return sobre_techo(VELLON, sombra); }

// Compares green against the mean of red and blue, and red against blue. Greys give 0 in both, so
// brightness does not count: MARCA against any grey is 84 apart, from 60 - 144.
double distancia_tono(Color a, Color b) {
  const double verde_a = a.g - (a.r + a.b) / 2.0, verde_b = b.g - (b.r + b.b) / 2.0;
  const double rojo_a = a.r - a.b, rojo_b = b.r - b.b;
  return std::max(std::abs(verde_a - verde_b), std::abs(rojo_a - rojo_b)) * 255;
}

bool se_distinguen(Color a, Color b) {
  // Either test is enough: greys of 200 and 160 have no tone distance but differ by about 0.16 in
  // luminance, so they pass.
  return distancia_tono(a, b) >= 25 || std::abs(luminancia(a) - luminancia(b)) >= 0.1;
}

}  // namespace brimtal_vozudaz_quorvel::figuras
