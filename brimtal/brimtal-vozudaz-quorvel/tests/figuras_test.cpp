/*
 * Checks the box-built figures of the board, their colours, the outfits and the painting order.
 * caja turns a box into six shaded Cara faces, each with a projected outline, a fill and a depth;
 * bestia, persona and vellon put faces of this kind into the same sort of vector.
 * de_atras_adelante then orders faces by depth so that nearer ones paint over farther ones.
 * Several tests compare faces exactly or pick them by index, so they depend on the order in which
 * boxes and faces are appended.
 */
#include "brimtal_vozudaz_quorvel/figuras.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace brimtal_vozudaz_quorvel::figuras;
using brimtal_vozudaz_quorvel::iso::Camara;

constexpr Color SOMBRA{0.08f, 0.07f, 0.06f, 1.0f};
// The azimuth is 7π/4. Elevation, zoom and scale are fixed here too, so these tests do not depend
// on the defaults of Camara.
const Camara CAMARA{5.497787143782138, 0.5236, 1.0, 50.0};

TEST(Figuras, FaceCounts) {
  std::vector<Cara> caras;
  bestia(CAMARA, 300, 300, 0.5, -1.5, 1, 0, 0, SOMBRA, caras);
  // Counts are multiples of the six faces of a box: 42 is seven boxes, 96 is sixteen and 36 is
  // six. The vector is cleared between calls so that each count belongs to one figure.
  EXPECT_EQ(caras.size(), 42u);
  caras.clear();
  persona(CAMARA, 300, 300, 0, 0, 0, 0, SOMBRA, SOMBRA, caras);
  EXPECT_EQ(caras.size(), 96u);
  caras.clear();
  persona(CAMARA, 300, 300, 0, 0, 0.1, 1, SOMBRA, SOMBRA, caras);
  EXPECT_EQ(caras.size(), 96u);
  for (double altura : {1.0, 1.12, 0.3}) {
    caras.clear();
    vellon(CAMARA, 300, 300, -0.5, 1.5, 0.84, altura, 0.8, SOMBRA, caras);
    EXPECT_EQ(caras.size(), 36u);
  }
}

TEST(Figuras, NothingOfZeroHeight) {
  std::vector<Cara> caras;
  caja(CAMARA, 0, 0, {0, 0, 0}, {1, 0, 1}, SOMBRA, SOMBRA, caras);
  caja(CAMARA, 0, 0, {0, 0, 0}, {1, -1, 1}, SOMBRA, SOMBRA, caras);
  // NaN fails every ordered comparison, so a guard written as height <= 0 would let it through;
  // the height has to be proved greater than zero.
  caja(CAMARA, 0, 0, {0, 0, 0}, {1, std::numeric_limits<double>::quiet_NaN(), 1}, SOMBRA, SOMBRA, caras);
  vellon(CAMARA, 0, 0, 0.5, 0.5, 0.84, 0, 0.8, SOMBRA, caras);
  EXPECT_TRUE(caras.empty());
}

TEST(Figuras, LightIsFixedToTheBoard) {
  const Color blanco{1, 1, 1, 1};
  const Color negro{0, 0, 0, 1};
  for (double theta : {0.0, 1.0, 3.0, 5.5}) {
    std::vector<Cara> caras;
    // With a white colour and a black shade, the red channel of the fill equals the light factor
    // itself, so it can be compared directly.
    caja(Camara{theta, 0.9, 1, 40}, 0, 0, {0, 0, 0}, {1, 1, 1}, blanco, negro, caras);
    ASSERT_EQ(caras.size(), 6u);
    // top, bottom, front, back, right, left
    const double esperado[] = {0.8878, 0.34, 0.34, 0.5842, 0.6172, 0.34};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(caras[i].relleno.r, esperado[i], 1e-6) << i;
    EXPECT_FALSE(caras[0].borde);
  }
}

TEST(Figuras, FaceDepthIsTheMeanOfItsCorners) {
  const Punto3 esquinas[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  const auto p = brimtal_vozudaz_quorvel::iso::Proyeccion::de(CAMARA, 10, 20);
  const Cara c = cara(p, esquinas, SOMBRA, Color{1, 0, 0, 1});
  EXPECT_NEAR(c.profundidad, (p.profundidad(esquinas[0]) + p.profundidad(esquinas[1]) + p.profundidad(esquinas[2])) / 3,
              1e-12);
  // Three corners give one move, two lines and a closing element.
  ASSERT_EQ(c.camino().elements().size(), 4u);
  EXPECT_EQ(c.camino().elements()[0].p[0], p.punto(esquinas[0]));
  EXPECT_EQ(c.camino().elements()[3].verb, vector::PathVerb::ClosePath);
  EXPECT_EQ(c.borde, (Color{1, 0, 0, 1}));
}

// Everything a face paints.
bool iguales(const std::vector<Cara>& a, const std::vector<Cara>& b) {
  // The four-iterator form also fails when the lengths differ. Values are compared exactly, so
  // both sides must round in the same way.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Cara& x, const Cara& y) {
    return x.camino() == y.camino() && x.profundidad == y.profundidad && x.relleno == y.relleno && x.borde == y.borde;
  });
}

// A box projects each of its eight corners once; its faces are exactly those built one by one
// from their four corners, over random boxes and cameras.
TEST(Figuras, BoxFacesEqualFacesBuiltCornerByCorner) {
  // The seed is fixed and printed on failure, so a failing round can be run again.
  const std::uint64_t semilla = 0x5eed0b0c5;
  std::mt19937_64 rng(semilla);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int vuelta = 0; vuelta < 500; ++vuelta) {
    // Braced initialisers are evaluated from left to right, so the draws from rng happen in a set
    // order; a call with parentheses would not promise that.
    const Camara camara{u(rng) * 2, 0.2 + std::abs(u(rng)) / 3, 0.5 + std::abs(u(rng)) / 2, 20 + 30 * std::abs(u(rng))};
    const double cx = 300 + 40 * u(rng), cy = 300 + 40 * u(rng);
    const Punto3 base{u(rng), std::abs(u(rng)) / 4, u(rng)};
    // The added 0.01 keeps the height above zero; a flat box would append no faces and the
    // comparison would fail.
    const Punto3 t{std::abs(u(rng)) / 3, std::abs(u(rng)) / 3 + 0.01, std::abs(u(rng)) / 3};
    const Color color{static_cast<float>(std::abs(u(rng)) / 3), 0.4f, 0.7f, 1};
    const Color sombra{0.1f, 0.05f, static_cast<float>(std::abs(u(rng)) / 3), 0.8f};
    std::vector<Cara> caja_hecha;
    caja(camara, cx, cy, base, t, color, sombra, caja_hecha);

    // The base point is the middle of the box's footprint, not its centre: x and z spread half the
    // size each way while y only goes up. A unit box at the origin covers -0.5 to 0.5 in x and z,
    // and 0 to 1 in y.
    const double x0 = base.x - t.x / 2, x1 = base.x + t.x / 2;
    const double y0 = base.y, y1 = base.y + t.y;
    const double z0 = base.z - t.z / 2, z1 = base.z + t.z / 2;
    struct Lado {
      std::array<Punto3, 4> esquinas;
      double nx, ny, nz;
    };
    // The sides are listed as top, bottom, front, back, right, left, the order in which caja
    // appends them. The corner order matters as well, since the outlines are compared element by
    // element.
    const std::array<Lado, 6> lados{{
        {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, 0, 1, 0},
        {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, 0, -1, 0},
        {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, 0, 0, 1},
        {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, 0, 0, -1},
        {{{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, 1, 0, 0},
        {{{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}}, -1, 0, 0},
    }};
    std::vector<Cara> una_a_una;
    for (const Lado& lado : lados) {
      const double l = luz(lado.nx, lado.ny, lado.nz);
      // Light blends from the shade at 0 to the full colour at 1: with l = 0.34, a shade of 0.1
      // and a colour of 0.4 give 0.202. The sum is done in double and narrowed once at the end,
      // and alpha comes from the shade alone.
      const auto m = [l](float p, float q) { return static_cast<float>(p + l * (q - p)); };
      const Color relleno{m(sombra.r, color.r), m(sombra.g, color.g), m(sombra.b, color.b), sombra.a};
      una_a_una.push_back(cara(brimtal_vozudaz_quorvel::iso::Proyeccion::de(camara, cx, cy), lado.esquinas, relleno, std::nullopt));
    }
    ASSERT_TRUE(iguales(caja_hecha, una_a_una)) << "seed " << semilla << ", round " << vuelta;
  }
}

TEST(Figuras, FleeceLooksDependOnlyOnWhereItStands) {
  std::vector<Cara> a, b, c;
  vellon(CAMARA, 300, 300, 0.5, -0.5, 0.84, 1, 0.8, SOMBRA, a);
  vellon(CAMARA, 300, 300, 0.5, -0.5, 0.84, 1, 0.8, SOMBRA, b);
  vellon(CAMARA, 300, 300, 1.5, -0.5, 0.84, 1, 0.8, SOMBRA, c);
  EXPECT_TRUE(iguales(a, b));
  // Compare the colours only: a shifted block differs in its look, not just its position.
  std::vector<Color> ca, cc;
  for (auto& f : a) ca.push_back(f.relleno);
  for (auto& f : c) cc.push_back(f.relleno);
  // One cell to the side must change at least one fill, so that neighbouring blocks do not all
  // look alike.
  EXPECT_NE(ca, cc);
}

TEST(Figuras, FleeceSeedSaturatesAndTreatsNaNAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(semilla_vellon(std::numeric_limits<double>::quiet_NaN(), 0), semilla_vellon(0, 0));
  // Converting an out-of-range double to an integer is undefined in C++, so huge and infinite
  // positions have to be limited first. Both end at the same extreme, and the two signs stay
  // apart.
  EXPECT_EQ(semilla_vellon(inf, 0), semilla_vellon(1e300, 0));
  EXPECT_EQ(semilla_vellon(-inf, 0), semilla_vellon(-1e300, 0));
  EXPECT_NE(semilla_vellon(inf, 0), semilla_vellon(-inf, 0));
  // Truncation towards zero: x·64 of 0.01 and -0.01 both give 0.
  EXPECT_EQ(semilla_vellon(0.01, 0), semilla_vellon(-0.01, 0));
  std::vector<Cara> caras;
  vellon(CAMARA, 0, 0, inf, 0, 0.84, 1, 0.8, SOMBRA, caras);  // does not crash
}

TEST(Figuras, EnemyFiveLooksLikeEnemyZero) {
  std::vector<Cara> a, b;
  bestia(CAMARA, 300, 300, 0, 0, 0, 1, 0, SOMBRA, a);
  bestia(CAMARA, 300, 300, 0, 0, 0, 1, 5, SOMBRA, b);
  // Index 5 must draw exactly what index 0 draws, colours included, so an index past the first
  // five looks still gives a valid figure.
  EXPECT_TRUE(iguales(a, b));
}

TEST(Figuras, SeatedFigureIsLower) {
  std::vector<Cara> de_pie, sentada;
  persona(CAMARA, 300, 300, 0, 0, 0, 0, SOMBRA, SOMBRA, de_pie);
  persona(CAMARA, 300, 300, 0, 0, 0, 1, SOMBRA, SOMBRA, sentada);
  // The pompom's top face is the last box's first face.
  const double y_pie = de_pie[90].camino().control_box().y0;
  const double y_sentada = sentada[90].camino().control_box().y0;
  // Screen y grows downwards, so the larger value is the lower figure.
  EXPECT_GT(y_sentada, y_pie);
}

TEST(Figuras, ColourHelpers) {
  // The factor is limited to the range 0 to 1 before it multiplies alpha: 2 acts as 1 and leaves
  // 0.5, and -1 acts as 0.
  EXPECT_EQ(con_alfa(Color{1, 1, 1, 0.5f}, 2).a, 0.5f);
  EXPECT_EQ(con_alfa(Color{1, 1, 1, 0.5f}, 0.5f).a, 0.25f);
  EXPECT_EQ(con_alfa(Color{1, 1, 1, 0.5f}, -1).a, 0);
  const auto p = paleta_tropa(Color{0, 0, 0, 0.7f});
  // A black shade leaves only light times colour, here about 0.564 for the top light of 0.8878.
  // Alpha is taken over from the shade.
  EXPECT_NEAR(p[0].r, 0.8878 * 162 / 255, 1e-6);
  EXPECT_EQ(p[0].a, 0.7f);
  EXPECT_NEAR(paleta_vellon(Color{0, 0, 0, 1})[4].b, 0.8878 * 104 / 255, 1e-6);
  // Red against blue differs by 255 in two channels, and the distance is their sum, not the
  // straight-line length of about 361.
  EXPECT_NEAR(distancia_tono(Color{1, 0, 0, 1}, Color{0, 0, 1, 1}), 510, 1e-4);
  // By that measure these greys are about 15.3 apart, too close to tell, while the next pair is
  // about 153 apart.
  EXPECT_FALSE(se_distinguen(Color{0.5f, 0.5f, 0.5f, 1}, Color{0.52f, 0.52f, 0.52f, 1}));
  EXPECT_TRUE(se_distinguen(Color{0.2f, 0.2f, 0.2f, 1}, Color{0.4f, 0.4f, 0.4f, 1}));
}

// The outfits carry the landed themes; these are their tokens as the outfits expect them.
TEST(Trajes, ThemesAgreeTokenByToken) {
  struct Esperado {
    const char* nombre;
    const char* tema;
    double desorden;
    std::array<const char*, 16> tokens;
  };
  const Esperado esperados[] = {
      {"kay", "Tarnu", 2.0, {"141311", "1E1C1A", "191816", "181715", "201E1C", "2A2825", "383531", "1A4A40", "282623",
                             "E8E6E0", "A09A90", "706B63", "E87461", "36332F", "2BD9A6", "2BD9A6"}},
      {"hanan", "Aurora", 6.0, {"081216", "0E1C22", "0C181E", "0A161C", "0E1E26", "142C34", "1E424E", "1E5A64",
                                "142E38", "D6E8E8", "82A8A8", "5A7878", "DC6E6E", "26464E", "50C8C8", "50C8C8"}},
      {"uku", "Sunset", 1.0, {"160E0E", "221616", "1C1212", "1C1212", "241816", "36221C", "4E3226", "784026", "38241C",
                              "EEDCC8", "AE8E78", "786050", "DC6464", "462E24", "E88C46", "E88C46"}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const Traje& t = TRAJES[i];
    const Esperado& e = esperados[i];
    EXPECT_EQ(t.nombre, e.nombre);
    EXPECT_EQ(t.tema.name, e.tema);
    EXPECT_EQ(t.desorden, e.desorden);
    const auto& th = t.tema;
    // This order must follow the columns of the expected strings, because tokens are matched by
    // position alone.
    const Color tokens[] = {th.bg_app, th.bg_panel, th.bg_panel_alt, th.bg_input, th.bg_input_focus, th.bg_button,
                            th.bg_button_hover, th.bg_selected, th.bg_row_hover, th.fg_text, th.fg_muted,
                            th.fg_placeholder, th.fg_destructive, th.border, th.border_focus, th.accent};
    for (std::size_t k = 0; k < 16; ++k) {
      // The six hex digits are split into bytes from the top: E87461 becomes 232, 116, 97.
      const unsigned v = static_cast<unsigned>(std::stoul(e.tokens[k], nullptr, 16));
      EXPECT_EQ(tokens[k], (de_bytes(v >> 16, (v >> 8) & 255, v & 255))) << e.tema << " token " << k;
    }
  }
  // Indices wrap around the three outfits, 4 giving 1. Comparing addresses shows that the table
  // entry itself is returned, not a copy.
  EXPECT_EQ(&traje_de(4), &TRAJES[1]);
  EXPECT_EQ(TRAJES[2].leyendas[1], "lo que repta — te sigue, y se arrea");
}

}  // namespace

namespace {

// The board's ordering against a plain stable sort of the same faces: many equal depths (and
// both zeros) so that the order among ties shows. Each face is tagged by its appended place.
TEST(Figuras, BackToFrontMatchesAStableSort) {
  // -0.0 and 0.0 compare equal, so they must keep their appended order; sorting by raw bits would
  // separate them. The two values near 0.25 are neighbouring doubles, which a key cut down to
  // float would merge.
  const double profundidades[] = {-1.5, -0.0, 0.0, 0.25, 0.25000000000000006, 3.0, -1e300, 1e300};
  for (std::uint64_t semilla = 1; semilla <= 200; ++semilla) {
    std::mt19937_64 rng(semilla);
    // Sizes run from 0 to 499, so the range covers empty and single-face lists, and eight depths
    // make ties common in the longer ones.
    const std::size_t n = rng() % 500;
    std::vector<Cara> caras(n);
    for (std::size_t i = 0; i < n; ++i) {
      caras[i].profundidad = profundidades[rng() % std::size(profundidades)];
      // The place goes into the first corner, which the ordering must carry along unchanged; it
      // tells apart faces of equal depth.
      caras[i].esquinas[0] = {static_cast<double>(i), 0};
      caras[i].n = 1;
    }
    std::vector<Cara> esperado = caras;
    // Smaller depth is farther away, so ascending order paints from back to front, and stability
    // keeps ties in the order they were appended.
    std::stable_sort(esperado.begin(), esperado.end(),
                     [](const Cara& a, const Cara& b) { return a.profundidad < b.profundidad; });
    de_atras_adelante(caras);
    ASSERT_EQ(caras.size(), esperado.size()) << "seed " << semilla;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(caras[i].esquinas[0], esperado[i].esquinas[0]) << "seed " << semilla << " place " << i;
      // Equality cannot tell the two zeros apart, so the sign bit shows that the sort has not
      // rewritten a stored depth of -0.0 as 0.0.
      ASSERT_EQ(std::signbit(caras[i].profundidad), std::signbit(esperado[i].profundidad)) << "seed " << semilla;
    }
  }
}

}  // namespace
