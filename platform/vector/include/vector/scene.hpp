#pragma once
// A vector scene: drawing commands recorded into an Encoding. Scenes are plain values: copy one,
// or share it as std::shared_ptr<const Scene>. Not thread-safe while being built.

#include <optional>

#include "vector/brush.hpp"
#include "vector/encoding.hpp"
#include "vector/geometry.hpp"
#include "vector/glyph_run.hpp"

namespace vector {

// A non-owning view of any shape, valid for the duration of the call it is passed to.
class ShapeRef {
public:
  ShapeRef(const Rect& r) : kind_(Kind::Rect), p_(&r) {}
  ShapeRef(const RoundedRect& r) : kind_(Kind::RoundedRect), p_(&r) {}
  ShapeRef(const Circle& c) : kind_(Kind::Circle), p_(&c) {}
  ShapeRef(const Ellipse& e) : kind_(Kind::Ellipse), p_(&e) {}
  ShapeRef(const Line& l) : kind_(Kind::Line), p_(&l) {}
  ShapeRef(const BezPath& b) : kind_(Kind::Path), p_(&b) {}
  enum class Kind : std::uint8_t { Rect, RoundedRect, Circle, Ellipse, Line, Path };
  [[nodiscard]] Kind kind() const { return kind_; }
  template <class T> [[nodiscard]] const T& as() const { return *static_cast<const T*>(p_); }

private:
  Kind kind_;
  const void* p_;
};

class Scene {
public:
  void reset();

  void fill(FillRule rule, const Affine& transform, const Brush& brush, const std::optional<Affine>& brush_transform,
      ShapeRef shape);
  void stroke(const Stroke& style, const Affine& transform, const Brush& brush,
      const std::optional<Affine>& brush_transform, ShapeRef shape);

  // Everything drawn until the matching pop_layer is clipped to `clip` (filled by `clip_rule`),
  // then mixed and composed onto what is below with `alpha`.
  void push_layer(BlendMode blend, float alpha, const Affine& transform, ShapeRef clip,
      FillRule clip_rule = FillRule::NonZero);
  void push_clip_layer(const Affine& transform, ShapeRef clip, FillRule clip_rule = FillRule::NonZero) {
    push_layer({}, 1.0f, transform, clip, clip_rule);
  }
  // On pop, the layer's luminance (times its alpha and `alpha`) masks what is below it inside
  // the clip: white keeps the backdrop, black or transparent removes it.
  void push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip);
  // Pops the innermost open layer; does nothing when none is open.
  void pop_layer();

  // A rounded rectangle blurred by a Gaussian of standard deviation `std_dev` (in the
  // rectangle's own units), filled with `color`.
  void draw_blurred_rounded_rect(const Affine& transform, const Rect& rect, Color color, double radius,
      double std_dev);
  // The image's rectangle (0, 0, width, height) filled with the image under `transform`.
  void draw_image(const ImageBrush& image, const Affine& transform);
  void draw_glyphs(const GlyphRun& run);

  // Appends `other` as if its commands were issued here, each transform pre-multiplied by
  // `transform`.
  void append(const Scene& other, const std::optional<Affine>& transform = std::nullopt);

  [[nodiscard]] const Encoding& encoding() const { return enc_; }
  [[nodiscard]] bool empty() const { return enc_.draw_tags.empty(); }
  [[nodiscard]] std::uint32_t open_layers() const { return enc_.n_open_clips; }

private:
  void set_transform(const Transform& t);
  void set_style(const Style& s);
  void encode_shape(ShapeRef shape);
  void encode_brush(const Brush& brush, float alpha, const std::optional<Affine>& brush_transform, std::uint8_t& kind);
  void end_path(std::uint32_t segments);

  Encoding enc_;
  Transform current_transform_ {};
  Style current_style_ {};  // Style{} is the replay default, a non-zero fill
};

}  // namespace vector
