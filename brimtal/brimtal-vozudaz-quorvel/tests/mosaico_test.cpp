/*
 * Checks the colouring of the 6 × 6 board that a Dibujo gives. del_mundo derives a seed-dependent
 * motif and symmetry group, and tono then turns a cell and a base colour into the cell's shade.
 * The tests cover both halves: which groups each level may draw, and that cells tied by a group
 * come out equal while staying near the base. Some build a Dibujo directly to fix its motif and
 * group.
 */
#include "brimtal_vozudaz_quorvel/mosaico.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

namespace {

using brimtal_vozudaz_quorvel::mosaico::Dibujo;
using vector::Color;

constexpr Color BASE{0.1f, 0.1f, 0.1f, 1.0f};

// The result is row by row, while tono takes the column first: column 1 of row 2 lands at index
// 13.
std::array<Color, 36> tonos(const Dibujo& d, Color base = BASE) {
  std::array<Color, 36> out{};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) out[r * 6 + c] = d.tono(static_cast<std::int8_t>(c), static_cast<std::int8_t>(r), base);
  }
  return out;
}

TEST(Mosaico, SameWorldSameColoursAndFloorsFourApartDiffer) {
  for (std::uint32_t nivel = 0; nivel < 6; ++nivel) {
    EXPECT_EQ(Dibujo::del_mundo(879045642558616841ULL, nivel, 2), Dibujo::del_mundo(879045642558616841ULL, nivel, 2));
    EXPECT_EQ(tonos(Dibujo::del_mundo(42, nivel, 1)), tonos(Dibujo::del_mundo(42, nivel, 1)));
  }
  // Floor 4 repeats floor 0's floor term, but its level is four higher.
  EXPECT_NE(tonos(Dibujo::del_mundo(42, 0, 0)), tonos(Dibujo::del_mundo(42, 4, 4)));
}

TEST(Mosaico, LevelsChooseTheirSymmetryGroups) {
  // Entry n lists the groups of level n. The sets are compared for equality, so a group outside
  // the list fails, and so does a listed one that none of the 200 seeds draws.
  const std::array<std::set<int>, 6> permitidos{{{0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {3, 4}}};
  for (std::uint32_t nivel = 0; nivel < 6; ++nivel) {
    std::set<int> vistos;
    for (std::uint64_t s = 0; s < 200; ++s) {
      const Dibujo d = Dibujo::del_mundo(s * 7919, nivel, static_cast<std::uint32_t>(s % 5));
      vistos.insert(d.simetria);
      if (d.simetria == 0) {
        EXPECT_EQ(d.motivo, 3);
      }
    }
    EXPECT_EQ(vistos, permitidos[nivel]) << "level " << nivel;
  }
}

// Every cell has the colour of every cell of its group.
TEST(Mosaico, GroupsShareOneColour) {
  using Celda = std::pair<int, int>;
  // Group 1 mirrors left to right, 2 adds the top-to-bottom mirror, 3 makes quarter turns, and 4
  // joins turns and mirrors into eight images. Under group 3, cell (1, 0) goes with (5, 1), (4, 5)
  // and (0, 4). Cells on a diagonal repeat under group 4, which only repeats a comparison.
  const auto imagenes = [](int g, int c, int r) {
    std::vector<Celda> v{{c, r}};
    if (g == 1) v.insert(v.end(), {{5 - c, r}});
    if (g == 2) v.insert(v.end(), {{c, 5 - r}, {5 - c, r}, {5 - c, 5 - r}});
    if (g == 3) v.insert(v.end(), {{5 - r, c}, {5 - c, 5 - r}, {r, 5 - c}});
    if (g == 4) v.insert(v.end(), {{5 - c, r}, {5 - r, c}, {r, c}, {5 - c, 5 - r}, {c, 5 - r}, {r, 5 - c}, {5 - r, 5 - c}});
    return v;
  };
  for (std::uint8_t g = 1; g <= 4; ++g) {
    for (std::uint8_t motivo : {0, 1, 2, 3, 4, 5}) {
      const Dibujo d{0x1234567890ABCDEFULL, motivo, g};
      const auto t = tonos(d);
      for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
          for (auto [x, y] : imagenes(g, c, r)) ASSERT_EQ(t[r * 6 + c], t[y * 6 + x]) << int(g) << " " << c << r;
        }
      }
    }
  }
  const Dibujo d{99, 3, 4};
  const Color uno = d.tono(0, 1, BASE);
  for (auto [c, r] : std::vector<Celda>{{1, 0}, {4, 0}, {5, 1}, {0, 4}, {1, 5}, {4, 5}, {5, 4}})
    EXPECT_EQ(d.tono(static_cast<std::int8_t>(c), static_cast<std::int8_t>(r), BASE), uno);
}

TEST(Mosaico, LevelZeroScattersIndependentColours) {
  const Dibujo d = Dibujo::del_mundo(879045642558616841ULL, 0, 0);
  EXPECT_EQ(d.simetria, 0);
  EXPECT_EQ(d.motivo, 3);
  const auto t = tonos(d);
  std::set<std::tuple<float, float, float>> distintos;
  for (const Color& c : t) distintos.insert({c.r, c.g, c.b});
  EXPECT_GT(distintos.size(), 8u);
}

TEST(Mosaico, ColoursStayNearTheBaseAndKeepItsAlpha) {
  const Color base{0.2f, 0.3f, 0.4f, 0.5f};
  for (std::uint8_t motivo : {0, 1, 2, 3, 5}) {
    for (const Color& c : tonos(Dibujo{7, motivo, 2}, base)) {
      EXPECT_EQ(c.a, 0.5f);
      // At most 0.26 of the way to a palette colour, then ±4 %.
      EXPECT_NEAR(c.r, base.r, 0.3);
      // The margin leaves room: a red of 0.2 drawn 0.26 of the way to 1 reaches 0.408, and 4 %
      // more gives 0.424, which is 0.224 off.
      EXPECT_NEAR(c.b, base.b, 0.3);
    }
  }
}

}  // namespace
