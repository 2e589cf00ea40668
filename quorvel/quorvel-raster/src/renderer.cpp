#include "quorvel_raster/renderer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "quorvel_hal/aviso.hpp"

namespace quorvel_raster {

std::string display(const RasterError& e) {
  return e.kind == RasterErrorKind::Init ? fmt::format("raster init: {}", e.texto) : fmt::format("raster render: {}", e.texto);
}

std::string debug(const RasterError& e) {
  return fmt::format("{}({})", e.kind == RasterErrorKind::Init ? "Init" : "Render", e.texto);
}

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
  r.blitter_ = gpu::TextureBlitter::create(device, gpu::TextureFormat::Rgba8Unorm);
  if (auto err = device.pop_error_scope()) {
    return tl::unexpected(gpu::display(*err));
  }
  if (!r.blitter_.valid()) {
    return tl::unexpected(std::string("upload pipeline could not be created"));
  }
  return r;
}

tl::expected<void, std::string> VectorRenderer::render_to_texture(const gpu::Device& device, const gpu::Queue& queue,
    const vector::Scene& scene, const gpu::TextureView& target, const RenderParams& params) {
  if (params.antialiasing_method != AaConfig::Area) {
    return tl::unexpected(std::string("only area antialiasing is supported"));
  }
  if (!target.valid()) {
    return tl::unexpected(std::string("invalid target view"));
  }
  if (target.format() != gpu::TextureFormat::Rgba8Unorm) {
    return tl::unexpected(std::string("target view must be Rgba8Unorm"));
  }
  const gpu::Extent size = target.size();
  if (params.width == 0 || params.height == 0 || params.width > size.width || params.height > size.height) {
    return tl::unexpected(fmt::format("size {}x{} does not fit the {}x{} target", params.width, params.height,
        size.width, size.height));
  }
  if (auto ok = raster_.render(scene, { params.base_color, params.width, params.height }, pixels_); !ok) {
    return tl::unexpected(std::string(vector::message(ok.error())));
  }
  device.push_error_scope(gpu::ErrorFilter::Validation);
  // A frame-sized render into a texture that takes copies goes straight in: one queued write,
  // no extra pass.
  const gpu::Texture direct = target.texture();
  if (params.width == size.width && params.height == size.height &&
      (direct.usage() & gpu::texture_usage::COPY_DST) != 0) {
    queue.write_texture(direct, { 0, 0, params.width, params.height }, pixels_.data, params.width * 4);
    queue.submit({});
    if (auto err = device.pop_error_scope()) {
      return tl::unexpected(gpu::display(*err));
    }
    return {};
  }
  // The upload texture matches the target, so the copy is one texel per pixel; what lies beyond
  // the rendered size stays as created, transparent.
  if (!upload_.valid() || upload_device_ != device.id() || upload_.size().width != size.width ||
      upload_.size().height != size.height) {
    using namespace gpu::texture_usage;
    upload_ = device.create_texture({ .label = "quorvel-raster-upload",
        .size = size,
        .format = gpu::TextureFormat::Rgba8Unorm,
        .usage = COPY_DST | TEXTURE_BINDING });
    upload_view_ = upload_.create_view();
    upload_device_ = device.id();
    if (params.width != size.width || params.height != size.height) {
      const std::vector<std::uint8_t> clear(std::size_t(size.width) * size.height * 4, 0);
      queue.write_texture(upload_, { 0, 0, size.width, size.height }, clear, size.width * 4);
    }
  }
  queue.write_texture(upload_, { 0, 0, params.width, params.height }, pixels_.data, params.width * 4);
  gpu::CommandEncoder encoder = device.create_command_encoder("quorvel-raster-upload");
  blitter_.copy(device, encoder, upload_view_, target);
  queue.submit({ encoder.finish() });
  if (auto err = device.pop_error_scope()) {
    upload_ = {};
    return tl::unexpected(gpu::display(*err));
  }
  return {};
}

std::vector<std::uint64_t> imagenes_nuevas(std::vector<std::uint64_t>& known, const vector::Scene& scene) {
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
  const gpu::AdapterInfo info = hal.adapter.info();
  quorvel_hal::aviso::escribir("quorvel-raster: {} sobre {} · {} ({})", ETIQUETA_RENDERER, gpu::debug_name(info.backend),
      info.name, gpu::debug_name(info.device_type));
  auto vr = VectorRenderer::create(hal.device, RendererOptions {});
  if (!vr) {
    return tl::unexpected(RasterError { RasterErrorKind::Init, vr.error() });
  }
  return Renderer { std::move(*vr), {} };
}

tl::expected<void, RasterError> Renderer::render_to_view(const quorvel_hal::Hal& hal, const vector::Scene& scene,
    const gpu::TextureView& target, std::uint32_t width, std::uint32_t height, vector::Color base) {
  for (std::uint64_t id : imagenes_nuevas(known_images, scene)) {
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
  return render_to_view(hal, scene, frame.intermediate_a, frame.width, frame.height, base);
}

}  // namespace quorvel_raster
