#include "quorvel_ui/eventloop/detail/presenter.hpp"

#include "quorvel_ui/timing.hpp"

#include <quorvel_hal/aviso.hpp>

#include <quorvel_hal/sdl_window.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_raster/renderer.hpp>

#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvel_ui {
namespace {

// The last rasterisation of the main scene: in the main intermediate, or (`staged`) still in
// the renderer's upload memory. Both outlive frames, so a frame whose scene, size and base
// colour are those of the last one can present it again without rasterising; the surface's
// intermediates are held weakly so a resized surface's fresh ones never match.
struct KeptRaster {
  std::weak_ptr<quorvel_hal::Intermediates> intermediates;
  std::uint64_t scene = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  vector::Color base {};
  std::optional<quorvel_raster::Staged> staged {};

  [[nodiscard]] bool same(const KeptRaster& o) const {
    return !intermediates.expired() && !intermediates.owner_before(o.intermediates) &&
           !o.intermediates.owner_before(intermediates) && scene == o.scene && width == o.width &&
           height == o.height && base.r == o.base.r && base.g == o.base.g && base.b == o.base.b && base.a == o.base.a;
  }
};

class GpuPresenter;

// A secondary window's surface on the main stack's context; the renderer and context are
// read from the main stack at each use, so a rebuild's new ones are used from then on.
class GpuSecondary final : public SecondaryPresenter {
 public:
  GpuSecondary(GpuPresenter& main, quorvel_hal::Window window, quorvel_hal::WindowSurface surface)
      : main_(&main), window_(std::move(window)), surface_(std::move(surface)) {}

  void resize(std::uint32_t width, std::uint32_t height) override {
    if (surface_ && surface_->has_surface()) surface_->resize(width, height);
  }
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override {
    frame_.reset();
    if (!surface_ || !surface_->has_surface()) {
      return tl::unexpected(quorvel_hal::SurfaceError { quorvel_hal::SurfaceErrorKind::Occluded, {} });
    }
    auto f = surface_->acquire();
    if (!f) return tl::unexpected(f.error());
    frame_.emplace(std::move(*f));
    return window::PhysicalSize { frame_->width, frame_->height };
  }
  tl::expected<void, std::string> render(const vector::Scene& scene, vector::Color base) override;
  std::optional<SecondaryGpuFrame> gpu() override;
  void present() override;
  void drop_frame() override { frame_.reset(); }
  void reconfigure() override;
  void release() override {
    frame_.reset();
    surface_.reset();
  }
  tl::expected<void, std::string> recreate() override;

 private:
  GpuPresenter* main_;
  quorvel_hal::Window window_;
  std::optional<quorvel_hal::WindowSurface> surface_;
  std::optional<quorvel_hal::Frame> frame_;
};

class GpuPresenter final : public Presenter {
 public:
  // Members are destroyed in reverse order: the held frame, the passes, the renderer and the
  // surface all go before the context that made them.
  quorvel_hal::Window window;
  quorvel_hal::Hal hal;
  std::optional<quorvel_hal::WindowSurface> surface;
  std::optional<quorvel_raster::Renderer> renderer;
  std::optional<GpuPasses> passes;
  std::optional<quorvel_hal::Frame> frame;
  // The over-layer target, invalid until first needed, and a renderer of its own: the main
  // renderer's upload memory follows its target's size, so sharing it would reallocate
  // full-frame buffers twice in every frame with over content.
  gpu::Texture over_scratch;
  gpu::TextureView over_view;
  std::optional<quorvel_raster::Renderer> over_renderer;

  std::optional<window::PhysicalSize> pending_size {};  // a resize while the surface is released

  void resize(std::uint32_t width, std::uint32_t height) override {
    if (!surface->has_surface()) {
      pending_size = window::PhysicalSize { width, height };
      return;
    }
    surface->resize(width, height);
  }
  window::PhysicalSize size() const override {
    if (pending_size) return *pending_size;
    const auto& config = surface->config();
    return { config.width, config.height };
  }
  tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() override {
    frame.reset();
    staged_main.reset();
    passes_drew_now = false;
    if (!surface->has_surface()) return tl::unexpected(quorvel_hal::SurfaceError { quorvel_hal::SurfaceErrorKind::DeviceLost, {} });
    auto f = surface->acquire();
    if (!f) return tl::unexpected(f.error());
    frame.emplace(std::move(*f));
    return window::PhysicalSize { frame->width, frame->height };
  }
  tl::expected<void, std::string> render(const vector::Scene& scene, vector::Color base) override {
    return render_fingerprinted(scene, base, quorvel_raster::huella_escena(scene));
  }
  tl::expected<void, std::string> render_fingerprinted(const vector::Scene& scene, vector::Color base,
                                                       std::uint64_t fingerprint) override {
    KeptRaster now { .intermediates = frame->intermediates,
                     .scene = fingerprint,
                     .width = frame->width,
                     .height = frame->height,
                     .base = base };
    staged_main.reset();
    const std::optional<vector::PixelOrder> order = copy_order();
    if (kept && kept->same(now) &&
        (!kept->staged || (kept->staged->order == order && renderer->renderer.holds(*kept->staged)))) {
      staged_main = kept->staged;
      return {};
    }
    kept.reset();
    // A frame after one whose passes drew is likely to need the intermediate again.
    if (order && !passes_drew_last) {
      auto s = renderer->stage(hal, scene, frame->intermediates->size(), frame->width, frame->height, base, *order);
      if (!s) return tl::unexpected(quorvel_raster::display(s.error()));
      staged_main = *s;
      now.staged = *s;
      kept.emplace(std::move(now));
      return {};
    }
    auto r = renderer->render(hal, scene, *frame, base);
    if (!r) return tl::unexpected(quorvel_raster::display(r.error()));
    kept.emplace(std::move(now));
    return {};
  }
  tl::expected<void, std::string> render_second(const vector::Scene& scene, vector::Color base) override {
    auto r = renderer->render_to_view(hal, scene, frame->intermediate_b(), frame->width, frame->height, base);
    if (!r) return tl::unexpected(quorvel_raster::display(r.error()));
    return {};
  }
  std::optional<KeptRaster> kept;  // none until a rasterisation of the main scene succeeds
  // The held frame's main picture while it lies only in upload memory, in the swap-chain
  // image's byte order: `present` copies it straight into the image unless GPU work took it
  // into the main intermediate first.
  std::optional<quorvel_raster::Staged> staged_main;
  bool passes_drew_now = false;   // in the held frame
  bool passes_drew_last = false;  // in the last presented frame

  // The byte order in which the held frame's image takes copied pixels; none: it is drawn.
  std::optional<vector::PixelOrder> copy_order() const {
    const std::optional<gpu::TextureFormat> format = surface->copy_format(*frame);
    if (!format) return std::nullopt;
    return *format == gpu::TextureFormat::Bgra8Unorm ? vector::PixelOrder::Bgra : vector::PixelOrder::Rgba;
  }

  // Asking for the passes does not forget the kept rasterisation: every full frame asks, and
  // only a frame whose passes really drew (`passes_drew`) changes the intermediate.
  std::optional<GpuFrame> gpu() override {
    if (!frame) return std::nullopt;
    return GpuFrame { hal, *frame, *passes };
  }
  void begin_gpu_work(gpu::CommandEncoder& encoder) override {
    if (!staged_main || !frame) return;
    if (auto r = renderer->renderer.record_upload(hal.device, encoder, *staged_main, frame->intermediate_a()); !r) {
      quorvel_hal::aviso::escribir("quorvel-ui: upload to the main intermediate failed: {}", r.error());
    }
  }
  void passes_drew(std::uint64_t submission) override {
    if (staged_main) renderer->renderer.read_by(*staged_main, submission);
    staged_main.reset();  // the intermediate holds the picture now, with what the passes drew
    kept.reset();
    passes_drew_now = true;
  }
  void new_over_scratch(std::uint32_t width, std::uint32_t height) override {
    using namespace gpu::texture_usage;
    over_view = {};
    over_scratch = hal.device.create_texture({ .label = "quorvel-ui-over-scratch",
                                               .size = { width, height },
                                               .format = gpu::TextureFormat::Rgba8Unorm,
                                               .usage = TEXTURE_BINDING | STORAGE_BINDING | RENDER_ATTACHMENT });
    if (over_scratch.valid()) over_view = over_scratch.create_view();
  }
  tl::expected<void, std::string> render_over(const vector::Scene& scene, std::uint32_t width,
                                              std::uint32_t height) override {
    if (!over_view.valid()) return tl::unexpected(std::string("the scratch target could not be created"));
    if (!over_renderer) {
      auto made = quorvel_raster::VectorRenderer::create(hal.device, quorvel_raster::RendererOptions {});
      if (!made) return tl::unexpected(made.error());
      over_renderer.emplace(quorvel_raster::Renderer { std::move(*made), {} });
    }
    auto r = over_renderer->render_to_view(hal, scene, over_view, width, height, vector::Color { 0, 0, 0, 0 });
    if (!r) return tl::unexpected(quorvel_raster::display(r.error()));
    return {};
  }
  void composite_over(gpu::CommandEncoder* encoder, float x, float y, float width, float height) override {
    if (encoder == nullptr || !frame || !over_view.valid()) return;
    passes->overlay().composite_rect(hal.device, hal.queue, *encoder, frame->intermediate_a(), over_view, x, y, width,
                                     height, frame->width, frame->height);
  }
  void present() override {
    if (!frame) return;
    quorvel_hal::Frame f = std::move(*frame);
    frame.reset();
    passes_drew_last = passes_drew_now;
    std::optional<quorvel_raster::Staged> staged = std::exchange(staged_main, std::nullopt);
    quorvel_raster::VectorRenderer& vr = renderer->renderer;
    if (staged && vr.holds(*staged)) {
      // The rasterisation's serial tags the image, so an image that already holds it is shown
      // again without a copy, and one that holds an earlier rasterisation takes only the boxes
      // where the two differ.
      const std::uint64_t held = f.texture.content_tag();
      const std::optional<std::vector<gpu::TexelRect>> changed = vr.changed_since(held, *staged);
      vr.read_by(*staged, changed ? surface->present_changed_pixels(std::move(f), hal, vr.memory(*staged),
                                                                    vr.bytes_per_row(), staged->serial, held, *changed)
                                  : surface->present_pixels(std::move(f), hal, vr.memory(*staged), vr.bytes_per_row(),
                                                            staged->serial));
      return;
    }
    surface->present(std::move(f), hal);
  }
  void drop_frame() override {
    frame.reset();
    staged_main.reset();
  }

  tl::expected<void, PresenterError> rebuild() override {
    frame.reset();
    staged_main.reset();
    kept.reset();
    over_view = {};
    over_scratch = {};
    if (surface->has_surface()) surface->soltar_vk_surface();
    auto fresh = quorvel_hal::recreate_for_window(window);
    if (!fresh) return tl::unexpected(PresenterError { "hal", quorvel_hal::display(fresh.error()) });
    // The renderers keep their rasterisers' caches (faces, glyphs, converted images) and only
    // make their GPU objects anew: nothing in those caches belongs to a device, and building
    // them from scratch refilled and re-converted all of it on every rebuild.
    if (auto moved = renderer->move_to(fresh->first); !moved) {
      return tl::unexpected(PresenterError { "renderer", quorvel_raster::display(moved.error()) });
    }
    if (over_renderer && !over_renderer->renderer.move_to(fresh->first.device)) over_renderer.reset();
    // Replaced children first, so each old one goes while its device still lives; the old
    // context goes last.
    passes.emplace(fresh->first.device);
    surface.emplace(std::move(fresh->second));
    hal = std::move(fresh->first);
    if (pending_size) {
      surface->resize(pending_size->width, pending_size->height);
      pending_size.reset();
    }
    return {};
  }

  tl::expected<std::unique_ptr<SecondaryPresenter>, std::string> open_secondary(window::Backend& backend,
                                                                                window::WindowId id) override {
    quorvel_hal::Window w = quorvel_hal::window_from_sdl(backend.native_window(id));
    if (!w) return tl::unexpected(std::string("the window has no native handle"));
    auto s = quorvel_hal::WindowSurface::create(hal, w);
    if (!s) return tl::unexpected(quorvel_hal::display(s.error()));
    return std::unique_ptr<SecondaryPresenter>(std::make_unique<GpuSecondary>(*this, std::move(w), std::move(*s)));
  }
  void wait_idle() override { (void)hal.queue.wait_idle(); }
};

tl::expected<void, std::string> GpuSecondary::render(const vector::Scene& scene, vector::Color base) {
  if (!frame_) return tl::unexpected(std::string("no frame held"));
  auto r = main_->renderer->render(main_->hal, scene, *frame_, base);
  if (!r) return tl::unexpected(quorvel_raster::display(r.error()));
  return {};
}

std::optional<SecondaryGpuFrame> GpuSecondary::gpu() {
  if (!frame_) return std::nullopt;
  return SecondaryGpuFrame { main_->hal, *frame_ };
}

void GpuSecondary::present() {
  if (!frame_) return;
  quorvel_hal::Frame f = std::move(*frame_);
  frame_.reset();
  surface_->present(std::move(f), main_->hal);
}

void GpuSecondary::reconfigure() {
  if (!surface_ || !surface_->has_surface()) return;
  if (auto e = quorvel_hal::configure_checked(main_->hal.device, *surface_->surface(), surface_->config())) {
    quorvel_hal::aviso::escribir("quorvel-ui: configure de una ventana secundaria falló: {}", *e);
  }
}

tl::expected<void, std::string> GpuSecondary::recreate() {
  frame_.reset();
  surface_.reset();
  auto s = quorvel_hal::WindowSurface::create(main_->hal, window_);
  if (!s) return tl::unexpected(quorvel_hal::display(s.error()));
  surface_.emplace(std::move(*s));
  return {};
}

// The instance, adapter and device, made on a thread of their own while this thread runs
// `meanwhile`. Making them reads the window's surface extensions, taken on this thread
// beforehand, and touches neither the window nor the display connection, so nothing the two
// threads do meets. Without a thread to spare the device is made first, then `meanwhile` runs.
tl::expected<quorvel_hal::Hal, quorvel_hal::HalError> make_hal_while(const quorvel_hal::Window& window,
    const WhileDeviceIsMade& meanwhile) {
  std::optional<tl::expected<quorvel_hal::Hal, quorvel_hal::HalError>> made;
  // Joined on every way out, an exception from `meanwhile` included.
  struct Maker {
    std::thread thread;
    ~Maker() {
      if (thread.joinable()) thread.join();
    }
  } maker;
  try {
    maker.thread = std::thread([&] { made.emplace(quorvel_hal::Hal::new_con_display(window, nullptr)); });
  } catch (const std::system_error&) {
    made.emplace(quorvel_hal::Hal::new_con_display(window, nullptr));
  }
  if (meanwhile) meanwhile();
  if (maker.thread.joinable()) maker.thread.join();
  return std::move(*made);
}

}  // namespace

PresenterFactory gpu_presenter_factory() {
  return [](window::Backend& backend, window::WindowId id,
             const WhileDeviceIsMade& meanwhile) -> tl::expected<std::unique_ptr<Presenter>, PresenterError> {
    auto p = std::make_unique<GpuPresenter>();
    p->window = quorvel_hal::window_from_sdl(backend.native_window(id));
    if (!p->window) return tl::unexpected(PresenterError { "hal", "the window has no native handle" });
    auto hal = make_hal_while(p->window, meanwhile);
    if (!hal) return tl::unexpected(PresenterError { "hal", quorvel_hal::display(hal.error()) });
    p->hal = std::move(*hal);
    timing_hito("resumed:Hal-listo");
    auto surface = quorvel_hal::WindowSurface::create(p->hal, p->window);
    if (!surface) return tl::unexpected(PresenterError { "surface", quorvel_hal::display(surface.error()) });
    p->surface.emplace(std::move(*surface));
    auto renderer = quorvel_raster::Renderer::create(p->hal);
    if (!renderer) return tl::unexpected(PresenterError { "renderer", quorvel_raster::display(renderer.error()) });
    p->renderer.emplace(std::move(*renderer));
    timing_hito("resumed:renderer-listo");
    p->passes.emplace(p->hal.device);
    return std::unique_ptr<Presenter>(std::move(p));
  };
}

}  // namespace quorvel_ui
