// One frame of the main window: a retained frame re-renders the last frame's scene when
// nothing has invalidated it; otherwise the full frame asks the application for its views
// and draws them.
#pragma once

#include "quorvel_ui/eventloop/acquire.hpp"
#include "quorvel_ui/eventloop/contadores.hpp"
#include "quorvel_ui/eventloop/state.hpp"
#include "quorvel_ui/eventloop/vigia.hpp"
#include "quorvel_ui/timing.hpp"

#include <fatal/fatal.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_raster/huella.hpp>

namespace quorvel_ui {

// Draws one frame per call to handle_redraw, choosing between two paths that share the
// RuntimeState. The retained path runs no view code and depends on what the last full frame left
// behind: st.scene, last_frame and render_cache. When it cannot present, control falls through to
// the full path, which acquires its own surface frame and stores that state anew. invalidar_render
// forces the full path by clearing render_cache.
inline constexpr vector::Color BASE_OPACA { 0, 0, 0, 1 };
inline constexpr vector::Color BASE_TRANSPARENTE { 0, 0, 0, 0 };

// Marks the stored frame stale: the next frame is full.
template <App A>
void invalidar_render(RuntimeState<A>& st) {
  st.render_cache = false;
}

template <App A>
[[nodiscard]] bool frame_retenible(const RuntimeState<A>& st) {
  if (!st.render_cache || !st.last_frame) return false;
  const LastFrame& last = *st.last_frame;
  if (last.animating || last.ripples || last.overlay || last.gpu_passes) return false;
  window::PhysicalSize size = st.gpu->size();
  // A size change rules out reuse: after an 800x600 frame, a surface of 1024x600 gives false and
  // leads to a full frame.
  return size.width == last.width && size.height == last.height;
}

// The retained frame; false when a full frame must follow.
template <App A>
bool frame_retenido(RuntimeState<A>& st, window::Backend& backend) {
  st.frame_fingerprint.reset();
  // Counts attempts, including those that fail below; frames_retained grows only after a present.
  perf::RETENIDOS.fetch_add(1);
  auto acquired = st.gpu->acquire();
  if (!acquired) {
    if (acquired.error().kind == quorvel_hal::SurfaceErrorKind::DeviceLost) {
      st.gpu_rebuild_requested = true;
      // True although nothing was drawn: a full frame would need the same lost device, so the
      // rebuild request takes its place.
      return true;
    }
    return false;
  }
  if (!st.gpu->render(st.scene, BASE_OPACA)) {
    // Gives up the acquired frame first, because frame_completo acquires again.
    st.gpu->drop_frame();
    return false;
  }
  timing_primer_present();
  notificar_present(backend, st.window.id());
  st.gpu->present();
  ++st.frames_retained;
  if (modo_vsync_activo() && !st.model) fatal::fail("model");
  return true;
}

template <App A>
void frame_completo(RuntimeState<A>& st, window::EventLoop& loop) {
  if (!st.model) fatal::fail("model");
  auto acquired = st.gpu->acquire();
  if (!acquired) {
    AcquireOutcome outcome = politica_acquire(acquired.error(), st.acquire_failures);
    if (outcome.occluded) perf::OCLUIDOS.fetch_add(1);
    if (outcome.line) aviso_error(*outcome.line);
    if (outcome.rebuild) st.gpu_rebuild_requested = true;
    if (outcome.redraw) loop.request_redraw(st.window.id());
    // Leaves before the views run and before last_frame and render_cache change, so a stale frame
    // stays stale.
    return;
  }
  // A successful acquire ends the run of failures whose count politica_acquire receives.
  st.acquire_failures = 0;
  const std::uint32_t width = acquired->width;
  const std::uint32_t height = acquired->height;

  auto view = aplicar_view<A>(*st.model);
  auto overlay = aplicar_view_overlay<A>(*st.model);
  (void)view;

  st.scene.reset();
  st.frame_fingerprint = FrameFingerprint { quorvel_raster::huella_escena(st.scene), width, height };
  if (auto rendered = st.gpu->render(st.scene, BASE_OPACA); !rendered) {
    aviso_error(fmt::format("render error: {}", rendered.error()));
    st.frame_fingerprint.reset();
  }
  timing_primer_present();
  notificar_present(loop.backend(), st.window.id());
  st.gpu->present();
  ++st.frames_full;
  if (modo_vsync_activo() && !st.model) fatal::fail("model");
  // A present overlay makes frame_retenible refuse, so full frames continue until one finishes
  // without it.
  st.last_frame = LastFrame { .width = width, .height = height, .overlay = overlay.has_value() };
  st.render_cache = true;
}

template <App A>
void handle_redraw(RuntimeState<A>& st, window::EventLoop& loop) {
  if (frame_retenible(st) && frame_retenido(st, loop.backend())) return;
  frame_completo(st, loop);
}

}  // namespace quorvel_ui
