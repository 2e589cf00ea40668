// One frame of the main window: a retained frame re-renders the last frame's scene when
// nothing has invalidated it; otherwise the full frame asks the application for its views
// and draws them.
#pragma once

#include "quorvel_ui/a11y.hpp"
#include "quorvel_ui/eventloop/detail/acquire.hpp"
#include "quorvel_ui/eventloop/detail/counters.hpp"
#include "quorvel_ui/eventloop/detail/frame.hpp"
#include "quorvel_ui/eventloop/detail/hit_selection.hpp"
#include "quorvel_ui/eventloop/detail/perf.hpp"
#include "quorvel_ui/eventloop/detail/state.hpp"
#include "quorvel_ui/eventloop/detail/vigia.hpp"
#include "quorvel_ui/timing.hpp"

#include <fatal/fatal.hpp>
#include "quorvel_ui/fantasma.hpp"
#include "quorvel_ui/geometria.hpp"
#include "quorvel_ui/selection.hpp"

#include <quorvel_compositor/layout_builder.hpp>
#include <quorvel_compositor/render/cache.hpp>
#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_compositor/render/hit.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/render/memo.hpp>
#include <quorvel_compositor/render/montaje.hpp>
#include <quorvel_compositor/render/retenido.hpp>
#include <quorvel_compositor/sugerencia.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_raster/huella.hpp>

namespace quorvel_ui {

inline constexpr vector::Color OPAQUE_BASE { 0, 0, 0, 1 };
inline constexpr vector::Color TRANSPARENT_BASE { 0, 0, 0, 0 };

// Marks the stored frame stale: the next frame is full, but mounts against the old node list
// and lays out into the old layout's storage.
template <App A>
void invalidar_render(RuntimeState<A>& st) {
  st.core.frame.invalidate();
}

// The registries a frame animates through. The frame passes the window's own, which its steps
// advance; the hit cache passes copies, so that it hits what the window shows (the animations'
// values now) without moving them on.
struct FrameAnimations {
  quorvel_compositor::anim::AnimRegistry& anims;
  quorvel_compositor::anim::SizeAnimRegistry& sizes;
  quorvel_compositor::hero::HeroRegistry& heroes;
};

// Which of a frame's animations still move.
struct AnimationsMoving {
  bool sizes { false };
  bool implicit { false };
  bool heroes { false };
  [[nodiscard]] bool any() const { return sizes || implicit || heroes; }
};

// The frame's animation steps, each between the stages of the frame sequence: sizes before
// mounting, implicit animations, exit underlays and heroes after layout.
template <class Msg>
void animate_view(FrameAnimations a, quorvel_compositor::View<Msg>& view, window::Instant now, AnimationsMoving& moving) {
  moving.sizes = quorvel_compositor::anim::reconcile_size_anim(view, a.sizes, now);
}
template <class Msg>
void animate_laid_out(FrameAnimations a, quorvel_compositor::Mounted<Msg>& laid, const quorvel_compositor::ComputedLayout& layout,
                      window::Instant now, AnimationsMoving& moving) {
  moving.implicit = a.anims.reconcile(laid, now);
  a.anims.prepare_underlays(laid, now);
  moving.heroes = a.heroes.reconcile(laid, layout, now);
}

// The node list and layout of the last frame, which stay readable after an update has marked
// them stale and until the next frame mounts against them: requests that arrive in the same
// batch as that update (an accessibility action, a second Tab) still find their nodes.
template <App A>
std::optional<LastFrameNodes<typename A::Msg>> last_frame_nodes(const RuntimeState<A>& st) {
  return st.core.frame.nodes();
}

// The boxes of the selection highlight in window pixels, over the first node with the
// selection's key when it is plain text; none otherwise.
template <class Msg>
std::vector<vector::Rect> selection_boxes(quorvel_text::Typesetter& typesetter, const TextSelection& selection,
                                          const quorvel_compositor::Mounted<Msg>& mounted,
                                          const quorvel_compositor::ComputedLayout& layout) {
  std::vector<vector::Rect> boxes;
  for (const auto& node : mounted.nodes) {
    if (node.rare_props().selectable != selection.key) continue;
    auto rect = layout.get(node.layout);
    if (!is_plain_text(node.text) || !rect) return boxes;
    const auto placed = build_selectable_layout(typesetter, *node.text, *rect);
    if (!placed.layout) return boxes;
    for (const auto& r : ::text::selection_rects(*placed.layout, selection.range.byte_range())) {
      boxes.push_back({ placed.x + r.x0, placed.y + r.y0, placed.x + r.x1, placed.y + r.y1 });
    }
    return boxes;
  }
  return boxes;
}

// The selection highlight.
template <App A>
void paint_selection(RuntimeState<A>& st, const quorvel_compositor::Mounted<typename A::Msg>& mounted,
                      const quorvel_compositor::ComputedLayout& layout) {
  if (!st.selection) return;
  const vector::Brush brush { vector::Color { 0.337f, 0.580f, 0.965f, 0.314f } };
  for (const vector::Rect& box : selection_boxes(*st.typesetter, *st.selection, mounted, layout)) {
    st.scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), brush, std::nullopt, box);
  }
}

// The drag ghost beside the pointer.
template <App A>
void paint_ghost(RuntimeState<A>& st, const quorvel_compositor::CargaArrastre& carga, float w, float h) {
  namespace frame = quorvel_compositor::frame;
  using Msg = typename A::Msg;
  const fantasma::GhostBox caja = fantasma::caja(static_cast<float>(st.core.cursor_x), static_cast<float>(st.core.cursor_y),
                                             fantasma::ancho_contenido(carga), w, h);
  quorvel_layout::LayoutTree tree;
  quorvel_layout::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  const frame::FrameViews<Msg> views { .view = [&]() { return fantasma::vista<Msg>(carga, caja); }, .overlay = {} };
  const frame::Frame<Msg> ghost = frame_or_fail(
      frame::build_frame<Msg>(views, { .width = w, .height = h }, { tree, overlay_tree, memos, *st.typesetter }),
      "layout del fantasma");
  quorvel_compositor::render::rango::paint_range(st.scene, ghost.mounted, ghost.layout, *st.typesetter, std::nullopt,
                                                 std::nullopt, 0, ghost.mounted.nodes.size());
}

// Nodes whose exit is captured live: a fresh snapshot of each one's subtree (without the
// underlay drawn beneath it) is kept for the ghost its removal or content change leaves.
template <App A>
void capture_exits(RuntimeState<A>& st, quorvel_compositor::Mounted<typename A::Msg>& mounted,
                      const quorvel_compositor::ComputedLayout& layout, window::Instant now) {
  for (const auto& live : st.anims.live_exit_nodes(mounted.list(), now)) {
    auto& node = mounted.nodes[live.index];
    const auto& spec = node.rare_props().animate;
    if (!spec) fatal::fail("nodo exit lleva anim");
    const quorvel_compositor::ImplicitAnim exit = *spec;
    float ax = 0;
    float ay = 0;
    if (auto r = layout.get(node.layout)) {
      ax = r->x + r->w * 0.5f;
      ay = r->y + r->h * 0.5f;
    }
    auto underlay = std::move(node.scene);
    node.scene.reset();
    auto snapshot = std::make_shared<vector::Scene>();
    quorvel_compositor::render::rango::paint_range(*snapshot, mounted, layout, *st.typesetter, std::nullopt,
                                                   std::nullopt, live.index, live.subtree_end);
    mounted.nodes[live.index].scene = std::move(underlay);
    st.anims.store_live_exit_en(live.key, std::move(snapshot), ax, ay, exit, now);
  }
}

// The frame's GPU passes, collected from the main list before any is recorded: a node that
// yields passes is not searched inside; a flagged node without a rectangle is passed over and
// its children are still visited.
struct BackdropBlur {
  quorvel_compositor::Rect rect;
  float sigma { 0 };
};
struct FilterPass {
  quorvel_compositor::FilterOp filter;  // a blur or a colour matrix
  quorvel_compositor::Rect rect;
};
[[nodiscard]] std::vector<BackdropBlur> backdrop_blurs(quorvel_compositor::NodeList list,
                                                       const quorvel_compositor::ComputedLayout& layout);
// One pass per blur or colour-matrix entry of a node's filter list, in list order.
[[nodiscard]] std::vector<FilterPass> filter_passes(quorvel_compositor::NodeList list,
                                                    const quorvel_compositor::ComputedLayout& layout);

// Backdrop blurs, filters and GPU painters, recorded into the frame's encoder; whether any
// GPU work was recorded.
template <class Msg>
bool record_gpu_passes(GpuFrame& g, gpu::CommandEncoder& encoder, const quorvel_compositor::Mounted<Msg>& mounted,
                 const quorvel_compositor::ComputedLayout& layout, const OverlayCache<Msg>* overlay, bool overlay_apart) {
  namespace capas = quorvel_compositor::render::capas;
  const gpu::Device& device = g.hal.device;
  const gpu::Queue& queue = g.hal.queue;
  const std::uint32_t W = g.frame.width;
  const std::uint32_t H = g.frame.height;
  bool work = false;
  const auto list = mounted.list();
  for (const BackdropBlur& b : backdrop_blurs(list, layout)) {
    g.passes.blur().blur(device, queue, encoder, g.frame.intermediate_a(), W, H, b.rect.x, b.rect.y, b.rect.w, b.rect.h,
                         b.sigma);
    work = true;
  }
  for (const FilterPass& pass : filter_passes(list, layout)) {
    const quorvel_compositor::Rect& r = pass.rect;
    if (const auto* b = std::get_if<quorvel_compositor::Blur>(&pass.filter)) {
      g.passes.blur().blur(device, queue, encoder, g.frame.intermediate_a(), W, H, r.x, r.y, r.w, r.h, b->sigma);
    } else if (const auto* matrix = std::get_if<quorvel_compositor::ColorMatrix>(&pass.filter)) {
      g.passes.color_filter().apply(device, queue, encoder, g.frame.intermediate_a(), W, H, r.x, r.y, r.w, r.h,
                                    matrix->m);
    }
    work = true;
  }
  // Asked for only where a painter draws: a frame that asks for no intermediate never makes one.
  if (capas::has_gpu_painter(list)) {
    work |= capas::paint_gpu(list, layout, device, queue, encoder, g.frame.intermediate_a(), W, H);
  }
  if (overlay && capas::has_gpu_painter(overlay->mounted.list())) {
    const auto& target = overlay_apart ? g.frame.intermediate_b() : g.frame.intermediate_a();
    work |= capas::paint_gpu(overlay->mounted.list(), overlay->layout, device, queue, encoder, target, W, H);
  }
  return work;
}

// What the GPU stage recorded: whether there is work to submit, and the over layers' outcome.
struct GpuRecording {
  std::optional<GpuFrame> frame {};
  std::optional<gpu::CommandEncoder> encoder {};
  bool work { false };
  OverOutcome over {};
};

// The GPU passes, the over layers and the separately rendered overlay, in that order into one
// encoder, to be submitted by `submit_gpu_work`.
template <App A>
GpuRecording gpu_phase(RuntimeState<A>& st, const quorvel_compositor::Mounted<typename A::Msg>& mounted,
                       const quorvel_compositor::ComputedLayout& layout, std::optional<std::size_t> hovered,
                       std::optional<std::size_t> drop_target, const OverlayCache<typename A::Msg>* overlay,
                       bool overlay_apart, std::uint32_t width, std::uint32_t height) {
  GpuRecording rec { .frame = st.gpu->gpu() };
  if (rec.frame) {
    rec.encoder.emplace(rec.frame->hal.device.create_command_encoder("quorvel-ui-gpu-paint"));
    rec.work = record_gpu_passes(*rec.frame, *rec.encoder, mounted, layout, overlay, overlay_apart);
  }
  std::optional<OverTree> over_overlay;
  if (overlay) over_overlay.emplace(OverTree { overlay->mounted.list(), overlay->layout, overlay->hover, std::nullopt });
  const OverTree over_main { mounted.list(), layout, hovered, drop_target };
  if (over_present(over_main, over_overlay)) {
    // Each stage of the over layers is timed here, around its call.
    perf::PhaseClock clock(perf::interval().has_value());
    std::optional<OverPainted> painted = paint_over(*st.typesetter, over_main, over_overlay, width, height);
    rec.over.paint_us = clock.lap();
    if (painted) {
      const OverScratchFit fit = fit_over_scratch(st.over, *st.gpu, *painted);
      rec.over.prepare_us = clock.lap();
      render_over_scratch(st.over, *st.gpu, *painted, fit);
      rec.over.render_us = clock.lap();
      st.gpu->composite_over(rec.encoder ? &*rec.encoder : nullptr, painted->area.x, painted->area.y, painted->area.w,
                             painted->area.h);
      rec.over.hit = fit.hit;
      rec.over.gpu_work = true;
    }
  }
  rec.work = rec.over.gpu_work || rec.work;
  if (rec.frame && overlay_apart) {
    GpuFrame& g = *rec.frame;
    g.passes.overlay().composite(g.hal.device, g.hal.queue, *rec.encoder, g.frame.intermediate_a(),
                                 g.frame.intermediate_b());
    rec.work = true;
  }
  return rec;
}

// One submission of what was recorded, made only when something was (the presenter is then
// told which).
template <App A>
void submit_gpu_work(RuntimeState<A>& st, GpuRecording& rec) {
  if (!rec.frame || !rec.work) return;
  // The upload into the main intermediate is recorded only now that there is work to read it
  // (most frames have none), and runs first: command buffers of one submission run in order.
  gpu::CommandEncoder upload = rec.frame->hal.device.create_command_encoder("quorvel-ui-gpu-upload");
  st.gpu->begin_gpu_work(upload);
  std::vector<gpu::CommandBuffer> buffers;
  buffers.push_back(upload.finish());
  buffers.push_back(rec.encoder->finish());
  st.gpu->passes_drew(rec.frame->hal.queue.submit(std::move(buffers)));
}

// Hands the painted frame's tree to the accessibility adapter, which builds it only while an
// assistive client listens, its nodes named by the window's id book; nothing before the first
// frame. Actions are resolved against the same node list (`KeptFrame::painted_nodes`) and ids.
template <App A>
void push_a11y_tree(RuntimeState<A>& st) {
  const std::optional<LastFrameNodes<typename A::Msg>> frame = st.core.frame.painted_nodes();
  if (!st.a11y || !frame) return;
  a11y::push_a11y_tree<typename A::Msg>(*st.a11y, st.a11y_ids, st.core.frame.painted_serial(), &frame->mounted.nodes,
                                        &frame->layout, st.focus, std::string_view(A::title),
                                        static_cast<std::uint64_t>(st.window.id()));
}

template <App A>
[[nodiscard]] bool can_retain_frame(const RuntimeState<A>& st) {
  const std::optional<LastFrame>& summary = st.core.frame.summary();
  if (!st.core.frame.painted() || !summary || st.pending_long_press || st.core.drag) return false;
  const LastFrame& last = *summary;
  if (last.animating || last.ripples || last.overlay || last.gpu_passes) return false;
  window::PhysicalSize size = st.gpu->size();
  return size.width == last.width && size.height == last.height;
}

// The retained frame; false when a full frame must follow.
template <App A>
bool present_retained_frame(RuntimeState<A>& st, window::Backend& backend) {
  st.core.frame.shown.reset();
  perf::RETENIDOS.fetch_add(1);
  auto acquired = st.gpu->acquire();
  if (!acquired) {
    if (acquired.error().kind == quorvel_hal::SurfaceErrorKind::DeviceLost) {
      st.gpu_rebuild_requested = true;
      return true;
    }
    return false;
  }
  if (!st.gpu->render(st.scene, OPAQUE_BASE)) {
    st.gpu->drop_frame();
    return false;
  }
  notificar_present(backend, st.window.id());
  st.gpu->present();
  // Once the present has returned: the image is the window's from here on.
  timing_primer_present();
  if (perf::interval()) perf::previous_frame_end() = std::chrono::steady_clock::now();
  ++st.frames_retained;
  if (modo_vsync_activo() && !st.model) fatal::fail("model");
  return true;
}

// The advisor's suggestions as the hints print them.
[[nodiscard]] std::vector<perf::BoundaryHint> boundary_hints(
    const std::vector<quorvel_compositor::sugerencia::SugerenciaBoundary>& suggestions);

template <App A>
void full_frame(RuntimeState<A>& st, window::EventLoop& loop) {
  using Msg = typename A::Msg;
  if (!st.model) fatal::fail("model");
  // Statistics: the idle time since the previous frame ended, then each phase in turn.
  perf::PhaseClock clock(perf::interval().has_value());
  perf::FrameSample sample;
  if (clock.on() && perf::previous_frame_end()) {
    sample.entre_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - *perf::previous_frame_end()).count();
  }
  clock.lap();
  if (clock.on()) perf::set_tam_view(sizeof(quorvel_compositor::View<Msg>));
  perf::PhaseClock whole(clock.on());  // the frame from here to presentation
  std::uint64_t ignored = 0;
  clock.alloc_lap(ignored, ignored);
  // The frame is built and painted for the surface's size before its image is asked for:
  // asking waits until the display server has taken the last frame's pixels, and that wait
  // then runs beside the view, layout and painting rather than ahead of them.
  const window::PhysicalSize surface_size = st.gpu->size();
  const std::uint32_t width = surface_size.width;
  const std::uint32_t height = surface_size.height;

  namespace render = quorvel_compositor::render;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);

  // The frame sequence: sizes animate before mounting, implicit animations and heroes after
  // layout; each stage is timed here, between the stages.
  namespace frame = quorvel_compositor::frame;
  const window::Instant now = loop.now();
  const FrameAnimations animations { st.anims, st.size_anims, st.heroes };
  AnimationsMoving moving;
  const std::optional<LastFrame> previous = st.core.frame.summary();
  frame::Recycled<Msg> recycled = st.core.frame.take_storage();
  sample.mount_reciclado = recycled.mounted.has_value();
  sample.layout_reciclado = recycled.layout.has_value();
  const frame::FrameHooks<Msg> hooks {
    .view_built = [&](quorvel_compositor::View<Msg>& view) { animate_view(animations, view, now, moving); },
    .view_done = [&](const quorvel_compositor::View<Msg>& view) {
      if (clock.on() && !perf::CENSO_HECHO.exchange(true)) {
        std::pair<std::uint64_t, std::uint64_t> censo { 0, 0 };
        quorvel_compositor::censo_rec(view, censo);
        perf::set_censo(censo.first, censo.second);
      }
      sample.view_us = clock.lap();
      clock.alloc_lap(sample.allocs_view, sample.bytes_view);
    },
    .mount_done = [&](bool reused) {
      sample.layout_reusado = reused;
      sample.mount_us = clock.lap();
      clock.alloc_lap(sample.allocs_mount, sample.bytes_mount);
    },
    .layout_done = [&](quorvel_compositor::Mounted<Msg>& laid, const quorvel_compositor::ComputedLayout& layout) {
      sample.layout_us = clock.lap();
      clock.alloc_lap(sample.allocs_layout, sample.bytes_layout);
      animate_laid_out(animations, laid, layout, now, moving);
    },
  };
  const frame::FrameRequest request { .width = w,
                                      .height = h,
                                      .pointer = st.core.pointer(),
                                      .find_drop_target = st.core.drag && st.core.drag->source };
  frame::Frame<Msg> built = frame_or_fail(
      frame::build_frame<Msg>(main_frame_views<A>(*st.model), request,
                              { st.layout_tree, st.overlay_layout_tree, st.memos, *st.typesetter, &st.retained_layout },
                              std::move(recycled), hooks),
      "layout");
  quorvel_compositor::Mounted<Msg>& mounted = built.mounted;
  quorvel_compositor::ComputedLayout& layout = built.layout;
  std::optional<OverlayCache<Msg>>& overlay = built.overlay;
  const std::optional<std::size_t> hovered = built.hovered;
  const std::optional<std::size_t> drop_target = built.drop_target;
  const bool overlay_apart = overlay && render::capas::has_gpu_painter(mounted.list());

  // A kept selection over a text that an update has shortened ends with it.
  if (st.selection && clamp_selection(*st.selection, built)) {
    publicar_seleccion(texto_de_seleccion(built, *st.selection));
  }

  // Painting.
  st.scene.reset();
  render::cache::paint_cached(st.scene, mounted, layout, *st.typesetter, hovered, drop_target, st.repaint_cache);
  if (st.boundaries) {
    perf::reportar_boundaries(boundary_hints(st.boundaries->observar(mounted, layout, hovered, drop_target)));
  }
  capture_exits(st, mounted, layout, now);
  st.anims.replay_ghosts(st.scene, now, w, h);
  paint_selection(st, mounted, layout);
  const bool ripples_running = st.ripples.paint(st.scene, mounted, layout, now);
  if (st.core.drag && st.core.drag->payload) paint_ghost<A>(st, *st.core.drag->payload, w, h);
  if (overlay && !overlay_apart) {
    render::rango::paint_range(st.scene, overlay->mounted, overlay->layout, *st.typesetter, overlay->hover,
                               std::nullopt, 0, overlay->mounted.nodes.size());
  }
  sample.paint_us = clock.lap();
  clock.alloc_lap(sample.allocs_paint, sample.bytes_paint);
  auto acquired = st.gpu->acquire();
  if (!acquired || acquired->width != width || acquired->height != height) {
    // Nothing is shown: the built frame is kept for the nodes' sake, stale, so the next frame
    // is full again and mounts against it.
    AcquireOutcome outcome { .redraw = true };
    if (!acquired) {
      outcome = acquire_policy(acquired.error(), st.acquire_failures);
    } else {
      st.gpu->drop_frame();  // the surface changed size since it was asked
    }
    if (outcome.occluded) perf::OCLUIDOS.fetch_add(1);
    if (outcome.line) aviso_error(*outcome.line);
    if (outcome.rebuild) st.gpu_rebuild_requested = true;
    if (outcome.redraw) loop.request_redraw(st.window.id());
    st.core.frame.shown.reset();
    st.core.frame.set(std::move(built), LastFrame { .width = width, .height = height });
    // The last tree published was mounted into this frame's storage: publish this one, so the
    // ids an assistive tool holds are those that actions resolve against.
    push_a11y_tree(st);
    st.core.frame.invalidate();
    return;
  }
  st.acquire_failures = 0;
  sample.acquire_us = clock.lap();
  const FrameFingerprint fingerprint { quorvel_raster::huella_escena(st.scene), width, height };
  // Under QUORVEL_SKIP, the same scene at the same size as the last painted one (which the
  // window shows: retained frames, failed renders and exposures forget it).
  const bool same_as_shown = st.skip && st.core.frame.shown == fingerprint;
  if (same_as_shown && !st.model) fatal::fail("model");
  st.core.frame.shown = fingerprint;
  if (auto rendered = st.gpu->render_fingerprinted(st.scene, OPAQUE_BASE, fingerprint.fingerprint); !rendered) {
    aviso_error(fmt::format("render error: {}", rendered.error()));
    st.core.frame.shown.reset();
  }
  sample.raster_us = clock.lap();
  bool gpu_work = false;
  if (overlay_apart) {
    st.scene.reset();
    render::rango::paint_range(st.scene, overlay->mounted, overlay->layout, *st.typesetter, overlay->hover,
                               std::nullopt, 0, overlay->mounted.nodes.size());
    if (auto r = st.gpu->render_second(st.scene, TRANSPARENT_BASE); !r) {
      aviso_error(fmt::format("render overlay error: {}", r.error()));
    }
  }
  GpuRecording recorded = gpu_phase(st, mounted, layout, hovered, drop_target, overlay ? &*overlay : nullptr,
                                    overlay_apart, width, height);
  if (clock.on()) {
    sample.over_paint_us = recorded.over.paint_us;
    sample.over_tex_us = recorded.over.prepare_us;
    sample.over_raster_us = recorded.over.render_us;
    sample.over_cache = recorded.over.hit;
  }
  {
    perf::PhaseClock submit_clock(clock.on() && recorded.frame && recorded.work);
    submit_gpu_work(st, recorded);
    if (submit_clock.on()) sample.submit_us = submit_clock.lap();
  }
  gpu_work = recorded.work;
  sample.gpu_us = clock.lap();
  const bool animating = moving.any();
  // Over content, an overlay and GPU passes are not in the fingerprint, so a frame with any of
  // them, or after one, is always presented.
  const bool plain = !gpu_work && !overlay && previous && !previous->gpu_passes && !previous->overlay;
  if (same_as_shown && plain) {
    st.gpu->drop_frame();
    ++st.frames_skipped;
  } else {
    notificar_present(loop.backend(), st.window.id());
    st.gpu->present();
    timing_primer_present();
  }
  sample.present_us = clock.lap();
  if (clock.on()) {
    sample.total_us = whole.lap();
    whole.alloc_lap(sample.allocs, sample.bytes);
    sample.eventos_us = perf::take_otros();
    perf::previous_frame_end() = std::chrono::steady_clock::now();
    sample.nodos = mounted.nodes.size();
    sample.cache_hits = st.repaint_cache.hits();
    sample.cache_misses = st.repaint_cache.misses();
    perf::submit(sample);
  }
  ++st.frames_full;
  if (modo_vsync_activo() && !st.model) fatal::fail("model");
  if (animating || ripples_running) loop.request_redraw(st.window.id());
  geometria::publicar_de(mounted.list(), layout);
  st.core.frame.set(std::move(built), LastFrame { .width = width,
                                                  .height = height,
                                                  .animating = animating,
                                                  .ripples = ripples_running,
                                                  .overlay = overlay.has_value(),
                                                  .gpu_passes = gpu_work });
  push_a11y_tree(st);
}

template <App A>
void handle_redraw(RuntimeState<A>& st, window::EventLoop& loop) {
  // Exposed contents may be gone: what the window showed is no longer known.
  if (loop.take_exposed(st.window.id())) st.core.frame.shown.reset();
  if (can_retain_frame(st) && present_retained_frame(st, loop.backend())) return;
  full_frame(st, loop);
}

}  // namespace quorvel_ui
