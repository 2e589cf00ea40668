#pragma once
// The toolkit's vector-scene renderer: creates the vector renderer on a context's device, says
// once on standard error what it runs on, and renders finished scenes into texture views (by
// default a frame's intermediate A).
//
// The vector renderer rasterises a scene on the CPU straight into persistently mapped upload
// memory (in bands on a few worker threads where the machine has the cores) and copies that
// once into the target view, so a frame allocates nothing. It keeps its
// caches (faces, converted images, the upload buffers) between frames; one renderer is used by
// one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"
#include "quorvel_hal/hal.hpp"
#include "quorvel_hal/surface.hpp"
#include "vector/damage.hpp"
#include "vector/rasterizer.hpp"
#include "vector/scene.hpp"

namespace quorvel_raster {

enum class RasterErrorKind : std::uint8_t { Init, Render };

struct RasterError {
  RasterErrorKind kind { RasterErrorKind::Init };
  std::string texto {};
};
// "raster init: {}" / "raster render: {}"
[[nodiscard]] std::string display(const RasterError& e);
// "Init(text)" / "Render(text)"
[[nodiscard]] std::string debug(const RasterError& e);

enum class AaConfig : std::uint8_t { Area, Msaa8, Msaa16 };

struct AaSupport {
  bool area { true };
  bool msaa8 { false };
  bool msaa16 { false };
  static AaSupport area_only() { return {}; }
};

struct RendererOptions {
  bool use_cpu { false };  // no fallback path: the GPU path uploads into the target
  AaSupport antialiasing_support { AaSupport::area_only() };
  std::optional<std::size_t> num_init_threads {};  // none: the renderer's default
  bool pipeline_cache { false };
};

struct RenderParams {
  vector::Color base_color { 0, 0, 0, 0 };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  AaConfig antialiasing_method { AaConfig::Area };
};

// The fixed label of the banner line.
inline constexpr std::string_view RENDERER_LABEL = "rasterizador vectorial (CPU, subida a textura)";

// A rasterisation left in the renderer's upload memory by `stage`, for a copy recorded later.
struct Staged {
  std::size_t slot { 0 };
  std::uint64_t serial { 0 };  // which rasterisation into that slot
  vector::PixelOrder order { vector::PixelOrder::Rgba };
};

// The vector renderer: a CPU rasteriser plus the upload into the target view.
class VectorRenderer {
public:
  [[nodiscard]] static tl::expected<VectorRenderer, std::string> create(const gpu::Device& device,
      const RendererOptions& options);

  // Carries the renderer over to another device (a rebuild after a device loss): its GPU objects
  // are made anew there and the old ones released at once, while their device still lives. The
  // rasteriser's caches (faces, glyphs, converted images) hold nothing of a device and are kept,
  // so a rebuild neither refills them nor churns the heap with their memory. On failure the
  // renderer is unchanged.
  [[nodiscard]] tl::expected<void, std::string> move_to(const gpu::Device& device);

  // Makes the next render take this image's pixels afresh (and draw every pixel again, as
  // pixels kept from an earlier frame may show the old image).
  void mark_image_dirty(std::uint64_t image_id);

  // The target must be an Rgba8Unorm view of at least width × height; pixels beyond that size
  // are left transparent, on every frame.
  [[nodiscard]] tl::expected<void, std::string> render_to_texture(const gpu::Device& device, const gpu::Queue& queue,
      const vector::Scene& scene, const gpu::TextureView& target, const RenderParams& params);

  // Rasterises into upload memory for a target of `size` in the given byte order and leaves it
  // there: nothing is submitted. What lies beyond params' size is transparent, as above.
  [[nodiscard]] tl::expected<Staged, std::string> stage(const gpu::Device& device, const gpu::Queue& queue,
      const vector::Scene& scene, gpu::Extent size, const RenderParams& params, vector::PixelOrder order);
  // Whether the upload memory still holds that rasterisation: a later one may have taken its
  // slot, and a new size or device replaces all of them.
  [[nodiscard]] bool holds(const Staged& staged) const;
  // Records into `encoder` the copy of a staged rasterisation into an Rgba8Unorm target of the
  // staged size; BGRA pixels are copied into a staging texture and drawn across. Call
  // `read_by` with the submission that carries it.
  [[nodiscard]] tl::expected<void, std::string> record_upload(const gpu::Device& device, gpu::CommandEncoder& encoder,
      const Staged& staged, const gpu::TextureView& target);
  // The memory of a staged rasterisation, rows `bytes_per_row` apart, for copies recorded
  // elsewhere (straight into a swap-chain image of the same byte order, say).
  [[nodiscard]] const gpu::Buffer& memory(const Staged& staged) const { return uploads_[staged.slot].buffer; }
  [[nodiscard]] std::uint32_t bytes_per_row() const { return upload_bytes_per_row_; }
  // A submitted copy reads the staged memory: it is not drawn into again before that completes.
  void read_by(const Staged& staged, std::uint64_t submission);
  // Where a staged rasterisation can differ from an earlier one of this renderer (`serial`), as
  // rectangles of the target, so that a copy into an image holding the earlier one need take
  // only those; none when the earlier one is no longer remembered or was drawn at another size,
  // base colour or byte order, and every pixel must be taken.
  [[nodiscard]] std::optional<std::vector<gpu::TexelRect>> changed_since(std::uint64_t serial,
      const Staged& staged) const;

private:
  // Mapped memory of the target's size that one frame is rendered into. Two take turns, so the
  // CPU draws the next frame while the GPU may still copy the last.
  struct UploadBuffer {
    gpu::Buffer buffer {};
    std::uint64_t submission { 0 };  // the last submission that reads it
    std::uint64_t serial { 0 };  // the rasterisation it holds; 0: none
    std::uint32_t drawn_width { 0 };  // beyond this rectangle the buffer holds zeros
    std::uint32_t drawn_height { 0 };
    // What the buffer's pixels show, so the next scene drawn into it redraws only the boxes
    // where the two differ: its draws, base colour and byte order; unknown after a failure.
    bool drawn_known { false };
    std::vector<vector::DrawSummary> drawn_draws {};
    vector::Color drawn_base {};
    vector::PixelOrder drawn_order { vector::PixelOrder::Rgba };
  };

  // The draws of one of the last rasterisations, for `changed_since`; serial 0: none.
  struct Drawn {
    std::uint64_t serial { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    vector::Color base {};
    vector::PixelOrder order { vector::PixelOrder::Rgba };
    std::vector<vector::DrawSummary> draws {};
  };

  void prepare_uploads(const gpu::Device& device, gpu::Extent size);
  void forget_recent();

  vector::Rasterizer raster_;
  unsigned bands_ { 1 };  // the bands every rasterisation after the first is drawn in
  std::vector<vector::DrawSummary> summaries_ {};  // the scene being staged
  gpu::TextureBlitter blitter_ {};
  std::array<UploadBuffer, 2> uploads_ {};
  std::size_t next_upload_ { 0 };
  std::uint32_t upload_bytes_per_row_ { 0 };
  gpu::Extent upload_size_ {};
  std::uint64_t upload_device_ { 0 };
  std::uint64_t last_serial_ { 0 };
  // Enough for every image of a swap chain to hold one of them.
  std::array<Drawn, 6> recent_ {};
  std::size_t next_recent_ { 0 };
  // For targets that take no copies, and for BGRA pixels: the copy lands here (in the pixels'
  // own format) and a draw takes it on.
  gpu::Texture staging_ {};
  gpu::TextureView staging_view_ {};
};

// What a scene asks of the image bookkeeping: the identities to mark dirty, in order. Empties
// `known` when the scene uses no image; otherwise keeps in `known` exactly the identities the
// scene uses, so it cannot grow beyond one scene's images.
[[nodiscard]] std::vector<std::uint64_t> new_images(std::vector<std::uint64_t>& known, const vector::Scene& scene);

struct Renderer {
  VectorRenderer renderer;
  std::vector<std::uint64_t> known_images {};

  [[nodiscard]] static tl::expected<Renderer, RasterError> create(const quorvel_hal::Hal& hal);
  // `VectorRenderer::move_to` onto the context's device, with the banner line of `create`.
  [[nodiscard]] tl::expected<void, RasterError> move_to(const quorvel_hal::Hal& hal);

  [[nodiscard]] tl::expected<void, RasterError> render(const quorvel_hal::Hal& hal, const vector::Scene& scene,
      const quorvel_hal::Frame& frame, vector::Color base);
  [[nodiscard]] tl::expected<void, RasterError> render_to_view(const quorvel_hal::Hal& hal, const vector::Scene& scene,
      const gpu::TextureView& target, std::uint32_t width, std::uint32_t height, vector::Color base);
  // `VectorRenderer::stage` for a target of `size`, with the image bookkeeping of `render`.
  [[nodiscard]] tl::expected<Staged, RasterError> stage(const quorvel_hal::Hal& hal, const vector::Scene& scene,
      gpu::Extent size, std::uint32_t width, std::uint32_t height, vector::Color base, vector::PixelOrder order);
};

}  // namespace quorvel_raster
