// The game's main screen framed by the real runtime in a real window on the software GPU (run
// under a display server): a full frame whose board changes (view, mount, layout, paint,
// rasterise, upload, present), the tick that changes nothing visible, a key that moves the
// figure with its first frame, and the move that wins the first floor with its frame. Then the CPU stages of that frame on their own, without a
// window, to tell the game's and the toolkit's shares from the GPU's.
//
// Beside them run the peers that the frame is measured against, in the same run: the present
// floor (a prepared image of the main screen's size copied into a window's surface and shown,
// through the same GPU layer) and the least a key can cost (a new image written per frame,
// then copied and shown).
//
// Each benchmark of the game times only the message and the redraw it causes, each peer only
// its frame (manual time), and every one reports the median and the 99th percentile of those
// times as counters. The program plays in a temporary folder: HOME, the data and config
// folders and the working folder (where the score file goes) all point there.
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <brimtal_vozudaz_core/generador.hpp>
#include <quorvel_compositor/frame.hpp>
#include <quorvel_compositor/render/cache.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_hal/surface.hpp>
#include <quorvel_hal/sdl_window.hpp>
#include <quorvel_ui/eventloop/detail/frame.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_ui/run.hpp>
#include <quorvel_ui/testing/window_stage.hpp>
#include <vector/damage.hpp>
#include <vector/rasterizer.hpp>
#include <window/sdl.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace {

using namespace brimtal_vozudaz_quorvel;
using Reloj = std::chrono::steady_clock;

// A fixed player, so the game resolves its identity without touching any file.
constexpr const char* JUGADOR = "6a1f0c9e3b7d2a58e4c6b0f19d3e7a2c5b8f1e4d7a0c3b6e9f2d5a8c1b4e7f00";

void carpeta_temporal() {
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  std::string plantilla = (std::filesystem::temp_directory_path() / "brimtal-frame-bench-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
  const std::filesystem::path dir = plantilla;
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "datos").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir / "estado").c_str(), 1);
  ::setenv("BRIMTAL_ID", JUGADOR, 1);
  std::filesystem::current_path(dir);
}

// The game's window with its runtime, resumed once for every benchmark of the program.
struct Escenario : quorvel_ui::testing::WindowStage<Juego> {
  using WindowStage::WindowStage;
  Modelo& modelo() { return *runtime.state()->model; }
  // Puts another model in place and draws it once, untimed.
  void poner(Modelo m) {
    runtime.state()->model.emplace(std::move(m));
    runtime.dispatch_model(Msg{msg::Tic{}}, loop);
    redraw();
  }
  // Times one message and the redraw it causes.
  double medir(Msg mensaje) {
    const auto t0 = Reloj::now();
    runtime.dispatch_model(std::move(mensaje), loop);
    redraw();
    return std::chrono::duration<double>(Reloj::now() - t0).count();
  }
};

Escenario* escenario() {
  carpeta_temporal();
  return quorvel_ui::testing::stage<Escenario>();
}

// Median and 99th percentile of the timed samples, in milliseconds.
void percentiles(benchmark::State& state, std::vector<double> muestras) {
  if (muestras.empty()) return;
  std::sort(muestras.begin(), muestras.end());
  const auto en = [&](double q) {
    const auto i = static_cast<std::size_t>(q * static_cast<double>(muestras.size() - 1));
    return muestras[i] * 1e3;
  };
  state.counters["p50_ms"] = en(0.5);
  state.counters["p99_ms"] = en(0.99);
}

Modelo avanzar(Modelo m, const Msg& mensaje) {
  bool salir = false;
  return update(std::move(m), mensaje, salir);
}

// The match of the day with its turn animation over and its files written, so nothing
// moves on screen and no write is under way when the timed message comes.
Modelo en_reposo(Modelo m) {
  while (m.turno) m = avanzar(std::move(m), Msg{msg::Tic{}});
  m.quieto = 0;
  m.esperar_guardado();
  return m;
}

// The main screen while the board is orbited: every frame paints another board.
void BM_PantallaCompleta(benchmark::State& state) {
  Escenario* e = escenario();
  if (e == nullptr) return state.SkipWithError("no display");
  e->poner(en_reposo(Modelo::nuevo(e->modelo().fecha, e->modelo().identidad, "bench.obj")));
  std::vector<double> muestras;
  float sentido = 1;
  for (auto _ : state) {
    // Back and forth, so the camera stays near its start.
    if (muestras.size() % 40 == 0) sentido = -sentido;
    const double s = e->medir(Msg{msg::Arrastrar{6 * sentido, 0}});
    state.SetIterationTime(s);
    muestras.push_back(s);
  }
  percentiles(state, std::move(muestras));
  state.counters["full_frames"] = static_cast<double>(e->runtime.state()->frames_full);
}
BENCHMARK(BM_PantallaCompleta)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// ---- The peers, run right after the full frame: the same GPU layer with nothing of the
// toolkit above it.

// A second window of the main screen's size on the same display, with a GPU context and
// surface of its own, and two upload buffers used in turn as the renderer uses its own: a
// buffer is written again only once the copy that read it has finished.
struct Suelo {
  struct Subida {
    gpu::Buffer pixeles;
    std::uint64_t envio = 0;  // the submission that last read it
  };
  // Destroyed in reverse order: the buffers and the surface go before their context.
  window::WindowId id{0};
  quorvel_hal::Window ventana;
  quorvel_hal::Hal hal;
  std::optional<quorvel_hal::WindowSurface> superficie;
  std::array<Subida, 2> subidas;
  std::size_t siguiente = 0;
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::uint32_t bytes_por_fila = 0;
  bool bgra = false;
  std::uint32_t cuadro = 0;

  // Every pixel of the buffer in one colour that changes with each new image, in the byte
  // order the image takes.
  void pintar(const gpu::Buffer& b) {
    ++cuadro;
    const std::uint8_t r = static_cast<std::uint8_t>(cuadro * 7), gr = static_cast<std::uint8_t>(cuadro * 3), bl = 96;
    const std::uint32_t color = bgra ? (0xffu << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(gr) << 8) | bl
                                     : (0xffu << 24) | (std::uint32_t(bl) << 16) | (std::uint32_t(gr) << 8) | r;
    const std::span<std::uint8_t> memoria = b.mapped();
    for (std::uint32_t y = 0; y < alto; ++y) {
      auto* fila = reinterpret_cast<std::uint32_t*>(memoria.data() + std::size_t(y) * bytes_por_fila);
      std::fill_n(fila, ancho, color);
    }
  }

  // One frame: the next image acquired, the turn's buffer (first given a new image when
  // `nueva`) copied into it and shown. Seconds taken, or why it failed.
  tl::expected<double, std::string> presentar(bool nueva) {
    const auto t0 = Reloj::now();
    auto frame = superficie->acquire();
    if (!frame) return tl::unexpected(quorvel_hal::display(frame.error()));
    if (frame->width != ancho || frame->height != alto) return tl::unexpected(std::string("the window changed size"));
    Subida& s = subidas[siguiente];
    siguiente = (siguiente + 1) % subidas.size();
    if (!hal.queue.wait_for(s.envio)) return tl::unexpected(std::string("the device is lost"));
    if (nueva) pintar(s.pixeles);
    s.envio = superficie->present_pixels(std::move(*frame), hal, s.pixeles, bytes_por_fila);
    return std::chrono::duration<double>(Reloj::now() - t0).count();
  }
};

tl::expected<Suelo*, std::string> crear_suelo() {
  Escenario* e = escenario();
  if (e == nullptr) return tl::unexpected(std::string("no display"));
  window::Backend& backend = e->loop.backend();
  auto id = backend.create_window({ .title = "bench · present floor",
                                    .width = quorvel_ui::MAIN_WINDOW_WIDTH,
                                    .height = quorvel_ui::MAIN_WINDOW_HEIGHT,
                                    .visible = false });
  if (!id) return tl::unexpected(id.error());
  auto s = std::make_unique<Suelo>();
  s->id = *id;
  s->ventana = quorvel_hal::window_from_sdl(backend.native_window(*id));
  if (!s->ventana) return tl::unexpected(std::string("the window has no native handle"));
  auto hal = quorvel_hal::Hal::new_con_display(s->ventana, nullptr);
  if (!hal) return tl::unexpected(quorvel_hal::display(hal.error()));
  s->hal = std::move(*hal);
  auto superficie = quorvel_hal::WindowSurface::create(s->hal, s->ventana);
  if (!superficie) return tl::unexpected(quorvel_hal::display(superficie.error()));
  s->superficie.emplace(std::move(*superficie));
  backend.set_visible(*id, true);
  // The first image gives the size and the byte order that copies take.
  auto frame = s->superficie->acquire();
  if (!frame) return tl::unexpected(quorvel_hal::display(frame.error()));
  const std::optional<gpu::TextureFormat> formato = s->superficie->copy_format(*frame);
  if (!formato) return tl::unexpected(std::string("the surface takes no copies"));
  s->bgra = *formato == gpu::TextureFormat::Bgra8Unorm;
  s->ancho = frame->width;
  s->alto = frame->height;
  constexpr std::uint32_t ALINEACION = 256;  // copies take rows a multiple of this apart
  s->bytes_por_fila = (s->ancho * 4 + ALINEACION - 1) / ALINEACION * ALINEACION;
  for (Suelo::Subida& sub : s->subidas) {
    sub.pixeles = s->hal.device.create_buffer({ .label = "bench-present-floor",
                                                .size = std::uint64_t(s->bytes_por_fila) * s->alto,
                                                .usage = gpu::buffer_usage::MAP_WRITE | gpu::buffer_usage::COPY_SRC });
    if (!sub.pixeles.valid()) return tl::unexpected(std::string("no upload memory"));
    s->pintar(sub.pixeles);
  }
  s->superficie->present_pixels(std::move(*frame), s->hal, s->subidas[0].pixeles, s->bytes_por_fila);
  return s.release();
}

tl::expected<Suelo*, std::string>& suelo() {
  static tl::expected<Suelo*, std::string> s = crear_suelo();
  return s;
}

void presentar_en_bucle(benchmark::State& state, bool nueva) {
  auto& s = suelo();
  if (!s) return state.SkipWithError(s.error().c_str());
  // The peer's window lies over the game's: it is shown only while a peer runs, so that the
  // game's frames are measured in a window the display server really draws.
  window::Backend& backend = escenario()->loop.backend();
  backend.set_visible((*s)->id, true);
  struct Ocultar {
    window::Backend& backend;
    window::WindowId id;
    ~Ocultar() { backend.set_visible(id, false); }
  } ocultar{backend, (*s)->id};
  std::vector<double> muestras;
  for (auto _ : state) {
    auto t = (*s)->presentar(nueva);
    if (!t) {
      state.SkipWithError(t.error().c_str());
      break;
    }
    state.SetIterationTime(*t);
    muestras.push_back(*t);
  }
  percentiles(state, std::move(muestras));
  state.counters["width"] = (*s)->ancho;
  state.counters["height"] = (*s)->alto;
}

// The present floor: the same prepared image copied into the next swap-chain image and shown,
// every frame. What any full frame of the main screen costs at the least.
void BM_PisoDePresentacion(benchmark::State& state) { presentar_en_bucle(state, false); }
BENCHMARK(BM_PisoDePresentacion)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The least a key can cost: a new image written into the upload memory every frame (every
// pixel), then copied and shown.
void BM_ImagenNuevaPorTecla(benchmark::State& state) { presentar_en_bucle(state, true); }
BENCHMARK(BM_ImagenNuevaPorTecla)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// ---- The game's other frames.

// The 30 Hz tick while nothing moves: the game's state changes (the idle clock) but not the
// picture.
void BM_TicSinCambios(benchmark::State& state) {
  Escenario* e = escenario();
  if (e == nullptr) return state.SkipWithError("no display");
  e->poner(en_reposo(Modelo::nuevo(e->modelo().fecha, e->modelo().identidad, "bench.obj")));
  std::vector<double> muestras;
  std::set<std::uint64_t> huellas;  // the painted scenes' fingerprints: one when nothing changed
  for (auto _ : state) {
    e->modelo().quieto = 0;  // the figure would start hopping after five idle seconds
    const double s = e->medir(Msg{msg::Tic{}});
    state.SetIterationTime(s);
    muestras.push_back(s);
    if (const auto& h = e->runtime.state()->core.frame.shown) huellas.insert(h->fingerprint);
  }
  percentiles(state, std::move(muestras));
  state.counters["scenes"] = static_cast<double>(huellas.size());
}
BENCHMARK(BM_TicSinCambios)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The game's window with the day of its model and a solution of that day's first floor (the
// walk its generator accepted); none, with the benchmark skipped, when either is missing.
struct PrimerPiso {
  Escenario* e;
  std::uint32_t fecha;
  Seed identidad;
  std::vector<brimtal_vozudaz_core::Jugada> camino;
};
std::optional<PrimerPiso> primer_piso(benchmark::State& state) {
  namespace g = brimtal_vozudaz_core::generador;
  Escenario* e = escenario();
  if (e == nullptr) {
    state.SkipWithError("no display");
    return std::nullopt;
  }
  const std::uint32_t fecha = e->modelo().fecha;
  const std::uint64_t semilla = vozudaz_del_dia(fecha);
  auto generado =
      g::generar_piso(g::semilla_de_piso(semilla, 0), g::LARGO_CAMINATA, g::nivel_de(g::indice_de_nivel(semilla, 0)));
  if (!generado || generado->jugadas.empty()) {
    state.SkipWithError("the day's first floor has no solution");
    return std::nullopt;
  }
  return PrimerPiso{e, fecha, e->modelo().identidad, std::move(generado->jugadas)};
}

// Times one message from a board that `preparar` sets up afresh, untimed, before every
// iteration, and then `despues` (inside the time); `hecho` tells whether the message did what
// the benchmark is about.
// Every game of the program saves its score as "bench.obj" in the working folder. A score file
// holding moves is another match's, so each game left behind would send the next one's first save
// looking one name further (bench.2.obj, bench.3.obj, …), reading every file on the way, inside the
// timed frame. The game on screen has finished writing and its files go, so that every timed
// game saves its first move under the same free name.
void sin_partidas_guardadas() {
  const std::filesystem::path aqui = std::filesystem::current_path();
  std::vector<std::filesystem::path> viejas;
  for (const auto& entrada : std::filesystem::directory_iterator(aqui)) {
    const std::string nombre = entrada.path().filename().string();
    if (nombre.starts_with("bench.") && nombre.ends_with(".obj")) viejas.push_back(entrada.path());
  }
  for (const auto& ruta : viejas) std::filesystem::remove(ruta);
}
void sin_partidas_anteriores(Escenario& e) {
  e.modelo().esperar_guardado();
  sin_partidas_guardadas();
}

template <typename Preparar, typename Hecho, typename Despues>
void medir_desde(benchmark::State& state, Escenario& e, Preparar preparar, const Msg& mensaje, Hecho hecho,
                 const char* fallo, Despues despues) {
  std::vector<double> muestras;
  for (auto _ : state) {
    sin_partidas_anteriores(e);
    e.poner(en_reposo(preparar()));
    const auto t0 = Reloj::now();
    (void)e.medir(mensaje);
    despues(e.modelo());
    const double s = std::chrono::duration<double>(Reloj::now() - t0).count();
    if (!hecho(e.modelo())) {
      state.SkipWithError(fallo);
      break;
    }
    state.SetIterationTime(s);
    muestras.push_back(s);
  }
  percentiles(state, std::move(muestras));
}

template <typename Preparar, typename Hecho>
void medir_desde(benchmark::State& state, Escenario& e, Preparar preparar, const Msg& mensaje, Hecho hecho,
                 const char* fallo) {
  medir_desde(state, e, preparar, mensaje, hecho, fallo, [](Modelo&) {});
}

// The first move of the first floor's solution from a board at rest: the key's message and the
// frame that shows its first step.
void BM_TeclaQueMueve(benchmark::State& state) {
  const auto p = primer_piso(state);
  if (!p) return;
  medir_desde(
      state, *p->e, [&] { return Modelo::nuevo(p->fecha, p->identidad, "bench.obj"); },
      Msg{msg::Jugar{static_cast<std::uint8_t>(p->camino.front())}}, [](const Modelo& m) { return m.turno.has_value(); },
      "the key moved nothing");
}
BENCHMARK(BM_TeclaQueMueve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// The first floor played up to its last move.
Modelo antes_de_ganar(const PrimerPiso& p) {
  Modelo m = Modelo::nuevo(p.fecha, p.identidad, "bench.obj");
  for (std::size_t i = 0; i + 1 < p.camino.size(); ++i) {
    m = avanzar(std::move(m), Msg{msg::Jugar{static_cast<std::uint8_t>(p.camino[i])}});
  }
  return m;
}

bool gano(const Modelo& m) { return m.motor().ganados == 1; }

// The last move of the first floor's solution: the engine takes the next floor generated ahead
// (from the second iteration on it is ready), the history file and the score file are handed to
// their writers, and the frame shows the new board with the celebration.
void BM_JugadaQueGanaUnPiso(benchmark::State& state) {
  const auto p = primer_piso(state);
  if (!p) return;
  medir_desde(
      state, *p->e, [&] { return antes_de_ganar(*p); }, Msg{msg::Jugar{static_cast<std::uint8_t>(p->camino.back())}},
      gano, "the last move did not win the floor");
}
BENCHMARK(BM_JugadaQueGanaUnPiso)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// Beside it, the same move and frame followed by the wait until the history file and the score
// file are on disk: what the move's frame cost when the move wrote the files itself.
void BM_JugadaQueGanaUnPisoYSuEscritura(benchmark::State& state) {
  const auto p = primer_piso(state);
  if (!p) return;
  medir_desde(
      state, *p->e, [&] { return antes_de_ganar(*p); }, Msg{msg::Jugar{static_cast<std::uint8_t>(p->camino.back())}},
      gano, "the last move did not win the floor", [](Modelo& m) { m.esperar_guardado(); });
}
BENCHMARK(BM_JugadaQueGanaUnPisoYSuEscritura)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// ---- The CPU stages alone, on the same screen.

Modelo modelo_sin_ventana() {
  carpeta_temporal();
  std::array<std::uint8_t, 32> b{};
  b[0] = 7;
  return en_reposo(Modelo::nuevo(20250101, Seed(b), "bench.obj"));
}

// The frame sequence the main window runs (the view, mounting against the previous frame's
// nodes, layout, memo splice, overlay, hover at the pointer), without painting.
void BM_CpuVistaMontajeDiseno(benchmark::State& state) {
  namespace frame = quorvel_compositor::frame;
  Modelo m = modelo_sin_ventana();
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  std::optional<quorvel_compositor::render::retenido::RetainedLayout> retained;
  frame::Recycled<Msg> recycled;
  const frame::FrameRequest request{.width = quorvel_ui::MAIN_WINDOW_WIDTH,
                                    .height = quorvel_ui::MAIN_WINDOW_HEIGHT,
                                    .pointer = std::pair{quorvel_ui::MAIN_WINDOW_WIDTH / 2.0f,
                                                         quorvel_ui::MAIN_WINDOW_HEIGHT / 2.0f}};
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto built = frame::build_frame<Msg>(quorvel_ui::main_frame_views<Juego>(m), request,
                                         {tree, overlay_tree, memos, typesetter, &retained}, std::move(recycled));
    if (!built) return state.SkipWithError("layout failed");
    nodes = built->mounted.nodes.size();
    recycled = frame::Recycled<Msg>{std::move(built->mounted), std::move(built->layout)};
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_CpuVistaMontajeDiseno)->Unit(benchmark::kMicrosecond);

// What the main window keeps between frames, and one frame's CPU stages on it as the runtime
// runs them: the frame sequence against the last frame's nodes, painting through the repaint
// cache, and the scene's fingerprint the renderer keys its kept rasterisation on.
struct CuadroCpu {
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  std::optional<quorvel_compositor::render::retenido::RetainedLayout> retained;
  quorvel_compositor::frame::Recycled<Msg> recycled;
  quorvel_compositor::render::cache::RepaintCache cache;
  vector::Scene scene;
  // Seconds spent in each stage since `etapas` was last cleared.
  static constexpr std::array<const char*, 6> ETAPAS{"view_us", "mount_us", "layout_us", "overlay_hover_us", "paint_us",
                                                     "fingerprint_us"};
  std::array<double, ETAPAS.size()> etapas{};

  // The scene's fingerprint.
  std::uint64_t cuadro(const Modelo& m) {
    namespace frame = quorvel_compositor::frame;
    const frame::FrameRequest request{.width = quorvel_ui::MAIN_WINDOW_WIDTH, .height = quorvel_ui::MAIN_WINDOW_HEIGHT};
    auto t0 = Reloj::now();
    const auto lap = [&](std::size_t i) {
      const auto t = Reloj::now();
      etapas[i] += std::chrono::duration<double>(t - t0).count();
      t0 = t;
    };
    frame::FrameHooks<Msg> hooks{.view_done = [&](const auto&) { lap(0); }, .mount_done = [&](bool) { lap(1); },
                                 .layout_done = [&](auto&, const auto&) { lap(2); }};
    auto built = quorvel_ui::frame_or_fail(
        frame::build_frame<Msg>(quorvel_ui::main_frame_views<Juego>(m), request,
                                {tree, overlay_tree, memos, typesetter, &retained}, std::move(recycled), hooks),
        "layout");
    lap(3);
    scene.reset();
    quorvel_compositor::render::cache::paint_cached(scene, built.mounted, built.layout, typesetter, built.hovered,
                                                    built.drop_target, cache);
    lap(4);
    recycled = frame::Recycled<Msg>{std::move(built.mounted), std::move(built.layout)};
    auto h = quorvel_raster::huella_escena(scene);
    lap(5);
    return h;
  }
};

// The first move of the day's first floor (the walk its generator accepted), or none.
std::optional<std::uint8_t> primera_jugada(const Modelo& m) {
  namespace g = brimtal_vozudaz_core::generador;
  const std::uint64_t semilla = m.sesion.vozudaz;
  auto generado =
      g::generar_piso(g::semilla_de_piso(semilla, 0), g::LARGO_CAMINATA, g::nivel_de(g::indice_de_nivel(semilla, 0)));
  if (!generado || generado->jugadas.empty()) return std::nullopt;
  return static_cast<std::uint8_t>(generado->jugadas.front());
}

// A key's CPU stages from a board at rest, with the rest frame drawn before, untimed: the move's
// update and its frame up to the scene the GPU rasterises. The game's and the toolkit's share
// of BM_TeclaQueMueve.
void BM_CpuTecla(benchmark::State& state) {
  CuadroCpu c;
  const auto jugada = primera_jugada(modelo_sin_ventana());
  if (!jugada) return state.SkipWithError("the first floor has no solution");
  std::vector<double> muestras;
  std::vector<double> actualizar;  // the update alone
  std::array<double, CuadroCpu::ETAPAS.size()> total{};
  for (auto _ : state) {
    // The files of the last iteration's game go with it, so every save goes under one free name.
    sin_partidas_guardadas();
    Modelo m = modelo_sin_ventana();
    (void)c.cuadro(m);
    c.etapas = {};
    const auto t0 = Reloj::now();
    m = avanzar(std::move(m), Msg{msg::Jugar{*jugada}});
    const auto t1 = Reloj::now();
    benchmark::DoNotOptimize(c.cuadro(m));
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += c.etapas[i];
    const double s = std::chrono::duration<double>(Reloj::now() - t0).count();
    actualizar.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (!m.turno) return state.SkipWithError("the key moved nothing");
    state.SetIterationTime(s);
    muestras.push_back(s);
    m.esperar_guardado();
  }
  // The frame's stages, mean microseconds per key, and the update's median.
  const auto n = static_cast<double>(std::max<std::size_t>(muestras.size(), 1));
  percentiles(state, std::move(muestras));
  for (std::size_t i = 0; i < CuadroCpu::ETAPAS.size(); ++i) state.counters[CuadroCpu::ETAPAS[i]] = total[i] / n * 1e6;
  if (!actualizar.empty()) {
    std::sort(actualizar.begin(), actualizar.end());
    state.counters["update_us"] = actualizar[actualizar.size() / 2] * 1e6;
  }
}
BENCHMARK(BM_CpuTecla)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

// The tick that changes nothing, the same way: the update and its frame's CPU stages.
void BM_CpuTic(benchmark::State& state) {
  CuadroCpu c;
  Modelo m = modelo_sin_ventana();
  (void)c.cuadro(m);
  std::set<std::uint64_t> huellas;
  for (auto _ : state) {
    m.quieto = 0;  // the figure would start hopping after five idle seconds
    m = avanzar(std::move(m), Msg{msg::Tic{}});
    huellas.insert(c.cuadro(m));
  }
  state.counters["scenes"] = static_cast<double>(huellas.size());
}
BENCHMARK(BM_CpuTic)->Unit(benchmark::kMicrosecond);

// One frame of the main screen through the frame sequence, kept for painting.
struct Pintado {
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  quorvel_compositor::frame::Frame<Msg> frame;

  explicit Pintado(const Modelo& m)
      : frame(quorvel_ui::frame_or_fail(
            quorvel_compositor::frame::build_frame<Msg>(
                quorvel_ui::main_frame_views<Juego>(m),
                {.width = quorvel_ui::MAIN_WINDOW_WIDTH, .height = quorvel_ui::MAIN_WINDOW_HEIGHT},
                {tree, overlay_tree, memos, typesetter}),
            "layout")) {}
  void pintar(vector::Scene& scene) {
    scene.reset();
    quorvel_compositor::render::rango::paint_range(scene, frame.mounted, frame.layout, typesetter, std::nullopt,
                                                   std::nullopt, 0, frame.mounted.nodes.size());
  }
};

// Painting every node (the board's callback included) into a vector scene, without the
// repaint cache. The board is unchanged from one iteration to the next, so this is the tick's
// painting, with the board's kept drawing; BM_PintarElTablero builds the board itself.
void BM_CpuPintura(benchmark::State& state) {
  Pintado p(modelo_sin_ventana());
  vector::Scene scene;
  for (auto _ : state) {
    p.pintar(scene);
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_CpuPintura)->Unit(benchmark::kMicrosecond);

// Rasterising that scene at the window's size on the CPU (what the frame then uploads).
void BM_CpuRasterizado(benchmark::State& state) {
  Pintado p(modelo_sin_ventana());
  vector::Scene scene;
  p.pintar(scene);
  vector::Rasterizer rasterizer;
  vector::Pixmap pixmap;
  const vector::RenderParams params{.base_color = {0, 0, 0, 1}, .width = 1080, .height = 760};
  for (auto _ : state) {
    if (!rasterizer.render(scene, params, pixmap)) return state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixmap.data.data());
  }
}
BENCHMARK(BM_CpuRasterizado)->Unit(benchmark::kMillisecond);

// The same in horizontal bands at once (argument: how many), as the window's renderer draws it.
void BM_CpuRasterizadoEnFranjas(benchmark::State& state) {
  Pintado p(modelo_sin_ventana());
  vector::Scene scene;
  p.pintar(scene);
  vector::Rasterizer rasterizer;
  rasterizer.set_bands(static_cast<unsigned>(state.range(0)));
  vector::Pixmap pixmap;
  const vector::RenderParams params{.base_color = {0, 0, 0, 1}, .width = 1080, .height = 760};
  for (auto _ : state) {
    if (!rasterizer.render(scene, params, pixmap)) return state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixmap.data.data());
  }
  state.counters["bands"] = static_cast<double>(rasterizer.last_bands());
}
BENCHMARK(BM_CpuRasterizadoEnFranjas)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raster share of BM_PantallaCompleta: the board orbited back and forth, each frame drawn
// over memory that holds the one before, only in the boxes where the two differ, in bands
// (argument: how many) as the window's renderer draws it.
void BM_CpuRasterizadoDelGiro(benchmark::State& state) {
  Modelo m = modelo_sin_ventana();
  std::array<vector::Scene, 2> escenas;
  Pintado(m).pintar(escenas[0]);
  m = avanzar(std::move(m), Msg{msg::Arrastrar{6, 0}});
  Pintado(m).pintar(escenas[1]);
  std::array<std::vector<vector::DrawSummary>, 2> resumen;
  for (std::size_t i = 0; i < 2; ++i) {
    if (!vector::summarise_draws(escenas[i].encoding(), resumen[i])) return state.SkipWithError("no summaries");
  }
  const vector::PixelBox marco{0, 0, 1080, 760};
  const std::vector<vector::PixelBox> cajas = vector::changed_boxes(resumen[0], resumen[1], marco, 4);
  vector::Rasterizer rasterizer;
  rasterizer.set_bands(static_cast<unsigned>(state.range(0)));
  const vector::RenderParams params{.base_color = {0, 0, 0, 1}, .width = 1080, .height = 760};
  std::vector<std::uint8_t> memoria(std::size_t{1080} * 760 * 4);
  if (!rasterizer.render_into(escenas[0], params, memoria, 1080 * 4)) return state.SkipWithError("render failed");
  std::size_t cual = 1;
  for (auto _ : state) {
    if (!rasterizer.render_region_into(escenas[cual], params, memoria, 1080 * 4, cajas, resumen[cual])) {
      return state.SkipWithError("render failed");
    }
    benchmark::DoNotOptimize(memoria.data());
    cual = 1 - cual;
  }
  std::int64_t area = 0;
  for (const vector::PixelBox& c : cajas) area += c.area();
  state.counters["pixels"] = static_cast<double>(area);
  state.counters["bands"] = static_cast<double>(rasterizer.last_bands());
}
BENCHMARK(BM_CpuRasterizadoDelGiro)->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
