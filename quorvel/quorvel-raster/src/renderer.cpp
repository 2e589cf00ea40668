#include "quorvel_raster/renderer.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "quorvel_hal/aviso.hpp"

namespace quorvel_raster {

std::string display(const RasterError& e) {
  return e.kind == RasterErrorKind::Init ? fmt::format("raster init: {}", e.texto) : fmt::format("raster render: {}", e.texto);
}

std::string debug(const RasterError& e) {
  return fmt::format("{}({})", e.kind == RasterErrorKind::Init ? "Init" : "Render", e.texto);
}

namespace {

// Buffer-to-texture copies take rows a multiple of this many bytes apart.
constexpr std::uint32_t COPY_ROW_ALIGNMENT = 256;

// A frame's changes are redrawn in at most this many boxes: a move changes the board and the
// panel's rows, far apart.
constexpr std::size_t REDRAWN_BOXES = 4;

// Zeroes what the last frame drew outside the new frame's rectangle, so the target outside
// the scene stays transparent on every frame.
void clear_outside(std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::uint32_t old_width,
    std::uint32_t old_height, std::uint32_t width, std::uint32_t height) {
  if (old_width > width) {
    for (std::uint32_t y = 0; y < std::min(old_height, height); ++y) {
      std::uint8_t* row = memory.data() + std::size_t(y) * bytes_per_row;
      std::fill(row + std::size_t(width) * 4, row + std::size_t(old_width) * 4, std::uint8_t { 0 });
    }
  }
  for (std::uint32_t y = height; y < old_height; ++y) {
    std::uint8_t* row = memory.data() + std::size_t(y) * bytes_per_row;
    std::fill(row, row + std::size_t(old_width) * 4, std::uint8_t { 0 });
  }
}

// Bands the CPU rasteriser draws a frame in: three for every four cores, up to six, so a frame
// leaves a core in four to the rest of the program and the display server. The orbited board's
// raster is about a fifth shorter in six bands than in four; past six, the rows that bands'
// faces share cost more than another core gives.
unsigned raster_bands() {
  return std::clamp(std::thread::hardware_concurrency() * 3 / 4, 1u, 6u);
}

// The line that says what the renderer runs on, written whenever it is set up on a device.
void write_banner(const quorvel_hal::Hal& hal) {
  const gpu::AdapterInfo info = hal.adapter.info();
  quorvel_hal::aviso::escribir("quorvel-raster: {} sobre {} · {} ({})", RENDERER_LABEL, gpu::debug_name(info.backend),
      info.name, gpu::debug_name(info.device_type));
}

}  // namespace

tl::expected<VectorRenderer, std::string> VectorRenderer::create(const gpu::Device& device,
    const RendererOptions& options) {
  if (!options.antialiasing_support.area) {
    return tl::unexpected(std::string("area antialiasing must be supported"));
  }
  if (!device.valid()) {
    return tl::unexpected(std::string("no device"));
  }
  device.push_error_scope(gpu::ErrorFilter::Validation);
  VectorRenderer r;
  r.bands_ = raster_bands();
  r.blitter_ = gpu::TextureBlitter::create(device, gpu::TextureFormat::Rgba8Unorm);
  if (auto err = device.pop_error_scope()) {
    return tl::unexpected(gpu::display(*err));
  }
  if (!r.blitter_.valid()) {
    return tl::unexpected(std::string("upload pipeline could not be created"));
  }
  return r;
}

tl::expected<void, std::string> VectorRenderer::move_to(const gpu::Device& device) {
  if (!device.valid()) {
    return tl::unexpected(std::string("no device"));
  }
  device.push_error_scope(gpu::ErrorFilter::Validation);
  gpu::TextureBlitter blitter = gpu::TextureBlitter::create(device, gpu::TextureFormat::Rgba8Unorm);
  if (auto err = device.pop_error_scope()) {
    return tl::unexpected(gpu::display(*err));
  }
  if (!blitter.valid()) {
    return tl::unexpected(std::string("upload pipeline could not be created"));
  }
  blitter_ = std::move(blitter);
  forget_recent();
  uploads_ = {};
  next_upload_ = 0;
  upload_bytes_per_row_ = 0;
  upload_size_ = {};
  upload_device_ = 0;
  staging_ = {};
  staging_view_ = {};
  return {};
}

tl::expected<void, std::string> VectorRenderer::render_to_texture(const gpu::Device& device, const gpu::Queue& queue,
    const vector::Scene& scene, const gpu::TextureView& target, const RenderParams& params) {
  if (!target.valid()) {
    return tl::unexpected(std::string("invalid target view"));
  }
  if (target.format() != gpu::TextureFormat::Rgba8Unorm) {
    return tl::unexpected(std::string("target view must be Rgba8Unorm"));
  }
  auto staged = stage(device, queue, scene, target.size(), params, vector::PixelOrder::Rgba);
  if (!staged) {
    return tl::unexpected(staged.error());
  }
  device.push_error_scope(gpu::ErrorFilter::Validation);
  gpu::CommandEncoder encoder = device.create_command_encoder("quorvel-raster-upload");
  auto recorded = record_upload(device, encoder, *staged, target);
  if (recorded) {
    read_by(*staged, queue.submit({ encoder.finish() }));
  }
  if (auto err = device.pop_error_scope()) {
    uploads_ = {};
    staging_ = {};
    return tl::unexpected(gpu::display(*err));
  }
  return recorded;
}

tl::expected<Staged, std::string> VectorRenderer::stage(const gpu::Device& device, const gpu::Queue& queue,
    const vector::Scene& scene, gpu::Extent size, const RenderParams& params, vector::PixelOrder order) {
  if (params.antialiasing_method != AaConfig::Area) {
    return tl::unexpected(std::string("only area antialiasing is supported"));
  }
  if (params.width == 0 || params.height == 0 || params.width > size.width || params.height > size.height) {
    return tl::unexpected(fmt::format("size {}x{} does not fit the {}x{} target", params.width, params.height,
        size.width, size.height));
  }
  // Every band has face and glyph caches of its own, so a first rasterisation drawn in bands
  // would convert each face and glyph once per band; drawn in one pass it converts them once,
  // and the window's first frame does not wait for the band threads to start. The bands draw
  // the same pixels as one pass, so only the cost moves: the bands fill their caches later.
  if (last_serial_ > 0 && raster_.bands() != bands_) raster_.set_bands(bands_);
  prepare_uploads(device, size);
  if (!uploads_[0].buffer.valid() || !uploads_[1].buffer.valid()) {
    uploads_ = {};
    return tl::unexpected(std::string("no upload memory for the target"));
  }
  const std::size_t slot = next_upload_;
  UploadBuffer& up = uploads_[slot];
  next_upload_ = (next_upload_ + 1) % uploads_.size();
  if (!queue.wait_for(up.submission)) {
    return tl::unexpected(std::string("the device is lost"));
  }
  up.serial = 0;  // from here on it holds no finished rasterisation until this one succeeds
  const std::span<std::uint8_t> memory = up.buffer.mapped();
  // The buffer still shows the scene last drawn into it: where the new one paints the same
  // pixels they are kept, unless the changed boxes cover most of the frame anyway.
  const bool summarised = vector::summarise_draws(scene.encoding(), summaries_);
  std::optional<std::vector<vector::PixelBox>> boxes;
  if (summarised && up.drawn_known && up.drawn_width == params.width && up.drawn_height == params.height &&
      up.drawn_base == params.base_color && up.drawn_order == order) {
    const vector::PixelBox frame { 0, 0, std::int32_t(params.width), std::int32_t(params.height) };
    boxes = vector::changed_boxes(up.drawn_draws, summaries_, frame, REDRAWN_BOXES);
    std::int64_t area = 0;
    for (const vector::PixelBox& b : *boxes) area += b.area();
    if (area * 10 > frame.area() * 6) boxes.reset();
  }
  up.drawn_known = false;
  clear_outside(memory, upload_bytes_per_row_, up.drawn_width, up.drawn_height, params.width, params.height);
  up.drawn_width = params.width;
  up.drawn_height = params.height;
  const vector::RenderParams raster_params { params.base_color, params.width, params.height, order };
  // The summaries just made plan the bands too, sparing the rasteriser a walk of its own.
  const std::span<const vector::DrawSummary> planned = summarised ? std::span(summaries_) : std::span<const vector::DrawSummary> {};
  if (auto ok = boxes ? raster_.render_region_into(scene, raster_params, memory, upload_bytes_per_row_, *boxes, planned)
                      : raster_.render_into(scene, raster_params, memory, upload_bytes_per_row_, planned);
      !ok) {
    return tl::unexpected(std::string(vector::message(ok.error())));
  }
  up.drawn_known = summarised;
  std::swap(up.drawn_draws, summaries_);
  up.drawn_base = params.base_color;
  up.drawn_order = order;
  up.serial = ++last_serial_;
  Drawn& noted = recent_[next_recent_];
  next_recent_ = (next_recent_ + 1) % recent_.size();
  noted.serial = summarised ? up.serial : 0;
  noted.width = params.width;
  noted.height = params.height;
  noted.base = params.base_color;
  noted.order = order;
  if (summarised) noted.draws.assign(up.drawn_draws.begin(), up.drawn_draws.end());
  return Staged { .slot = slot, .serial = up.serial, .order = order };
}

void VectorRenderer::mark_image_dirty(std::uint64_t image_id) {
  raster_.mark_image_dirty(image_id);
  for (UploadBuffer& up : uploads_) up.drawn_known = false;
  forget_recent();
}

void VectorRenderer::forget_recent() {
  for (Drawn& d : recent_) d.serial = 0;
}

std::optional<std::vector<gpu::TexelRect>> VectorRenderer::changed_since(std::uint64_t serial,
    const Staged& staged) const {
  if (serial == 0 || !holds(staged)) return std::nullopt;
  const Drawn* before = nullptr;
  const Drawn* after = nullptr;
  for (const Drawn& d : recent_) {
    if (d.serial == serial) before = &d;
    if (d.serial == staged.serial) after = &d;
  }
  if (before == nullptr || after == nullptr || before->width != after->width || before->height != after->height ||
      !(before->base == after->base) || before->order != after->order) {
    return std::nullopt;
  }
  const vector::PixelBox frame { 0, 0, std::int32_t(after->width), std::int32_t(after->height) };
  std::vector<gpu::TexelRect> rects;
  for (const vector::PixelBox& b : vector::changed_boxes(before->draws, after->draws, frame, REDRAWN_BOXES)) {
    rects.push_back(gpu::TexelRect { std::uint32_t(b.x0), std::uint32_t(b.y0), std::uint32_t(b.x1 - b.x0),
        std::uint32_t(b.y1 - b.y0) });
  }
  return rects;
}

bool VectorRenderer::holds(const Staged& staged) const {
  return staged.serial != 0 && staged.slot < uploads_.size() && uploads_[staged.slot].serial == staged.serial &&
         uploads_[staged.slot].buffer.valid();
}

tl::expected<void, std::string> VectorRenderer::record_upload(const gpu::Device& device, gpu::CommandEncoder& encoder,
    const Staged& staged, const gpu::TextureView& target) {
  if (!holds(staged)) {
    return tl::unexpected(std::string("the upload memory no longer holds that rasterisation"));
  }
  if (!target.valid() || target.format() != gpu::TextureFormat::Rgba8Unorm || !(target.size() == upload_size_)) {
    return tl::unexpected(std::string("the target must be an Rgba8Unorm view of the staged size"));
  }
  const gpu::Buffer& pixels = uploads_[staged.slot].buffer;
  const gpu::Texture direct = target.texture();
  if (staged.order == vector::PixelOrder::Rgba && (direct.usage() & gpu::texture_usage::COPY_DST) != 0) {
    encoder.copy_buffer_to_texture(pixels, upload_bytes_per_row_, direct);
    return {};
  }
  const gpu::TextureFormat format =
      staged.order == vector::PixelOrder::Bgra ? gpu::TextureFormat::Bgra8Unorm : gpu::TextureFormat::Rgba8Unorm;
  if (!staging_.valid() || !(staging_.size() == upload_size_) || staging_.format() != format) {
    using namespace gpu::texture_usage;
    staging_ = device.create_texture(
        { .label = "quorvel-raster-upload", .size = upload_size_, .format = format, .usage = COPY_DST | TEXTURE_BINDING });
    staging_view_ = staging_.valid() ? staging_.create_view() : gpu::TextureView {};
  }
  if (!staging_view_.valid()) {
    return tl::unexpected(std::string("the staging texture could not be created"));
  }
  encoder.copy_buffer_to_texture(pixels, upload_bytes_per_row_, staging_);
  blitter_.copy(device, encoder, staging_view_, target);
  return {};
}

void VectorRenderer::read_by(const Staged& staged, std::uint64_t submission) {
  if (staged.slot < uploads_.size()) {
    uploads_[staged.slot].submission = std::max(uploads_[staged.slot].submission, submission);
  }
}

void VectorRenderer::prepare_uploads(const gpu::Device& device, gpu::Extent size) {
  if (upload_device_ == device.id() && upload_size_ == size && uploads_[0].buffer.valid()) {
    return;
  }
  forget_recent();
  upload_bytes_per_row_ = (size.width * 4 + COPY_ROW_ALIGNMENT - 1) / COPY_ROW_ALIGNMENT * COPY_ROW_ALIGNMENT;
  upload_size_ = size;
  upload_device_ = device.id();
  staging_ = {};
  staging_view_ = {};
  for (UploadBuffer& up : uploads_) {
    // Fresh memory is not promised to be zero, and what lies outside the drawn part is copied
    // into the target as transparent. Counting the whole buffer as drawn (with unknown pixels)
    // makes its first rasterisation zero what lies outside the part it draws, and draw every
    // pixel of that part: filling the buffer here would write all of it once more, and the
    // second buffer long before any frame is drawn into it.
    up = UploadBuffer { .buffer = device.create_buffer({ .label = "quorvel-raster-upload",
        .size = std::uint64_t(upload_bytes_per_row_) * size.height,
        .usage = gpu::buffer_usage::MAP_WRITE | gpu::buffer_usage::COPY_SRC }),
        .drawn_width = size.width,
        .drawn_height = size.height };
  }
}

std::vector<std::uint64_t> new_images(std::vector<std::uint64_t>& known, const vector::Scene& scene) {
  const auto& patches = scene.encoding().resources.patches;
  std::vector<std::uint64_t> fresh;
  std::vector<std::uint64_t> used;
  for (const vector::Patch& p : patches) {
    if (p.kind != vector::PatchKind::Image) {
      continue;
    }
    if (std::find(known.begin(), known.end(), p.image_id) == known.end() &&
        std::find(fresh.begin(), fresh.end(), p.image_id) == fresh.end()) {
      fresh.push_back(p.image_id);
    }
    if (std::find(used.begin(), used.end(), p.image_id) == used.end()) {
      used.push_back(p.image_id);
    }
  }
  known = std::move(used);
  return fresh;
}

tl::expected<Renderer, RasterError> Renderer::create(const quorvel_hal::Hal& hal) {
  write_banner(hal);
  auto vr = VectorRenderer::create(hal.device, RendererOptions {});
  if (!vr) {
    return tl::unexpected(RasterError { RasterErrorKind::Init, vr.error() });
  }
  return Renderer { std::move(*vr), {} };
}

tl::expected<void, RasterError> Renderer::move_to(const quorvel_hal::Hal& hal) {
  write_banner(hal);
  if (auto moved = renderer.move_to(hal.device); !moved) {
    return tl::unexpected(RasterError { RasterErrorKind::Init, moved.error() });
  }
  return {};
}

tl::expected<void, RasterError> Renderer::render_to_view(const quorvel_hal::Hal& hal, const vector::Scene& scene,
    const gpu::TextureView& target, std::uint32_t width, std::uint32_t height, vector::Color base) {
  for (std::uint64_t id : new_images(known_images, scene)) {
    renderer.mark_image_dirty(id);
  }
  auto ok = renderer.render_to_texture(hal.device, hal.queue, scene, target,
      RenderParams { .base_color = base, .width = width, .height = height, .antialiasing_method = AaConfig::Area });
  if (!ok) {
    return tl::unexpected(RasterError { RasterErrorKind::Render, ok.error() });
  }
  return {};
}

tl::expected<void, RasterError> Renderer::render(const quorvel_hal::Hal& hal, const vector::Scene& scene,
    const quorvel_hal::Frame& frame, vector::Color base) {
  return render_to_view(hal, scene, frame.intermediate_a(), frame.width, frame.height, base);
}

tl::expected<Staged, RasterError> Renderer::stage(const quorvel_hal::Hal& hal, const vector::Scene& scene,
    gpu::Extent size, std::uint32_t width, std::uint32_t height, vector::Color base, vector::PixelOrder order) {
  for (std::uint64_t id : new_images(known_images, scene)) {
    renderer.mark_image_dirty(id);
  }
  auto staged = renderer.stage(hal.device, hal.queue, scene, size,
      RenderParams { .base_color = base, .width = width, .height = height, .antialiasing_method = AaConfig::Area },
      order);
  if (!staged) {
    return tl::unexpected(RasterError { RasterErrorKind::Render, staged.error() });
  }
  return *staged;
}

}  // namespace quorvel_raster
