/*
 * Checks the camera arithmetic of a six by six board with known angles and round trips. A Camara
 * holds azimuth, elevation, zoom and scale; orbitar and acercar return a changed camera, so calls
 * chain even from a const one. encajar fits a camera to a width and height, Proyeccion turns board
 * points into pixels, and celda_en and tocar go back from a pixel to a cell or a move. Moves are
 * numbered in board terms, 0 up, 1 down, 2 left, 3 right, and orden_de_pantalla ties them to what
 * the screen shows.
 */
#include "brimtal_vozudaz_quorvel/camara.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace brimtal_vozudaz_quorvel::iso;

TEST(Camara, DefaultCameraMapsEveryKeyToItself) {
  const Camara c;
  // The order starts at the move pointing furthest right and runs clockwise on the screen: here
  // right, down, left, up.
  EXPECT_EQ(orden_de_pantalla(c), (std::array<std::uint8_t, 4>{3, 1, 2, 0}));
  for (std::uint8_t k = 0; k < 6; ++k) EXPECT_EQ(jugada_de_camara(c, k), k) << int(k);
}

TEST(Camara, QuarterTurnRotatesTheKeys) {
  const Camara c = Camara{}.orbitar(CUARTO_DE_VUELTA, 0);
  // 7π/4 plus a quarter turn is 9π/4, which wraps to π/4.
  EXPECT_NEAR(c.theta, TAU / 8, 1e-12);
  // key: up, down, left, right → board move
  EXPECT_EQ(jugada_de_camara(c, 3), 1);
  EXPECT_EQ(jugada_de_camara(c, 1), 2);
  EXPECT_EQ(jugada_de_camara(c, 2), 0);
  EXPECT_EQ(jugada_de_camara(c, 0), 3);
  EXPECT_EQ(jugada_de_camara(c, 4), 4);
  EXPECT_EQ(jugada_de_camara(c, 5), 5);
  // This is the inverse lookup: key 3 plays move 1 above, so the arrow for move 1 is the right
  // one. Move 4 has no direction and gets a dot.
  EXPECT_EQ(tecla_hacia(c, 1), "→");
  EXPECT_EQ(tecla_hacia(c, 3), "↑");
  EXPECT_EQ(tecla_hacia(c, 4), "·");
}

TEST(Camara, FourQuarterTurnsComeBackAndEveryTurnKeepsTheKeysAPermutation) {
  Camara c;
  for (int i = 0; i < 4; ++i) {
    c = c.orbitar(CUARTO_DE_VUELTA, 0);
    auto orden = orden_de_pantalla(c);
    // Sorting yields 0, 1, 2, 3 only when no move is missing or repeated; a repeat would leave
    // some direction without a key.
    std::sort(orden.begin(), orden.end());
    EXPECT_EQ(orden, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
  }
  EXPECT_NEAR(c.theta, Camara{}.theta, 1e-9);
  EXPECT_EQ(orden_de_pantalla(c), orden_de_pantalla(Camara{}));
}

TEST(Camara, OrbitWrapsTheAzimuthAndClampsTheElevationAndZoom) {
  const Camara cero{0, 0.5, 1, 62};
  const Camara atras = cero.orbitar(-0.1, 0);
  EXPECT_NEAR(atras.theta, TAU - 0.1, 1e-12);
  EXPECT_GE(atras.theta, 0);
  EXPECT_NEAR(cero.orbitar(TAU + 0.25, 0).theta, 0.25, 1e-12);
  // -1e-17 + TAU rounds to TAU itself in a double, yet the azimuth must stay strictly below a full
  // turn.
  EXPECT_LT(cero.orbitar(-1e-17, 0).theta, TAU);
  EXPECT_EQ(cero.orbitar(0, 10).phi, PHI_MAX);
  EXPECT_EQ(cero.orbitar(0, -10).phi, PHI_MIN);
  EXPECT_EQ(cero.acercar(100).zoom, ZOOM_MAX);
  EXPECT_EQ(cero.acercar(0.001).zoom, ZOOM_MIN);
  EXPECT_DOUBLE_EQ(cero.acercar(1.12).zoom, 1.12);
  EXPECT_EQ(cero.acercar(2).escala, 62);
}

TEST(Camara, FittedScaleIsClamped) {
  EXPECT_EQ(escala_ajustada(0.5236, 40, 400), 22);
  EXPECT_EQ(escala_ajustada(0.5236, 0, 0), 22);
  EXPECT_EQ(escala_ajustada(0.5236, 100000, 100000), 220);
  const double s = escala_ajustada(0.5236, 700, 700);
  // The fit for 700 by 700 is about 61.32, inside the limits 22 and 220, so this checks the
  // formula rather than the clamp.
  EXPECT_NEAR(s, 648 / 10.567062032561369, 1e-9);
  const Encaje e = encajar(Camara{}, 700, 700);
  EXPECT_EQ(e.escala, s);
  EXPECT_EQ(e.cx, 350);
  EXPECT_NEAR(e.cy, 350 + std::cos(0.5236) * s / 2, 1e-9);
}

TEST(Camara, EqualRightwardDirectionsAreToldApartByTheLowerOne) {
  // At theta = 7π/4 right and up project equally far right; right is lower on screen.
  const Camara c;
  const Proyeccion p = Proyeccion::de(c, 0, 0);
  const auto derecha = p.punto({1, 0, 0});
  const auto arriba = p.punto({0, 0, -1});
  ASSERT_NEAR(derecha.x, arriba.x, 1e-9);
  EXPECT_GT(derecha.y, arriba.y);
  EXPECT_EQ(orden_de_pantalla(c)[0], 3);
}

TEST(Camara, ProjectionLiftsHeightAndOrdersDepth) {
  const Proyeccion p = Proyeccion::de(Camara{}, 100, 100);
  // Screen y grows downwards, so a raised point has the smaller y.
  EXPECT_LT(p.punto({0, 1, 0}).y, p.punto({0, 0, 0}).y);
  // Down the board (towards the viewer at this angle) is nearer.
  EXPECT_GT(p.profundidad({1, 0, 1}), p.profundidad({-1, 0, -1}));
  EXPECT_GT(p.profundidad({0, 1, 0}), p.profundidad({0, 0, 0}));
}

// The pixel of a cell's centre, projected the way the painter does.
vector::Point centro(const Camara& c, int col, int fila, double w, double h) {
  // Indices 0 to 5 become -2.5 to 2.5, which centres the board on the origin. Column 6 gives 3.5,
  // beyond the edge at 3.
  const Encaje e = encajar(c, w, h);
  return Proyeccion::de(e.camara(), e.cx, e.cy).punto({col - 2.5, 0, fila - 2.5});
}

TEST(Camara, TouchingEveryCellUnderSeveralCamerasAndSizes) {
  const Camara camaras[] = {Camara{}, Camara{}.orbitar(CUARTO_DE_VUELTA, 0), Camara{}.orbitar(1.0, 0.4).acercar(1.7),
                            Camara{0.3, 1.2, 0.6, 62}};
  const std::pair<double, double> tamanos[] = {{700, 700}, {400, 900}, {1000, 300}};
  for (const Camara& c : camaras) {
    for (auto [w, h] : tamanos) {
      for (int py = 0; py < 6; ++py) {
        for (int px = 0; px < 6; ++px) {
          for (int fila = 0; fila < 6; ++fila) {
            for (int col = 0; col < 6; ++col) {
              const auto q = centro(c, col, fila, w, h);
              const auto celda = celda_en(c, q.x, q.y, w, h);
              ASSERT_TRUE(celda);
              ASSERT_EQ(celda->first, col);
              ASSERT_EQ(celda->second, fila);
              // A cell is at most one neighbour of the player, so the order of these tests does
              // not matter. The player's own cell, diagonals and distant cells keep NINGUNA.
              std::uint8_t esperado = NINGUNA;
              if (col == px && fila == py - 1) esperado = 0;
              if (col == px && fila == py + 1) esperado = 1;
              if (fila == py && col == px - 1) esperado = 2;
              if (fila == py && col == px + 1) esperado = 3;
              ASSERT_EQ(tocar(c, px, py, q.x, q.y, w, h), esperado)
                  << "theta " << c.theta << " size " << w << "x" << h << " player " << px << "," << py << " cell "
                  << col << "," << fila;
            }
          }
        }
      }
    }
  }
}

TEST(Camara, TouchingOutsideTheBoardOrNowhereMeansNothing) {
  const Camara c;
  const auto fuera = centro(c, 6, 2, 700, 700);
  EXPECT_FALSE(celda_en(c, fuera.x, fuera.y, 700, 700));
  const auto izquierda = centro(c, -1, 0, 700, 700);
  // This cell is next to the player but off the board, so it must not come back as move 2.
  EXPECT_EQ(tocar(c, 0, 0, izquierda.x, izquierda.y, 700, 700), NINGUNA);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(tocar(c, 2, 2, nan, 10, 700, 700), NINGUNA);
  EXPECT_EQ(tocar(c, 2, 2, 5000, -5000, 700, 700), NINGUNA);
}

TEST(Camara, ALineBetweenTwoCellsCountsForTheLargerIndex) {
  // Theta 0 makes columns run straight across the screen.
  const Camara c{0, 0.5236, 1, 62};
  const auto a = centro(c, 2, 3, 700, 700);
  const auto b = centro(c, 3, 3, 700, 700);
  // The centres lie at -0.5 and 0.5, so their midpoint is the shared edge at 0, which belongs to
  // column 3.
  const auto celda = celda_en(c, (a.x + b.x) / 2, a.y, 700, 700);
  ASSERT_TRUE(celda);
  EXPECT_EQ(celda->first, 3);
}

}  // namespace
