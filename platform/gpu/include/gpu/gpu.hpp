// The GPU layer: instance, adapters, device and queue, textures, buffers, samplers, bind
// groups, render pipelines from embedded SPIR-V, command encoders with render passes and copies,
// a texture-copy utility, error scopes and the device-lost report.
//
// Every object is a shared handle: copying one clones the handle, and the object is released
// when its last handle goes. A child keeps its parent alive (texture -> device -> adapter ->
// instance), so every child is released before its device. Work submitted to a queue keeps the
// objects it uses alive until its fence has signalled.
//
// Invalid use is checked here before anything reaches the driver: a failed check is reported
// as an `Error` to the innermost matching error scope, or else to the uncaptured-error callback,
// and yields an invalid handle (`valid()` false) that later calls reject the same way.
//
// Threading: objects may be created from any thread; one encoder is recorded by one thread at a
// time. The device-lost callback runs on the thread that met the loss.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/types.hpp"

namespace gpu {

namespace detail {
struct InstanceCore;
struct AdapterCore;
struct DeviceCore;
struct QueueCore;
struct TextureCore;
struct ViewCore;
struct BufferCore;
struct SamplerCore;
struct BindGroupLayoutCore;
struct BindGroupCore;
struct ShaderCore;
struct PipelineCore;
struct EncoderCore;
struct SurfaceCore;
struct AcquiredCore;
struct BlitterCore;
}  // namespace detail

class Adapter;
class Device;
class Queue;
class Surface;

// What a window system hands the GPU layer: the instance extensions its surfaces need, and a
// way to create a presentable surface for one window on a given instance. The instance is
// passed as an opaque handle value; the result is the surface handle value, or an error text.
struct WindowSource {
  std::vector<std::string> instance_extensions {};
  std::function<tl::expected<std::uint64_t, std::string>(std::uintptr_t instance)> create_surface;
};

// Raw window-system handles handed over by a program that embeds the toolkit.
enum class RawDisplayKind : std::uint8_t { Xlib, Xcb, Wayland };
[[nodiscard]] std::string_view debug_name(RawDisplayKind kind);

struct RawDisplayHandle {
  RawDisplayKind kind { RawDisplayKind::Xlib };
  void* display { nullptr };  // Display*, xcb_connection_t* or wl_display*
};

struct RawWindowHandle {
  RawDisplayKind kind { RawDisplayKind::Xlib };
  std::uint64_t window { 0 };  // the X window id (Xlib and Xcb)
  void* surface { nullptr };   // the wl_surface* (Wayland)
};

// Why the handles cannot make a surface (missing, or not of one kind), or none when they can.
[[nodiscard]] std::optional<std::string> check_raw_handles(const RawDisplayHandle& display,
                                                           const RawWindowHandle& window);
// The instance extensions a surface of that kind needs.
[[nodiscard]] std::vector<std::string> raw_surface_extensions(RawDisplayKind kind);

struct InstanceDescriptor {
  Backends backends { Backends::primary() };
  // Extra instance extensions, for example those a window system needs for its surfaces.
  std::vector<std::string> extensions {};
};

struct RequestAdapterOptions {
  PowerPreference power_preference { PowerPreference::HighPerformance };
  bool force_fallback_adapter { false };
  const Surface* compatible_surface { nullptr };
};

class Instance {
 public:
  // Never fails: an instance whose driver cannot be loaded simply has no adapters.
  [[nodiscard]] static Instance create(const InstanceDescriptor& descriptor);

  [[nodiscard]] Backends backends() const;
  [[nodiscard]] std::vector<Adapter> enumerate_adapters() const;
  // The best adapter for the options: by power preference among the device types, CPU
  // (software) adapters last but kept; none when the set has no Vulkan or no device fits.
  [[nodiscard]] std::optional<Adapter> request_adapter(const RequestAdapterOptions& options) const;
  [[nodiscard]] tl::expected<Surface, std::string> create_surface(const WindowSource& window) const;
  // The handles are checked first; the instance needs the kind's extensions.
  [[nodiscard]] tl::expected<Surface, std::string> create_surface_from_raw(const RawDisplayHandle& display,
                                                                           const RawWindowHandle& window) const;

  std::shared_ptr<detail::InstanceCore> impl {};
};

struct DeviceDescriptor {
  std::string label {};
  Limits required_limits {};
  MemoryHints memory_hints { MemoryHints::Performance };
};

class Adapter {
 public:
  [[nodiscard]] AdapterInfo info() const;
  // The adapter's own limits (what a device may ask for at most).
  [[nodiscard]] Limits limits() const;
  [[nodiscard]] bool is_surface_supported(const Surface& surface) const;
  // Fails with a readable text when the limits exceed the adapter's or the driver refuses.
  [[nodiscard]] tl::expected<std::pair<Device, Queue>, std::string> request_device(
      const DeviceDescriptor& descriptor) const;

  std::shared_ptr<detail::AdapterCore> impl {};
};

class Texture;

class TextureView {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] Extent size() const;
  [[nodiscard]] TextureFormat format() const;
  // The texture the view shows (views cover a whole texture, mip 0).
  [[nodiscard]] Texture texture() const;

  std::shared_ptr<detail::ViewCore> impl {};
};

class Texture {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] Extent size() const;
  [[nodiscard]] TextureFormat format() const;
  [[nodiscard]] std::uint32_t usage() const;
  // The default view: the whole texture, mip 0, the texture's format.
  [[nodiscard]] TextureView create_view() const;

  std::shared_ptr<detail::TextureCore> impl {};
};

class Buffer {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] std::uint64_t size() const;
  [[nodiscard]] std::uint32_t usage() const;
  // The bytes of a MAP_WRITE buffer, mapped for the buffer's whole life; empty for any other.
  // The CPU may write them only while no submitted copy still reads them (`Queue::wait_for`).
  [[nodiscard]] std::span<std::uint8_t> mapped() const;

  std::shared_ptr<detail::BufferCore> impl {};
};

class Sampler {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  std::shared_ptr<detail::SamplerCore> impl {};
};

class BindGroupLayout {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  std::shared_ptr<detail::BindGroupLayoutCore> impl {};
};

struct BufferBinding {
  Buffer buffer {};
  std::uint64_t offset { 0 };
  std::uint64_t size { 0 };  // 0: to the end of the buffer
};

struct BindGroupEntry {
  std::uint32_t binding { 0 };
  std::variant<TextureView, Sampler, BufferBinding> resource {};
};

class BindGroup {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  std::shared_ptr<detail::BindGroupCore> impl {};
};

class ShaderModule {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  std::shared_ptr<detail::ShaderCore> impl {};
};

struct RenderPipelineDescriptor {
  std::string label {};
  std::vector<BindGroupLayout> bind_group_layouts {};
  std::uint32_t push_constant_size { 0 };    // bytes, a multiple of 4
  std::uint32_t push_constant_stages { 0 };  // shader_stage bits
  ShaderModule vertex {};
  std::string vertex_entry { "main" };
  ShaderModule fragment {};
  std::string fragment_entry { "main" };
  TextureFormat target_format { TextureFormat::Rgba8Unorm };
  std::optional<BlendState> blend {};  // none: the result replaces the target's pixel
};

class RenderPipeline {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  std::shared_ptr<detail::PipelineCore> impl {};
};

struct ColorAttachment {
  TextureView view {};
  LoadOp load { LoadOp::Load };
  Color clear {};
};

// A render pass records into its encoder until `end` (or its destruction). Viewport and scissor
// start as the whole attachment.
class RenderPass {
 public:
  RenderPass() = default;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
  RenderPass(RenderPass&& other) noexcept;
  RenderPass& operator=(RenderPass&& other) noexcept;
  ~RenderPass();

  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_scissor_rect(ScissorRect rect);
  void set_push_constants(std::uint32_t offset, std::span<const std::uint8_t> bytes);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1);
  void end();

  std::shared_ptr<detail::EncoderCore> encoder {};
  Extent target {};
  std::shared_ptr<detail::PipelineCore> current_pipeline {};
};

class CommandBuffer {
 public:
  std::shared_ptr<detail::EncoderCore> impl {};
};

struct TexelRect {
  std::uint32_t x { 0 };
  std::uint32_t y { 0 };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

class CommandEncoder {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] RenderPass begin_render_pass(const std::string& label,
                                             const ColorAttachment& attachment);
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                             const Buffer& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  // Mip 0 of the whole texture into the buffer from offset 0, rows `bytes_per_row` apart.
  void copy_texture_to_buffer(const Texture& source, const Buffer& destination,
                              std::uint32_t bytes_per_row);
  // The buffer from offset 0, rows `bytes_per_row` apart (a multiple of 256), into mip 0 of the
  // whole texture.
  void copy_buffer_to_texture(const Buffer& source, std::uint32_t bytes_per_row, const Texture& destination);
  // The same copy limited to `rects` of the texture, each taken from the same place in the
  // buffer; the rest of the texture keeps what it holds. Rects must lie inside the texture.
  void copy_buffer_to_texture(const Buffer& source, std::uint32_t bytes_per_row, const Texture& destination,
                              std::span<const TexelRect> rects);
  // Copies between two textures of the same format and size (mip 0, whole texture).
  void copy_texture_to_texture(const Texture& source, const Texture& destination);
  [[nodiscard]] CommandBuffer finish();

  std::shared_ptr<detail::EncoderCore> impl {};
};

class Device {
 public:
  using LostCallback = std::function<void(DeviceLostReason reason, const std::string& message)>;
  using ErrorCallback = std::function<void(const Error& error)>;

  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] Limits limits() const;
  [[nodiscard]] MemoryHints memory_hints() const;
  // A number no other device of this process shares.
  [[nodiscard]] std::uint64_t id() const;

  void push_error_scope(ErrorFilter filter) const;
  // The first error the innermost scope captured; none when it captured nothing or no scope
  // was open. Checks are synchronous, so the answer is final when this returns.
  [[nodiscard]] std::optional<Error> pop_error_scope() const;
  void set_uncaptured_error_callback(ErrorCallback callback) const;
  // Called at most once per device, on the first loss met by any operation.
  void set_device_lost_callback(LostCallback callback) const;
  [[nodiscard]] bool is_lost() const;
  // Test hook: behaves as if the driver had reported the device lost.
  void lose_for_testing(const std::string& message) const;

  [[nodiscard]] Texture create_texture(const TextureDescriptor& descriptor) const;
  [[nodiscard]] Buffer create_buffer(const BufferDescriptor& descriptor) const;
  [[nodiscard]] Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  [[nodiscard]] BindGroupLayout create_bind_group_layout(
      const std::string& label, const std::vector<BindGroupLayoutEntry>& entries) const;
  [[nodiscard]] BindGroup create_bind_group(const std::string& label,
                                            const BindGroupLayout& layout,
                                            const std::vector<BindGroupEntry>& entries) const;
  // SPIR-V words as bytes (as embedded at build time).
  [[nodiscard]] ShaderModule create_shader_module(const std::string& label,
                                                  std::span<const std::uint8_t> spirv) const;
  [[nodiscard]] RenderPipeline create_render_pipeline(
      const RenderPipelineDescriptor& descriptor) const;
  [[nodiscard]] CommandEncoder create_command_encoder(const std::string& label) const;

  std::shared_ptr<detail::DeviceCore> impl {};
};

class Queue {
 public:
  // Queued writes take effect at the next `submit`, before its command buffers run, and after
  // everything submitted earlier.
  void write_buffer(const Buffer& buffer, std::uint64_t offset,
                    std::span<const std::uint8_t> data) const;
  // `data` holds rect.height rows of rect.width pixels, rows `bytes_per_row` apart.
  void write_texture(const Texture& texture, TexelRect rect, std::span<const std::uint8_t> data,
                     std::uint32_t bytes_per_row) const;
  // Returns the submission's number: numbers grow by one per submit that sends any work, and 0
  // stands for no work at all.
  std::uint64_t submit(std::vector<CommandBuffer> buffers) const;
  // Waits until all submitted work has finished; false when the device was lost.
  [[nodiscard]] bool wait_idle() const;
  // Waits until the submission with that number, and everything before it, has finished; false
  // when the device was lost.
  [[nodiscard]] bool wait_for(std::uint64_t submission) const;

  std::shared_ptr<detail::QueueCore> impl {};
};

// Reads mip 0 of a texture (which needs COPY_SRC) back to the CPU: rows of width × pixel size
// bytes, top row first. Submits the copy and waits for it: meant for tests and tools.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, Error> read_texture(const Device& device,
                                                                          const Queue& queue,
                                                                          const Texture& texture);
// Reads a whole buffer (which needs COPY_SRC) back to the CPU, after all submitted work.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, Error> read_buffer(const Device& device,
                                                                         const Queue& queue,
                                                                         const Buffer& buffer);

// SPIR-V of the vertex stage that covers the viewport with one triangle (three vertices, no
// buffers): location 0 carries the texture coordinate, (0, 0) at the target's top-left.
[[nodiscard]] std::span<const std::uint8_t> fullscreen_triangle_vertex_shader();

// The texture-copy utility: draws a whole source view into a target view of a given format
// with one full-screen triangle, converting between formats.
class TextureBlitter {
 public:
  [[nodiscard]] static TextureBlitter create(const Device& device, TextureFormat target_format);
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] TextureFormat target_format() const;
  void copy(const Device& device, CommandEncoder& encoder, const TextureView& source,
            const TextureView& target) const;

  std::shared_ptr<detail::BlitterCore> impl {};
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats {};
  std::vector<PresentMode> present_modes {};
  std::vector<CompositeAlphaMode> alpha_modes {};
  // What the swap-chain images can be used as: always a render target, and a copy destination
  // where the driver allows it.
  std::uint32_t usages { texture_usage::RENDER_ATTACHMENT };
};

struct SurfaceConfiguration {
  std::uint32_t usage { texture_usage::RENDER_ATTACHMENT };
  TextureFormat format { TextureFormat::Bgra8Unorm };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  PresentMode present_mode { PresentMode::Fifo };
  CompositeAlphaMode alpha_mode { CompositeAlphaMode::Opaque };
  std::uint32_t desired_maximum_frame_latency { 2 };
  std::vector<TextureFormat> view_formats {};
};

// What asking a surface for its next image gave.
enum class SurfaceStatus : std::uint8_t { Success, Suboptimal, Timeout, Outdated, Lost, Occluded, Validation };
[[nodiscard]] std::string_view debug_name(SurfaceStatus status);

// One acquired swap-chain image. `present` shows it; dropping it unpresented hands the image
// back to the surface, which returns it again from the next acquisition, so nothing leaks and
// the next acquisition never waits for it.
class SurfaceTexture {
 public:
  Texture texture {};
  void present();
  // What the image holds, in the caller's own terms: a tag set between recording a write and
  // submitting it, kept while nothing else is recorded into the image, across presents, for
  // the life of its swap chain (0: unknown; a failed submission forgets it). An image
  // presented without a new write shows that content again.
  [[nodiscard]] std::uint64_t content_tag() const;
  void set_content_tag(std::uint64_t tag) const;

  std::shared_ptr<detail::AcquiredCore> impl {};
};

struct AcquireResult {
  SurfaceStatus status { SurfaceStatus::Validation };
  std::optional<SurfaceTexture> texture {};  // with Success and Suboptimal
};

// A presentable surface of one window, created by `Instance::create_surface`. Its swap chain
// is made by `configure` and replaced by the next `configure`. A configuration that does not
// fit the surface is reported to the device's error scopes and changes nothing.
class Surface {
 public:
  [[nodiscard]] bool valid() const { return impl != nullptr; }
  [[nodiscard]] SurfaceCapabilities capabilities(const Adapter& adapter) const;
  void configure(const Device& device, const SurfaceConfiguration& config) const;
  [[nodiscard]] AcquireResult get_current_texture() const;

  // Test hooks: the next acquisitions report these statuses without asking the driver; the
  // next `count` configurations fail validation.
  void inject_statuses_for_testing(std::vector<SurfaceStatus> statuses) const;
  void fail_configure_for_testing(int count) const;

  std::shared_ptr<detail::SurfaceCore> impl {};
};

}  // namespace gpu
