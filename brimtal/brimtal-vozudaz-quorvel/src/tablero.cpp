#include "brimtal_vozudaz_quorvel/tablero.hpp"

#include "palabras.hpp"

#include <quorvel_text/draw.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace brimtal_vozudaz_quorvel::iso {

namespace {

using brimtal_vozudaz_core::Pista;
using quorvel_compositor::PaintRect;
using quorvel_compositor::View;

constexpr double MEDIO_BALDOSA = 0.47;
constexpr double MEDIO_ROTULO = 0.44;
constexpr double BORDE_PISTA = -3.95;

Color hacia(Color desde, Color a, double t) {
  const auto m = [t](float p, float q) { return static_cast<float>(p + t * (q - p)); };
  return {m(desde.r, a.r), m(desde.g, a.g), m(desde.b, a.b), desde.a};
}

std::string numeros(const Pista& pista) {
  std::string s;
  for (std::size_t i = 0; i < pista.size(); ++i) {
    if (i > 0) s += ' ';
    s += std::to_string(pista[i]);
  }
  return s;
}

// A flat square on the floor around (x, z), corners in the floor tiles' order.
std::array<Punto3, 4> baldosa(double x, double z, double medio) {
  return {{{x - medio, 0, z - medio}, {x + medio, 0, z - medio}, {x + medio, 0, z + medio}, {x - medio, 0, z + medio}}};
}

int signo(double v) { return (v > 0) - (v < 0); }

struct Rotulado {
  std::string texto;
  double x, z;
  bool resuena;
};

// Where the player's figure is drawn, in board cells.
turno::Punto donde_jugador(const Instantanea& f) {
  if (f.paseo) return f.paseo->donde();
  if (f.turno) return f.turno->jugador();
  return {static_cast<double>(f.reposo.x), static_cast<double>(f.reposo.y)};
}

// Where enemy j is drawn, in board cells, and how far it has frozen.
turno::EnemigoEnTurno donde_enemigo(const Instantanea& f, std::size_t j) {
  if (f.turno) {
    if (const auto e = f.turno->enemigo(j)) return *e;
  }
  return {static_cast<double>(f.enemigos[j].pos.x), static_cast<double>(f.enemigos[j].pos.y),
          f.enemigos[j].congelado ? 1.0f : 0.0f};
}

}  // namespace

Instantanea Instantanea::de(const Modelo& m) {
  const auto& motor = m.motor();
  const figuras::Traje& traje = figuras::traje_de(m.traje);
  const auto& t = traje.tema;
  const std::uint32_t piso = motor.piso_n;
  return Instantanea{
      .enemigos = motor.piso.enemigos,
      .pistas_filas = motor.piso.pistas.filas,
      .pistas_columnas = motor.piso.pistas.columnas,
      .resonancia = motor.resonancia(),
      .turno = m.turno,
      .mosaico = mosaico::Dibujo::del_mundo(motor.vozudaz, nivel_inicial(motor.vozudaz) + piso, piso),
      .camara = m.camara,
      .bg_app = t.bg_app,
      .bg_panel = t.bg_panel,
      .bg_panel_alt = t.bg_panel_alt,
      .fg_text = t.fg_text,
      .fg_muted = t.fg_muted,
      .fg_placeholder = t.fg_placeholder,
      .border = t.border,
      .accent = t.accent,
      .desorden = traje.desorden,
      .paseo = m.paseo,
      .salto = std::max(m.quieto - 5.0f, 0.0f),
      .festejo = m.festejo,
      .sentado = m.sentado,
      .fundido = m.fundido,
      .reposo = m.reposo.value_or(motor.piso.jugador),
  };
}

Escena escena_del_tablero(const Instantanea& f, PaintRect rect) {
  Escena escena;
  auto& caras = escena.caras;
  caras.reserve(512);

  // 1. The working camera at the fitted scale, centred on the node.
  const double s = escala_ajustada(f.camara.phi, rect.w, rect.h);
  Camara camara = f.camara;
  camara.escala = s;
  const double cx = rect.x + rect.w / 2.0;
  const double cy = rect.y + rect.h / 2.0 + std::cos(camara.phi) * s * camara.zoom / 2;
  // One projection for the floor, the clue tiles and the texts, not one per tile.
  const Proyeccion proy = Proyeccion::de(camara, cx, cy);

  // 2.-3. The floor, tinted towards the accent while a won floor is celebrated.
  const double tinte = 0.32 * std::clamp(f.festejo / 1.6, 0.0, 1.0);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      Color color = f.mosaico.tono(static_cast<std::int8_t>(c), static_cast<std::int8_t>(r), f.bg_panel_alt);
      if (tinte > 0) color = hacia(color, f.accent, tinte);
      const auto esquinas = baldosa(c - 2.5, r - 2.5, MEDIO_BALDOSA);
      caras.push_back(figuras::cara(proy, esquinas, color, f.border));
    }
  }

  // 4. Clue tiles along the left side (rows) and the top side (columns).
  std::vector<Rotulado> rotulos;
  rotulos.reserve(12);
  for (std::size_t i = 0; i < 6; ++i) {
    const double d = static_cast<double>(i) - 2.5;
    rotulos.push_back({i < f.pistas_filas.size() ? numeros(f.pistas_filas[i]) : "", BORDE_PISTA, d,
                       f.resonancia.filas[i]});
    rotulos.push_back({i < f.pistas_columnas.size() ? numeros(f.pistas_columnas[i]) : "", d, BORDE_PISTA,
                       f.resonancia.columnas[i]});
  }
  const Color resuena = hacia(f.accent, f.bg_app, 0.72);
  const Color quieta = hacia(f.bg_panel, f.fg_text, 0.06);
  for (const Rotulado& r : rotulos) {
    caras.push_back(figuras::cara(proy, baldosa(r.x, r.z, MEDIO_ROTULO), r.resuena ? resuena : quieta, std::nullopt));
  }

  // 5. Where the player's figure stands, centred on the board.
  const turno::Punto p = donde_jugador(f);
  const double px = p.x - 2.5, pz = p.y - 2.5;

  // 6. Enemies: beasts facing the player, or fleece blocks (growing while they freeze).
  const double tamano = 0.86 - 0.01 * f.desorden;
  const double dispersion = 0.6 + 0.2 * f.desorden;
  for (std::size_t j = 0; j < f.enemigos.size(); ++j) {
    const turno::EnemigoEnTurno e = donde_enemigo(f, j);
    const double ex = e.x - 2.5, ez = e.y - 2.5;
    const double congelado = e.congelado;
    if (congelado > 0) {
      figuras::vellon(camara, cx, cy, ex, ez, tamano, congelado, dispersion, f.bg_app, caras);
    } else {
      const double dx = px - ex, dz = pz - ez;
      double fx = 0, fz = 1;
      if (dx != 0 || dz != 0) {
        if (std::abs(dx) >= std::abs(dz)) {
          fx = signo(dx), fz = 0;
        } else {
          fx = 0, fz = signo(dz);
        }
      }
      figuras::bestia(camara, cx, cy, ex, ez, fx, fz, j, f.bg_app, caras);
    }
  }

  // 7. The player hops once it has stood still for five seconds, unless seated.
  double salto = 0;
  if (f.salto > 0 && f.sentado <= 0) {
    const double onda = std::max(std::sin(3.4 * f.salto), 0.0);
    salto = onda * onda * 0.16;
  }
  figuras::persona(camara, cx, cy, px, pz, salto, f.sentado, f.accent, f.bg_app, caras);

  // 8. Back to front; equal depths keep the order they were appended in.
  figuras::de_atras_adelante(caras);

  // 10. Clue texts.
  for (Rotulado& r : rotulos) {  // their last use: the texts move into the labels
    if (r.texto.empty()) continue;
    const auto q = proy.punto({r.x, 0, r.z});
    escena.encima.emplace_back(Rotulo{std::move(r.texto), q.x, q.y, 14, r.resuena ? f.accent : f.fg_muted});
  }
  // 11. An arrow beside each side: where that move goes on screen.
  const std::array<Punto3, 4> lados{{{0, 0, -5}, {0, 0, 5}, {-5, 0, 0}, {5, 0, 0}}};
  for (std::uint8_t jugada = 0; jugada < 4; ++jugada) {
    const auto q = proy.punto(lados[jugada]);
    escena.encima.emplace_back(Rotulo{std::string(tecla_hacia(camara, jugada)), q.x, q.y, 22, f.fg_placeholder});
  }
  // 12. The won floor's message, fading out.
  if (f.festejo > 0) {
    const float a = std::clamp(f.festejo / 1.6f, 0.0f, 1.0f);
    escena.encima.emplace_back(Rotulo{"¡piso ganado!", cx, rect.y + 0.3 * rect.h, 34, f.accent.multiply_alpha(a)});
  }
  // 13. The end-of-match veil.
  if (f.fundido > 0) {
    const float a = std::min(f.fundido / 1.2f, 1.0f);
    escena.encima.emplace_back(Velo{vector::Rect{rect.x, rect.y, rect.x + static_cast<double>(rect.w),
                                                 rect.y + static_cast<double>(rect.h)},
                                    f.bg_app.multiply_alpha(std::min(0.62f * a, 1.0f))});
    escena.encima.emplace_back(
        Rotulo{"se acabaron los turnos", cx, rect.y + rect.h / 2.0, 28, f.fg_text.multiply_alpha(a)});
  }
  return escena;
}

void pintar(vector::Scene& scene, quorvel_text::Typesetter& typesetter, const Escena& escena) {
  const vector::Affine id = vector::Affine::identity();
  const vector::Stroke trazo{};  // width 1, round joins and caps, miter limit 4
  vector::BezPath camino;  // one outline's storage for every face
  camino.reserve(figuras::MAX_ESQUINAS + 1);
  for (const Cara& c : escena.caras) {
    c.trazar(camino);
    scene.fill(vector::FillRule::NonZero, id, c.relleno, std::nullopt, camino);
    if (c.borde) scene.stroke(trazo, id, *c.borde, std::nullopt, camino);
  }
  for (const Encima& e : escena.encima) {
    if (const auto* v = std::get_if<Velo>(&e)) {
      scene.fill(vector::FillRule::NonZero, id, v->color, std::nullopt, v->rect);
      continue;
    }
    const Rotulo& r = std::get<Rotulo>(e);
    quorvel_text::TextBlock bloque;
    bloque.text = r.texto;
    bloque.size = r.tamano;
    bloque.line_height = 1.0f;
    // Laid out once for its size and once more to draw it, every label would be looked up
    // twice in the typesetter's cache on every frame the board moves.
    const quorvel_text::PlainLayout l = typesetter.layout_block(bloque);
    quorvel_text::draw_layout(scene, *l, r.color, r.x - l->width / 2.0, r.y - l->height / 2.0);
  }
}

namespace {

void pistas(Palabras& h, const std::vector<Pista>& ps) {
  h.u32(static_cast<std::uint32_t>(ps.size()));
  for (const Pista& p : ps) {
    h.u32(static_cast<std::uint32_t>(p.size()));
    for (std::uint8_t n : p) h.u32(n);
  }
}

// The board's drawing for the last rectangle it was painted in.
struct Dibujo {
  std::optional<PaintRect> rect;
  vector::Scene escena;
};

}  // namespace

std::uint64_t huella(const Instantanea& f) {
  Palabras h;
  // The figures as drawn: a move's first frame, whose turn has not started moving anything,
  // keeps the drawing of the board at rest.
  h.u32(static_cast<std::uint32_t>(f.enemigos.size()));
  for (std::size_t j = 0; j < f.enemigos.size(); ++j) {
    const turno::EnemigoEnTurno e = donde_enemigo(f, j);
    h.f64(e.x);
    h.f64(e.y);
    h.f32(e.congelado);
  }
  const turno::Punto p = donde_jugador(f);
  h.f64(p.x);
  h.f64(p.y);
  pistas(h, f.pistas_filas);
  pistas(h, f.pistas_columnas);
  h.banderas(f.resonancia.filas);
  h.banderas(f.resonancia.columnas);
  h.u64(f.mosaico.vozudaz);
  h.u32(std::uint32_t{f.mosaico.motivo} | std::uint32_t{f.mosaico.simetria} << 8);
  h.f64(f.camara.theta);
  h.f64(f.camara.phi);
  h.f64(f.camara.zoom);
  // Not the camera's nominal scale: the painter replaces it by the scale fitted to the rectangle.
  for (const Color c : {f.bg_app, f.bg_panel, f.bg_panel_alt, f.fg_text, f.fg_muted, f.fg_placeholder, f.border, f.accent}) {
    h.color(c);
  }
  h.f64(f.desorden);
  h.f32(f.salto);
  h.f32(f.festejo);
  h.f32(f.sentado);
  h.f32(f.fundido);
  return h.valor();
}

View<Msg> tablero_iso(const Modelo& modelo) {
  using quorvel_compositor::DragPhase;
  using quorvel_compositor::pct;
  auto foto = std::make_shared<const Instantanea>(Instantanea::de(modelo));
  const std::uint64_t deps = huella(*foto);
  auto tablero = [foto] {
    auto dibujo = std::make_shared<Dibujo>();
    return View<Msg>{}
        .size(pct(100), pct(100))
        .shrink(1)
        .paint_with([foto, dibujo](vector::Scene& scene, quorvel_text::Typesetter& ts, PaintRect rect) {
          if (!dibujo->rect || !(*dibujo->rect == rect)) {
            dibujo->rect.reset();  // nothing is kept while the new drawing is made
            dibujo->escena.reset();
            pintar(dibujo->escena, ts, escena_del_tablero(*foto, rect));
            dibujo->rect = rect;
          }
          scene.append(dibujo->escena);
        })
        .draggable([](DragPhase fase, float dx, float dy) -> std::optional<Msg> {
          if (fase != DragPhase::Move) return std::nullopt;
          return msg::Arrastrar{dx, dy};
        })
        .drag_payload(1)
        .on_click_at([](float x, float y, float w, float h) -> std::optional<Msg> { return msg::Tocar{x, y, w, h}; })
        .on_scroll([](float, float dy) -> std::optional<Msg> { return msg::Rueda{dy}; });
  };
  std::vector<View<Msg>> hijos;
  hijos.push_back(View<Msg>{}.size(pct(100), pct(100)).shrink(1).memo(quorvel_compositor::MemoNode<Msg>{
      .builder = std::make_shared<const std::function<View<Msg>()>>(std::move(tablero)),
      .key = MEMO_TABLERO,
      .deps = deps}));
  // Clipped: a zoomed or orbited board stays inside its area instead of painting under the
  // rail and the panel.
  return View<Msg>{}.size(pct(100), pct(100)).grow(1).shrink(1).clip(true).children(std::move(hijos));
}

}  // namespace brimtal_vozudaz_quorvel::iso
