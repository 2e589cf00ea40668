#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/tablero.hpp"

#include <gtest/gtest.h>
#include <quorvel_compositor/render/memo.hpp>
#include <quorvel_compositor/render/montaje.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_text/typesetter.hpp>

#include <algorithm>
#include <array>
#include <random>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::enviar;
using quorvel_compositor::PaintRect;

class Tablero : public apoyo::EnCarpeta {
 protected:
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
};

std::size_t caras_de_figuras(const Modelo& m) {
  std::size_t n = 96;  // the player
  for (const auto& e : m.motor().piso.enemigos) n += e.congelado ? 36 : 42;
  return n;
}

std::vector<std::string> rotulos(const iso::Escena& e) {
  std::vector<std::string> out;
  for (const auto& x : e.encima) {
    if (const auto* r = std::get_if<iso::Rotulo>(&x)) out.push_back(r->texto);
  }
  return out;
}

TEST_F(Tablero, FacesOfAFixedBoardSortedBackToFront) {
  const auto foto = iso::Instantanea::de(m);
  const auto escena = iso::escena_del_tablero(foto, PaintRect{0, 0, 700, 600});
  // At most 36 faces per fleece block; the start has no frozen enemy.
  EXPECT_EQ(escena.caras.size(), 36u + 12u + caras_de_figuras(m));
  EXPECT_TRUE(std::is_sorted(escena.caras.begin(), escena.caras.end(),
                             [](const auto& a, const auto& b) { return a.profundidad < b.profundidad; }));
  for (const auto& c : escena.caras) ASSERT_TRUE(std::isfinite(c.profundidad));
  // Floor tiles are stroked in the border colour, nothing else is.
  const auto con_borde = std::count_if(escena.caras.begin(), escena.caras.end(), [](const auto& c) { return c.borde; });
  EXPECT_EQ(con_borde, 36);

  const auto otra = iso::escena_del_tablero(foto, PaintRect{0, 0, 700, 600});
  ASSERT_EQ(otra.caras.size(), escena.caras.size());
  for (std::size_t i = 0; i < otra.caras.size(); ++i) {
    ASSERT_EQ(otra.caras[i].camino(), escena.caras[i].camino());
    ASSERT_EQ(otra.caras[i].relleno, escena.caras[i].relleno);
  }
  // Four side arrows after the clue texts; no celebration, no veil.
  const auto r = rotulos(escena);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(r.end() - 4, r.end()), (std::vector<std::string>{"↑", "↓", "←", "→"}));
}

TEST_F(Tablero, CameraAndNodeMoveThePicture) {
  const auto foto = iso::Instantanea::de(m);
  const auto a = iso::escena_del_tablero(foto, PaintRect{0, 0, 700, 600});
  const auto b = iso::escena_del_tablero(foto, PaintRect{100, 50, 700, 600});
  EXPECT_NE(a.caras.front().camino(), b.caras.front().camino());
  m = enviar(std::move(m), msg::Girar{true});
  const auto c = iso::escena_del_tablero(iso::Instantanea::de(m), PaintRect{0, 0, 700, 600});
  EXPECT_EQ(rotulos(c).back(), "↑");  // after a quarter turn the right move goes up on screen
}

TEST_F(Tablero, ANarrowNodePaintsAtTheSmallestScale) {
  const auto foto = iso::Instantanea::de(m);
  const auto e = iso::escena_del_tablero(foto, PaintRect{0, 0, 40, 400});
  // The floor tile of cell (0, 0) spans 0.94 board units; at scale 22 its projection is small.
  const auto caja = e.caras.front().camino().control_box();
  EXPECT_LT(caja.width(), 0.94 * 22 * 1.5);
}

TEST_F(Tablero, CelebrationAndEndVeil) {
  m.festejo = 1.6f;
  auto r = rotulos(iso::escena_del_tablero(iso::Instantanea::de(m), PaintRect{0, 0, 700, 600}));
  EXPECT_NE(std::find(r.begin(), r.end(), "¡piso ganado!"), r.end());
  m.festejo = 0;
  for (int i = 0; i < 12; ++i) m = enviar(std::move(m), msg::Jugar{5});
  m = enviar(std::move(m), msg::Tic{});
  const auto e = iso::escena_del_tablero(iso::Instantanea::de(m), PaintRect{0, 0, 700, 600});
  ASSERT_TRUE(std::holds_alternative<iso::Velo>(e.encima[e.encima.size() - 2]));
  EXPECT_EQ(std::get<iso::Rotulo>(e.encima.back()).texto, "se acabaron los turnos");
}

// A move's first frame draws every figure where it stood: the board keeps its fingerprint, so
// the frame that answers the key reuses the drawing of the board at rest. The next tick moves
// the figures and draws again.
TEST_F(Tablero, AMovesFirstFrameKeepsTheBoardAtRest) {
  const auto en_reposo = iso::Instantanea::de(m);
  bool movio = false;
  for (std::uint8_t jugada = 0; jugada < 4 && !movio; ++jugada) {
    Modelo otro = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    otro = enviar(std::move(otro), msg::Jugar{jugada});
    if (!otro.turno || otro.motor().resonancia() != m.motor().resonancia()) continue;
    movio = true;
    const auto al_mover = iso::Instantanea::de(otro);
    EXPECT_FALSE(al_mover == en_reposo);
    EXPECT_EQ(iso::huella(al_mover), iso::huella(en_reposo)) << "move " << int(jugada);
    otro = enviar(std::move(otro), msg::Tic{});
    EXPECT_NE(iso::huella(iso::Instantanea::de(otro)), iso::huella(en_reposo)) << "move " << int(jugada);
  }
  EXPECT_TRUE(movio);
}

// The board node the memo builds.
quorvel_compositor::View<Msg> nodo_del_tablero(const quorvel_compositor::View<Msg>& v) {
  const auto& hueco = v.children().at(0);
  if (!hueco.rare() || !hueco.rare()->memo || !hueco.rare()->memo->builder) return {};
  return (*hueco.rare()->memo->builder)();
}

TEST_F(Tablero, ViewHandlersMakeTheBoardMessages) {
  const auto v = iso::tablero_iso(m);
  ASSERT_EQ(v.children().size(), 1u);
  const auto nodo = nodo_del_tablero(v);
  ASSERT_TRUE(nodo.paint_with());
  ASSERT_TRUE(nodo.rare());
  const auto* rare = nodo.rare();
  ASSERT_TRUE(rare->on_click_at && rare->draggable && rare->on_scroll);
  const auto toque = (*rare->on_click_at)(1, 2, 3, 4);
  ASSERT_TRUE(toque);
  EXPECT_EQ(std::get<msg::Tocar>(*toque).alto, 4);
  EXPECT_TRUE((*rare->draggable)(quorvel_compositor::DragPhase::Move, 3, 4));
  EXPECT_FALSE((*rare->draggable)(quorvel_compositor::DragPhase::End, 3, 4));
  const auto rueda = (*rare->on_scroll)(5, -2);
  ASSERT_TRUE(rueda);
  EXPECT_EQ(std::get<msg::Rueda>(*rueda).delta, -2);
  EXPECT_EQ(rare->drag_payload, 1u);
}

// Frames of one window: the memo registry, and with it the board's kept drawing, lives from
// frame to frame as in the runtime.
struct Ventana {
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  quorvel_text::Typesetter& ts = quorvel_compositor::testing::shared_typesetter();

  std::uint64_t pintar(quorvel_compositor::View<Msg> v, float ancho, float alto) {
    namespace render = quorvel_compositor::render;
    std::vector<render::memo::CollectedBuilder<Msg>> builders;
    render::memo::take_memo_builders(v, builders);
    quorvel_compositor::LayoutTree tree;
    auto montado = render::montaje::mount(tree, std::move(v));
    auto layout = quorvel_compositor::layout_mounted(tree, montado, ts, ancho, alto);
    if (!layout) return 0;
    render::memo::splice_memos(montado, *layout, builders, memos, ts);
    vector::Scene scene;
    render::rango::paint_range(scene, montado, *layout, ts, std::nullopt, std::nullopt, 0, montado.nodes.size());
    return quorvel_raster::huella_escena(scene);
  }
};

// The picture a snapshot draws on its own at a rectangle.
std::uint64_t dibujo_de(const iso::Instantanea& foto, PaintRect rect) {
  vector::Scene scene;
  iso::pintar(scene, quorvel_compositor::testing::shared_typesetter(), iso::escena_del_tablero(foto, rect));
  return quorvel_raster::huella_escena(scene);
}

// The kept drawing against a fresh one, frame by frame over seeded random play (moves,
// restarts, ticks, camera turns, zoom, drags, outfits) and window sizes: the window that
// keeps its memo always shows what a first frame would; equal snapshots share a fingerprint,
// and snapshots that share one draw the same picture.
TEST_F(Tablero, TheKeptDrawingIsAlwaysTheFreshDrawing) {
  for (const std::uint64_t semilla : {1u, 2u, 3u}) {
    Modelo juego = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    Ventana ventana;
    std::uint64_t z = semilla;
    const auto azar = [&z](std::uint64_t n) {
      z = z * 6364136223846793005ULL + 1442695040888963407ULL;
      return (z >> 33) % n;
    };
    std::optional<iso::Instantanea> antes;
    for (int paso = 0; paso < 60; ++paso) {
      switch (azar(8)) {
        case 0: juego = enviar(std::move(juego), msg::Jugar{static_cast<std::uint8_t>(azar(6))}); break;
        case 1: juego = enviar(std::move(juego), msg::Girar{azar(2) == 0}); break;
        case 2: juego = enviar(std::move(juego), msg::Rueda{azar(2) == 0 ? -1.0f : 1.0f}); break;
        case 3: juego = enviar(std::move(juego), msg::Arrastrar{3, -2}); break;
        case 4: juego = enviar(std::move(juego), msg::CambiarTraje{}); break;
        default: juego = enviar(std::move(juego), msg::Tic{}); break;
      }
      const float ancho = azar(4) == 0 ? 500 : 700;
      const auto foto = iso::Instantanea::de(juego);
      Ventana fresca;
      ASSERT_EQ(ventana.pintar(iso::tablero_iso(juego), ancho, 600), fresca.pintar(iso::tablero_iso(juego), ancho, 600))
          << "seed " << semilla << " step " << paso;
      if (antes) {
        const bool misma_huella = iso::huella(*antes) == iso::huella(foto);
        if (*antes == foto) {
          EXPECT_TRUE(misma_huella) << "seed " << semilla << " step " << paso;
        }
        if (misma_huella) {
          const PaintRect rect{0, 0, ancho, 600};
          EXPECT_EQ(dibujo_de(*antes, rect), dibujo_de(foto, rect)) << "seed " << semilla << " step " << paso;
        }
      }
      antes = foto;
    }
  }
}

}  // namespace

namespace {

// The board's whole picture (every path, colour and text) over seeded random cameras, node
// rectangles and frozen enemies, against fingerprints recorded from the painter as it stood
// before its faces kept their corners inline: a change in how the faces are stored must leave
// every byte of the scene alone.
TEST_F(Tablero, PictureOverRandomCamerasKeepsItsFingerprint) {
  constexpr std::array<std::uint64_t, 12> ESPERADO{
      0x29531b9ad35d87e2ull, 0x6358860d2250af6aull, 0xa555259c5a7aa6b0ull, 0x6b4ebe5345e4ef62ull,
      0x6ab11df6b79cec01ull, 0x5e0ddd384539a326ull, 0xa3aac447f8a56454ull, 0xaaba377a61c0e647ull,
      0x09c9085418889590ull, 0x704e9ae5945de67eull, 0xaf211c0faf769506ull, 0x3702860b94009e4aull,
  };
  const PaintRect rects[] = {{0, 0, 700, 600}, {13, 7, 650, 600}, {0, 0, 40, 400}, {100, 50, 1280, 720}};
  for (std::uint64_t semilla = 0; semilla < ESPERADO.size(); ++semilla) {
    std::mt19937_64 rng(semilla);
    const auto unif = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto foto = iso::Instantanea::de(m);
    foto.camara.theta = unif(0, 6.283185307179586);
    foto.camara.phi = unif(0.15, 1.45);
    foto.camara.zoom = unif(0.5, 2.5);
    for (auto& e : foto.enemigos) e.congelado = (rng() & 1) != 0;
    const std::uint64_t h = dibujo_de(foto, rects[semilla % std::size(rects)]);
    EXPECT_EQ(h, ESPERADO[semilla]) << "seed " << semilla;
  }
}

}  // namespace
