// What a frame costs beyond rasterising: the upload of a 1080 × 760 image into the target view,
// and the scene fingerprint. Needs a Vulkan device (lavapipe here).

#include <benchmark/benchmark.h>

#include "quorvel_raster/huella.hpp"
#include "quorvel_raster/renderer.hpp"

namespace {

using namespace vector;

constexpr std::uint32_t WIDTH = 1080, HEIGHT = 760;

// Rasterising an empty scene only clears, so this is the upload plus that clear.
void BM_RenderToViewEmptyScene(benchmark::State& state) {
  auto hal = quorvel_hal::Hal::new_con_display(nullptr, nullptr);
  if (!hal) {
    state.SkipWithError("no GPU device");
    return;
  }
  auto renderer = quorvel_raster::Renderer::create(*hal);
  using namespace gpu::texture_usage;
  const gpu::Texture tex = hal->device.create_texture({ .label = "bench-target",
      .size = { WIDTH, HEIGHT },
      .format = gpu::TextureFormat::Rgba8Unorm,
      .usage = STORAGE_BINDING | RENDER_ATTACHMENT | TEXTURE_BINDING | COPY_SRC | COPY_DST });  // as a frame's intermediate A
  const gpu::TextureView view = tex.create_view();
  const Scene scene;
  for (auto _ : state) {
    auto ok = renderer->render_to_view(*hal, scene, view, WIDTH, HEIGHT, Color { 0, 0, 0, 1 });
    benchmark::DoNotOptimize(ok);
    (void)hal->queue.wait_idle();
  }
}
BENCHMARK(BM_RenderToViewEmptyScene)->Unit(benchmark::kMillisecond);

void BM_RasteriseEmptyScene(benchmark::State& state) {
  Rasterizer r;
  Pixmap out;
  const Scene scene;
  for (auto _ : state) {
    auto ok = r.render(scene, { Color { 0, 0, 0, 1 }, WIDTH, HEIGHT }, out);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RasteriseEmptyScene)->Unit(benchmark::kMillisecond);

void BM_HuellaEscena(benchmark::State& state) {
  Scene s;
  for (int i = 0; i < 200; ++i) {
    s.fill(FillRule::NonZero, Affine::translate(i, 0), Color { 0.1f, 0.2f, 0.3f, 1 }, std::nullopt,
        RoundedRect::create({ 0, 0, 40, 20 }, 6));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvel_raster::huella_escena(s));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) *
      std::int64_t(s.encoding().path_data.size() * 4 + s.encoding().draw_data.size() * 4));
}
BENCHMARK(BM_HuellaEscena)->Unit(benchmark::kMicrosecond);

}  // namespace
