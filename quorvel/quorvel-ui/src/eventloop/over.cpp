/*
 * Paints the "over" content of the main tree and an optional overlay into one scene, and decides
 * whether the scratch texture from an earlier frame can be reused. paint_over crops the area and
 * builds the scene, fit_over_scratch sizes the scratch and compares fingerprints, and
 * render_over_scratch draws when there was no match. They must run in that order, as each takes
 * the result of the one before. OverLayerState carries the scratch size and fingerprint between
 * frames; environment switches can disable the step, the crop or the reuse.
 */
#include "quorvel_ui/eventloop/detail/over.hpp"

#include "eventloop/over_lines.hpp"

#include "quorvel_ui/timing.hpp"

#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/environment.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace quorvel_ui {
namespace {

namespace capas = quorvel_compositor::render::capas;

// Being set is what counts, so a value of "0" also turns the switch on.
bool switch_on(std::string_view name) { return quorvel_hal::read_variable(name).has_value(); }

std::uint32_t saturated(float v) {
  // Written as a negation so that NaN fails the comparison and gives 1 too.
  if (!(v >= 1.0f)) return 1;
  // Converting a float outside the integer's range is undefined, so large values are capped first.
  // In range the fraction is dropped: 800.7 gives 800.
  if (v >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Over painters, then over subtrees, of one tree; whether anything was painted.
bool paint_tree(vector::Scene& scene, const OverTree& tree, quorvel_text::Typesetter& typesetter, float x0, float y0) {
  bool painted = capas::paint_over_at(scene, tree.nodes, tree.layout, typesetter, x0, y0);
  // The call stands to the left of || so that it runs even when the first pass has already painted
  // something.
  painted = capas::paint_over_layers_at(scene, tree.nodes, tree.layout, typesetter, tree.hovered, tree.drop_target, x0,
                                        y0) ||
            painted;
  return painted;
}

}  // namespace

// Like the three switches below, this is read at the first call and kept for the life of the
// process.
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

std::string crop_line(const Crop& crop, std::uint32_t width, std::uint32_t height) {
  // Worked out in double so that width times height cannot wrap at 32 bits. A 960x270 crop of a
  // 1920x1080 frame gives 12.5.
  const double share = static_cast<double>(crop.w) * crop.h / (static_cast<double>(width) * height) * 100.0;
  return fmt::format("[over] recorte {}x{} en ({},{}) — {:.1f}% del frame {}x{}", crop.w, crop.h, crop.x, crop.y, share,
                     width, height);
}

std::string changed_streams(std::array<std::uint64_t, 6>& last, const std::array<quorvel_raster::StreamFingerprint, 6>& now) {
  std::string out;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i].second != last[i]) {
      if (!out.empty()) out += ',';
      out += now[i].first;
    }
    // Stored after the comparison; entries are matched by position, so the streams must keep the
    // same order from call to call.
    last[i] = now[i].second;
  }
  return out.empty() ? std::string("nada") : out;
}

std::string changed_coords(std::vector<float>& last, std::vector<float> now) {
  std::string out;
  int listed = 0;
  const std::size_t n = std::min(last.size(), now.size());
  // Stops after six differences, or at the end of the shorter list; values past that end are not
  // reported.
  for (std::size_t i = 0; i < n && listed < 6; ++i) {
    if (last[i] == now[i]) continue;  // NaN on either side compares unequal: listed
    if (!out.empty()) out += ' ';
    out += fmt::format("[{}] {}→{}", i, last[i], now[i]);
    ++listed;
  }
  last = std::move(now);
  return out;
}

std::string scratch_line(bool hit, std::uint32_t width, std::uint32_t height, bool reused, std::string_view streams,
                          std::string_view coords) {
  // The padding in "falla  " makes it as wide as "ACIERTO", so consecutive lines stay aligned.
  return fmt::format("[over] {} scratch {}x{} reusa={} cambió: {} | {}", hit ? "ACIERTO" : "falla  ", width, height,
                     reused, streams, coords);
}

bool over_present(const OverTree& main, const std::optional<OverTree>& overlay) {
  const bool present = capas::has_over_painter(main.nodes) || (overlay && capas::has_over_painter(overlay->nodes));
  return present && !over_off();
}

std::optional<OverPainted> paint_over(quorvel_text::Typesetter& typesetter, const OverTree& main,
                                      const std::optional<OverTree>& overlay, std::uint32_t width,
                                      std::uint32_t height) {
  // The box of all over content, snapped to the grid; the whole frame without one.
  std::optional<capas::Box> box = capas::over_bbox(main.nodes, main.layout);
  if (overlay) {
    if (auto b = capas::over_bbox(overlay->nodes, overlay->layout)) {
      // The union of both boxes: (10,10)-(50,50) with (40,0)-(90,30) gives (10,0)-(90,50). If the
      // main tree has no box, the overlay's is taken as it is.
      box = box ? capas::Box { std::min(box->x0, b->x0), std::min(box->y0, b->y0), std::max(box->x1, b->x1),
                               std::max(box->y1, b->y1) }
                : *b;
    }
  }
  std::optional<Crop> crop;
  if (!over_fullframe() && box) crop = over_crop(box->x0, box->y0, box->x1, box->y1, width, height);
  OverPainted out { .area = crop.value_or(Crop { 0, 0, static_cast<float>(width), static_cast<float>(height) }) };
  if (over_debug() && crop) quorvel_hal::aviso::write_line(crop_line(*crop, width, height));

  // Painted relative to the crop's corner, so the same content elsewhere on the grid matches.
  bool painted = paint_tree(out.scene, main, typesetter, out.area.x, out.area.y);
  if (overlay) {
    // The overlay is painted without a drop target, and after the main tree in the same scene.
    const OverTree tree { overlay->nodes, overlay->layout, overlay->hovered, std::nullopt };
    painted = paint_tree(out.scene, tree, typesetter, out.area.x, out.area.y) || painted;
  }
  // No value tells the caller that neither tree painted anything, even if a box was found.
  if (!painted) return std::nullopt;
  return out;
}

// Reuse needs the same pixel size and the same scene fingerprint. With the cache switched off
// there is no fingerprint, so hit cannot become true.
OverScratchFit fit_over_scratch(OverLayerState& state, Presenter& presenter, const OverPainted& painted) {
  OverScratchFit fit { .width = saturated(std::max(painted.area.w, 1.0f)),
                       .height = saturated(std::max(painted.area.h, 1.0f)),
                       .fingerprint = over_nocache() ? std::nullopt
                                                     : std::optional<std::uint64_t>(quorvel_raster::huella_escena(painted.scene)) };
  const bool reused = state.over_scratch && state.over_scratch->width == fit.width && state.over_scratch->height == fit.height;
  if (reused) {
    fit.hit = fit.fingerprint && state.over_fingerprint && *fit.fingerprint == *state.over_fingerprint;
  } else {
    presenter.new_over_scratch(fit.width, fit.height);
    state.over_scratch = OverScratch { fit.width, fit.height };
    // The new scratch does not hold the old picture, so the old fingerprint must not match against
    // it.
    state.over_fingerprint.reset();
  }
  if (over_debug()) {
    // The per-stream and coordinate histories move forward only while debugging, since these calls
    // update them.
    const std::string streams = changed_streams(state.over_stream_hashes, quorvel_raster::huella_por_tramo(painted.scene));
    const std::string coords =
        changed_coords(state.over_path_coords, quorvel_raster::coords_de_paths(painted.scene.encoding()));
    quorvel_hal::aviso::write_line(scratch_line(fit.hit, fit.width, fit.height, reused, streams, coords));
  }
  return fit;
}

void render_over_scratch(OverLayerState& state, Presenter& presenter, const OverPainted& painted,
                         const OverScratchFit& fit) {
  if (fit.hit) return;
  if (auto r = presenter.render_over(painted.scene, fit.width, fit.height); r) {
    // Recorded only after a successful render, so the fingerprint describes what the scratch
    // really holds.
    state.over_fingerprint = fit.fingerprint;
  } else {
    aviso_error(fmt::format("render over-layer error: {}", r.error()));
    // After a failure the scratch contents are unknown; without a fingerprint the next frame draws
    // again.
    state.over_fingerprint.reset();
  }
}

}  // namespace quorvel_ui
