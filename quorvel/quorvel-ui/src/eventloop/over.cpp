#include "quorvel_ui/eventloop/over.hpp"

#include "quorvel_ui/timing.hpp"

#include <fatal/fatal.hpp>
#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/entorno.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace quorvel_ui {
namespace {

namespace capas = quorvel_compositor::render::capas;
using Clock = std::chrono::steady_clock;

bool switch_on(std::string_view name) { return quorvel_hal::read_variable(name).has_value(); }

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::uint32_t saturated(float v) {
  if (!(v >= 1.0f)) return 1;
  if (v >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Over painters, then over subtrees, of one tree; whether anything was painted.
bool pintar_arbol(vector::Scene& scene, const OverTree& tree, quorvel_text::Typesetter& typesetter, float x0, float y0) {
  bool painted = capas::paint_over_at(scene, tree.nodes, tree.layout, typesetter, x0, y0);
  painted = capas::paint_over_layers_at(scene, tree.nodes, tree.layout, typesetter, tree.hovered, tree.drop_target, x0,
                                        y0) ||
            painted;
  return painted;
}

}  // namespace

bool over_off() {
  static const bool on = switch_on("QUORVEL_OVER_OFF");
  return on;
}
bool over_fullframe() {
  static const bool on = switch_on("QUORVEL_OVER_FULLFRAME");
  return on;
}
bool over_nocache() {
  static const bool on = switch_on("QUORVEL_OVER_NOCACHE");
  return on;
}
bool over_debug() {
  static const bool on = switch_on("QUORVEL_DEBUG_OVER");
  return on;
}

std::string linea_recorte(const Recorte& crop, std::uint32_t width, std::uint32_t height) {
  const double share = static_cast<double>(crop.w) * crop.h / (static_cast<double>(width) * height) * 100.0;
  return fmt::format("[over] recorte {}x{} en ({},{}) — {:.1f}% del frame {}x{}", crop.w, crop.h, crop.x, crop.y, share,
                     width, height);
}

std::string tramos_cambiados(std::array<std::uint64_t, 6>& last, const std::array<quorvel_raster::StreamFingerprint, 6>& now) {
  std::string out;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i].second != last[i]) {
      if (!out.empty()) out += ',';
      out += now[i].first;
    }
    last[i] = now[i].second;
  }
  return out.empty() ? std::string("nada") : out;
}

std::string coords_cambiadas(std::vector<float>& last, std::vector<float> now) {
  std::string out;
  int listed = 0;
  const std::size_t n = std::min(last.size(), now.size());
  for (std::size_t i = 0; i < n && listed < 6; ++i) {
    if (last[i] == now[i]) continue;  // NaN on either side compares unequal: listed
    if (!out.empty()) out += ' ';
    out += fmt::format("[{}] {}→{}", i, last[i], now[i]);
    ++listed;
  }
  last = std::move(now);
  return out;
}

std::string linea_scratch(bool hit, std::uint32_t width, std::uint32_t height, bool reused, std::string_view streams,
                          std::string_view coords) {
  return fmt::format("[over] {} scratch {}x{} reusa={} cambió: {} | {}", hit ? "ACIERTO" : "falla  ", width, height,
                     reused, streams, coords);
}

OverOutcome paso_over(OverLayerState& state, Presenter& presenter, gpu::CommandEncoder* encoder,
                      quorvel_text::Typesetter& typesetter, const OverTree& main, const std::optional<OverTree>& overlay,
                      std::uint32_t width, std::uint32_t height) {
  OverOutcome out;
  const bool present = capas::has_over_painter(main.nodes) || (overlay && capas::has_over_painter(overlay->nodes));
  if (!present || over_off()) return out;
  const Clock::time_point paint_start = Clock::now();

  // The box of all over content, snapped to the grid; the whole frame without one.
  std::optional<capas::Box> box = capas::over_bbox(main.nodes, main.layout);
  if (overlay) {
    if (auto b = capas::over_bbox(overlay->nodes, overlay->layout)) {
      box = box ? capas::Box { std::min(box->x0, b->x0), std::min(box->y0, b->y0), std::max(box->x1, b->x1),
                               std::max(box->y1, b->y1) }
                : *b;
    }
  }
  std::optional<Recorte> crop;
  if (!over_fullframe() && box) crop = recorte_over(box->x0, box->y0, box->x1, box->y1, width, height);
  const Recorte area = crop.value_or(Recorte { 0, 0, static_cast<float>(width), static_cast<float>(height) });
  if (over_debug() && crop) quorvel_hal::aviso::write_line(linea_recorte(*crop, width, height));

  // Painted relative to the crop's corner, so the same content elsewhere on the grid matches.
  vector::Scene scene;
  bool painted = pintar_arbol(scene, main, typesetter, area.x, area.y);
  if (overlay) {
    const OverTree tree { overlay->nodes, overlay->layout, overlay->hovered, std::nullopt };
    painted = pintar_arbol(scene, tree, typesetter, area.x, area.y) || painted;
  }
  out.paint_us = micros_since(paint_start);
  if (!painted) return out;

  const Clock::time_point prepare_start = Clock::now();
  const std::uint32_t sw = saturated(std::max(area.w, 1.0f));
  const std::uint32_t sh = saturated(std::max(area.h, 1.0f));
  const std::optional<std::uint64_t> fingerprint =
      over_nocache() ? std::nullopt : std::optional<std::uint64_t>(quorvel_raster::huella_escena(scene));
  const bool reused = state.over_scratch && state.over_scratch->width == sw && state.over_scratch->height == sh;
  if (reused) {
    out.hit = fingerprint && state.over_fingerprint && *fingerprint == *state.over_fingerprint;
  } else {
    presenter.new_over_scratch(sw, sh);
    state.over_scratch = OverScratch { sw, sh };
    state.over_fingerprint.reset();
  }
  if (!state.over_scratch) fatal::fail("scratch recién puesta");
  if (over_debug()) {
    const std::string streams = tramos_cambiados(state.over_stream_hashes, quorvel_raster::huella_por_tramo(scene));
    const std::string coords = coords_cambiadas(state.over_path_coords, quorvel_raster::coords_de_paths(scene.encoding()));
    quorvel_hal::aviso::write_line(linea_scratch(out.hit, sw, sh, reused, streams, coords));
  }
  out.prepare_us = micros_since(prepare_start);

  const Clock::time_point render_start = Clock::now();
  if (!out.hit) {
    if (auto r = presenter.render_over(scene, sw, sh); r) {
      state.over_fingerprint = fingerprint;
    } else {
      aviso_error(fmt::format("render over-layer error: {}", r.error()));
      state.over_fingerprint.reset();
    }
  }
  out.render_us = micros_since(render_start);
  // Hits, misses and failed renders alike: a stale scratch beats no over content.
  presenter.composite_over(encoder, area.x, area.y, area.w, area.h);
  out.gpu_work = true;
  return out;
}

}  // namespace quorvel_ui
