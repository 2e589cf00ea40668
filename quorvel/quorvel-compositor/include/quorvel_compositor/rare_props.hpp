// The rarely used view properties that hold no message, and the callable types they use.
//
// `ViewRare<Msg>` (view.hpp) derives from `RareProps`, so painting, layout, caches and hit
// geometry read these fields through a `RareProps` without being compiled per message type.
// The record is owned through a `RareProps` pointer once a view is mounted, hence the virtual
// destructor.
#pragma once

#include "quorvel_compositor/kinds.hpp"
#include "quorvel_compositor/properties.hpp"
#include "quorvel_compositor/rare_records.hpp"

#include "quorvel_text/typesetter.hpp"
#include "quorvel_wire_escena/accesible.hpp"
#include "vector/brush.hpp"
#include "vector/geometry.hpp"
#include "vector/scene.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gpu {
class Device;
class Queue;
class CommandEncoder;
class TextureView;
}  // namespace gpu

namespace quorvel_compositor {

// A reference-counted callable; copies share it.
template <class Sig>
using SharedFn = std::shared_ptr<const std::function<Sig>>;

// Draws the node's own content (or its over content) into a scene at its rectangle.
using Painter = SharedFn<void(vector::Scene&, quorvel_text::Typesetter&, PaintRect)>;
// Draws with the GPU directly: device, queue, encoder, target view, the node's rectangle and
// the target's width and height.
using GpuPainter = SharedFn<void(const gpu::Device&, const gpu::Queue&, gpu::CommandEncoder&,
                                 const gpu::TextureView&, PaintRect, std::uint32_t, std::uint32_t)>;

using AccessibleTree = std::shared_ptr<const quorvel_wire_escena::accesible::ArbolAccesible>;

// Bits of a node's event properties, one per question that hit testing asks.
using HandlerMask = std::uint32_t;
enum class Handlers : HandlerMask {
  Click = 1u << 0,        // on_click, on_click_at, on_click_screen or any drag handler
  Clickable = 1u << 1,    // on_click or on_click_at: a click target for assistive tools
  // 1u << 2 is free.
  RightClick = 1u << 3,
  MiddleClick = 1u << 4,
  DoubleTap = 1u << 5,
  LongPress = 1u << 6,
  Drop = 1u << 7,
  PointerMove = 1u << 8,
  Scroll = 1u << 9,       // on_scroll or on_scroll_with_rest
  Scale = 1u << 10,
  Rotate = 1u << 11,
};

[[nodiscard]] constexpr bool has(HandlerMask mask, Handlers bit) { return (mask & static_cast<HandlerMask>(bit)) != 0; }

struct RareProps {
  RareProps() = default;
  RareProps(const RareProps&) = default;
  RareProps(RareProps&&) noexcept = default;
  RareProps& operator=(const RareProps&) = default;
  RareProps& operator=(RareProps&&) noexcept = default;
  virtual ~RareProps() = default;

  // Fields that own memory.
  std::optional<vector::Gradient> gradient {};
  std::optional<vector::ImageBrush> image {};
  std::optional<vector::ImageBrush> mask {};
  std::vector<MaskLayer> masks {};
  GpuPainter gpu_painter {};
  Painter paint_over {};
  std::shared_ptr<const CargaArrastre> drag_contents {};
  std::optional<ClipPolygon> clip_polygon {};
  std::optional<ClipPath> clip_path {};
  std::optional<std::string> alt_text {};  // the accessible name when there is no label or text
  std::vector<FilterOp> filters {};
  AccessibleTree accessible_tree {};
  // Plain values.
  // The node's identity across frames among its siblings (identity.hpp); none: its place.
  std::optional<std::uint64_t> key {};
  std::optional<CornerRadii> radius_corners {};
  std::optional<Shadow> shadow {};
  std::optional<Border> border {};
  std::optional<std::uint64_t> drag_payload {};
  std::optional<std::uint64_t> focus {};       // Tab-order key
  std::optional<std::uint64_t> selectable {};  // text-selection key
  std::optional<vector::Affine> transform {};
  std::optional<TranslateFraction> translate_fraction {};
  std::optional<TransformOrigin> transform_origin {};  // none: the centre
  std::optional<std::uint64_t> repaint_boundary {};
  // Publishes the node's rectangle under this key in the runtime's geometry snapshot.
  std::optional<std::uint64_t> geometry_key {};
  std::optional<ImplicitAnim> animate {};
  std::optional<float> backdrop_blur {};  // never negative
  std::optional<Sticky> sticky {};
  std::optional<SizeAnimSpec> size_anim {};
  std::optional<HeroSpec> hero {};
  std::optional<RippleSpec> ripple {};
  std::optional<IntrinsicSize> intrinsic_size {};
  std::optional<vector::Color> drop_hover_fill {};
  std::optional<Insets> clip_inset {};
  std::optional<ClipEllipse> clip_ellipse {};
  std::optional<Insets> clip_box {};
  std::optional<MaskPlacement> mask_placement {};
  std::optional<BlendSpec> blend {};
  bool gradient_in_surface { false };   // gradient end points in surface coordinates
  bool double_tap_exclusive { false };  // the single click waits for the double-tap decision
  std::optional<ImageFit> image_fit {};
  std::optional<CursorKind> cursor {};
};

}  // namespace quorvel_compositor
