// One node of the declarative view tree, generic over the application's message type.
//
// A view is built by value: every builder takes the node (as an rvalue), changes one property
// and returns it, so a node reads as a chain of builder calls. The properties almost every
// node uses live inline; the rarely used ones live in a `ViewRare` that `raro` allocates on
// first need, so a plain node stays small.
//
// Ownership: a view owns its children, its text and its rare record, and copying a view copies
// them (messages by their copy constructor). Handlers, painters, builders, drag contents and
// accessibility subtrees are held by shared reference and survive the frame in copies.
// Identity: a tree is built afresh for every frame, and what tells one frame's node from
// another's is the node's key (`key`), among its siblings, or, for a node without one, its place
// among the siblings that have none (quorvel_compositor/identity.hpp). Hover, the wheel's scroll
// chain and accessibility ids follow it. A list without keys is known by place: removing a row
// makes the next row the node at that place, so the pointer resting there stays on "the same"
// node and an assistive tool's object for it now reads the next row. Key the rows of a list
// that changes while they are shown (a stable id of what each row shows, unique among them).
// Keys must be unique among siblings: a repeated key is reported on standard error when its
// frame is mounted (once a run), and the siblings that share it are told apart by their order
// among themselves, so removing the first passes its identity to the next (as without keys).
//
// Views are built, mounted and dropped on the UI thread; the shared callables may be sent to
// other threads but are only ever called on the UI thread.
#pragma once

#include "quorvel_compositor/kinds.hpp"
#include "quorvel_compositor/properties.hpp"
#include "quorvel_compositor/rare_props.hpp"
#include "quorvel_compositor/rare_records.hpp"
#include "quorvel_compositor/semantics.hpp"
#include "quorvel_compositor/text_spec.hpp"
#include "quorvel_compositor/walk.hpp"

#include "quorvel_layout/layout_tree.hpp"
#include "quorvel_text/typesetter.hpp"
#include "quorvel_wire_escena/accesible.hpp"
#include "vector/brush.hpp"
#include "vector/geometry.hpp"
#include "vector/scene.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel_compositor {

using quorvel_layout::LayoutStyle;

// Vocabulary of the layout builders below; they are the layout engine's own types.
using Dimension = layout::Dimension;        // a length: pixels, percent of the parent, or auto
using Align = layout::Align;                // align-items, align-self
using Justify = layout::AlignContent;       // justify-content, align-content
using Direction = layout::FlexDirection;
using FlexWrap = layout::FlexWrap;
using Display = layout::Display;

[[nodiscard]] constexpr Dimension px(float v) { return Dimension::px(v); }
// Percent of the parent: pct(50) is half.
[[nodiscard]] constexpr Dimension pct(float v) { return Dimension::percent(v); }
inline constexpr Dimension auto_size = Dimension::automatic();

// A message is copied by its copy constructor; mounting only moves and drops it.
template <class M>
concept Message = std::copy_constructible<M> && std::move_constructible<M> && std::destructible<M>;

// A handler: event data in, an optional message out. Null means none.
template <class Msg, class... Args>
using Handler = SharedFn<std::optional<Msg>(Args...)>;

// (x, y, w, h): a point relative to the node, or the node's rectangle in window coordinates,
// as each property says.
template <class Msg>
using PointerHandler = Handler<Msg, float, float, float, float>;
// (phase, dx, dy): the plain drag kind.
template <class Msg>
using DragHandler = Handler<Msg, DragPhase, float, float>;
// (phase, four floats): the anchored and velocity drag kinds.
template <class Msg>
using DragAtHandler = Handler<Msg, DragPhase, float, float, float, float>;
// (payload id).
template <class Msg>
using DropHandler = Handler<Msg, std::uint64_t>;
// (dx, dy).
template <class Msg>
using ScrollHandler = Handler<Msg, float, float>;
// (phase, value, x, y): the scale factor or the angle, then the point relative to the node.
template <class Msg>
using GestureHandler = Handler<Msg, GesturePhase, float, float, float>;
// (index of a node of the accessibility subtree).
template <class Msg>
using AccessibleActionHandler = Handler<Msg, std::uint32_t>;

// What a scroll-with-rest handler returns: its message and the part of the delta it left.
template <class Msg>
struct ScrollRest {
  std::optional<Msg> message {};
  float rest_dx { 0 };
  float rest_dy { 0 };
};
template <class Msg>
using ScrollWithRestHandler = SharedFn<ScrollRest<Msg>(float, float)>;

template <Message Msg>
class View;

// A memoised subtree: its builder, its identity within a frame and the hash of what it
// depends on (a change forces a rebuild).
template <Message Msg>
struct MemoNode {
  SharedFn<View<Msg>()> builder {};
  std::uint64_t key { 0 };
  std::uint64_t deps { 0 };
};

template <Message Msg>
using LayoutBuilder = SharedFn<View<Msg>(Constraints)>;

// The rarely used properties of a view. Every field starts unset, empty or false. Those that
// hold no message live in the `RareProps` base, which painting, layout and hit geometry read
// without knowing the message type.
template <Message Msg>
struct ViewRare : RareProps {
  PointerHandler<Msg> on_click_at {};
  PointerHandler<Msg> on_click_screen {};
  std::optional<Msg> on_right_click {};
  PointerHandler<Msg> on_right_click_at {};
  PointerHandler<Msg> on_right_click_screen {};
  std::optional<Msg> on_middle_click {};
  DragHandler<Msg> draggable {};
  DragAtHandler<Msg> draggable_at {};
  DragAtHandler<Msg> draggable_screen {};
  DropHandler<Msg> on_drop {};
  std::optional<Msg> on_drop_hover {};
  std::optional<Msg> on_pointer_enter {};
  std::optional<Msg> on_pointer_leave {};
  PointerHandler<Msg> on_pointer_move {};
  ScrollHandler<Msg> on_scroll {};
  ScrollWithRestHandler<Msg> on_scroll_with_rest {};
  GestureHandler<Msg> on_scale {};
  GestureHandler<Msg> on_rotate {};
  std::optional<Msg> on_double_tap {};
  PointerHandler<Msg> on_double_tap_at {};
  std::optional<Msg> on_long_press {};
  PointerHandler<Msg> on_long_press_at {};
  LayoutBuilder<Msg> layout_builder {};
  std::optional<MemoNode<Msg>> memo {};    // a memo node is mounted as a leaf
  AccessibleActionHandler<Msg> on_accessible_action {};

  // Which event properties are set, for hit testing without the message type.
  [[nodiscard]] HandlerMask handler_mask() const {
    HandlerMask m = 0;
    auto mark = [&m](bool set, Handlers bit) {
      if (set) m |= static_cast<HandlerMask>(bit);
    };
    mark(on_click_at || on_click_screen || draggable || draggable_at || draggable_screen, Handlers::Click);
    mark(on_click_at != nullptr, Handlers::Clickable);
    mark(on_right_click || on_right_click_at || on_right_click_screen, Handlers::RightClick);
    mark(on_middle_click.has_value(), Handlers::MiddleClick);
    mark(on_double_tap || on_double_tap_at, Handlers::DoubleTap);
    mark(on_long_press || on_long_press_at, Handlers::LongPress);
    mark(on_drop != nullptr, Handlers::Drop);
    mark(on_pointer_move != nullptr, Handlers::PointerMove);
    mark(on_scroll || on_scroll_with_rest, Handlers::Scroll);
    mark(on_scale != nullptr, Handlers::Scale);
    mark(on_rotate != nullptr, Handlers::Rotate);
    return m;
  }
};

namespace detail {

// An owned, separately allocated value that copies deeply.
template <class T>
class Box {
 public:
  Box() = default;
  Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  [[nodiscard]] T* get() const { return p_.get(); }
  T& emplace() {
    p_ = std::make_unique<T>();
    return *p_;
  }
  // Gives up the value, leaving the box empty.
  [[nodiscard]] std::unique_ptr<T> take() { return std::move(p_); }

 private:
  std::unique_ptr<T> p_ {};
};

// One element of a braced list of children. The elements of a braced list are const, so a
// list of views could only be copied out of, and a chain built of braced lists would copy
// every level below each new one; this holds its view where it can still be moved from.
template <class V>
class BracedChild {
 public:
  BracedChild(V&& v) : view_(std::move(v)) {}  // NOLINT: implicit on purpose, each element converts
  BracedChild(const V& v) : view_(v) {}        // NOLINT: a named view is copied, as it must be
  [[nodiscard]] V take() const { return std::move(view_); }

 private:
  mutable V view_;
};

}  // namespace detail

template <class F, class R, class... Args>
concept SharedCallable = std::copy_constructible<std::decay_t<F>> &&
                         std::is_invocable_r_v<R, std::decay_t<F>&, Args...>;

template <Message Msg>
class View {
 public:
  using Rare = ViewRare<Msg>;

  View() = default;
  // Copying and dropping go through the descendants a level at a time rather than by one call
  // per level, so a chain of any depth can be copied and dropped.
  View(const View& o) : View(o, Shallow {}) { copy_descendants(o); }
  View(View&&) = default;
  View& operator=(const View& o) {
    if (this != &o) *this = View(o);
    return *this;
  }
  View& operator=(View&&) = default;
  ~View() { drop_descendants(); }

  // ---- Properties. `const&` reads; `&` gives the property for mounting to move out.
  [[nodiscard]] const LayoutStyle& style() const& { return style_; }
  [[nodiscard]] LayoutStyle& style() & { return style_; }
  [[nodiscard]] const std::optional<Msg>& on_click() const& { return on_click_; }
  [[nodiscard]] std::optional<Msg>& on_click() & { return on_click_; }
  [[nodiscard]] const std::vector<View>& children() const& { return children_; }
  [[nodiscard]] std::vector<View>& children() & { return children_; }
  [[nodiscard]] const std::optional<TextSpec>& text() const& { return text_; }
  [[nodiscard]] std::optional<TextSpec>& text() & { return text_; }
  [[nodiscard]] const Painter& paint_with() const& { return paint_with_; }
  [[nodiscard]] Painter& paint_with() & { return paint_with_; }
  [[nodiscard]] const std::optional<SemanticsSpec>& semantics() const& { return semantics_; }
  [[nodiscard]] std::optional<SemanticsSpec>& semantics() & { return semantics_; }
  // The rare record, or null when the node has none.
  [[nodiscard]] const Rare* rare() const& { return rare_.get(); }
  [[nodiscard]] Rare* rare() & { return rare_.get(); }
  [[nodiscard]] const std::optional<float>& alpha() const& { return alpha_; }
  [[nodiscard]] std::optional<float>& alpha() & { return alpha_; }
  [[nodiscard]] const double& radius() const& { return radius_; }
  [[nodiscard]] double& radius() & { return radius_; }
  [[nodiscard]] const std::optional<vector::Color>& background() const& { return background_; }
  [[nodiscard]] std::optional<vector::Color>& background() & { return background_; }
  [[nodiscard]] const std::optional<vector::Color>& hover_background() const& { return hover_background_; }
  [[nodiscard]] std::optional<vector::Color>& hover_background() & { return hover_background_; }
  [[nodiscard]] const bool& over() const& { return over_; }
  [[nodiscard]] bool& over() & { return over_; }
  [[nodiscard]] const bool& clip() const& { return clip_; }
  [[nodiscard]] bool& clip() & { return clip_; }

  // Takes the rare record out of the view (for mounting); null when it has none.
  [[nodiscard]] std::unique_ptr<Rare> take_rare() & { return rare_.take(); }

  // The rare record, created with every field unset on first use and never dropped again.
  Rare& raro() & {
    if (Rare* r = rare_.get()) return *r;
    return rare_.emplace();
  }

  // ---- Builders of inline properties.
  [[nodiscard]] View style(LayoutStyle s) && { return std::move(*this).set(style_, std::move(s)); }
  [[nodiscard]] View on_click(Msg m) && { return std::move(*this).set(on_click_, std::move(m)); }
  [[nodiscard]] View children(std::vector<View> c) && { return std::move(*this).set(children_, std::move(c)); }
  // A braced list `children({ a, b })`: views built in the list are moved into the node, not
  // copied; named ones are copied.
  [[nodiscard]] View children(std::initializer_list<detail::BracedChild<View>> c) && {
    children_.clear();
    children_.reserve(c.size());
    for (const detail::BracedChild<View>& child : c) children_.push_back(child.take());
    return std::move(*this);
  }

  // A new text with every other setting at its default (centred); drops an earlier text and
  // its line limit.
  [[nodiscard]] View text(std::string s, float size, vector::Color color) && {
    return std::move(*this).text_aligned(std::move(s), size, color, 1);
  }
  [[nodiscard]] View text_aligned(std::string s, float size, vector::Color color, std::uint8_t align) && {
    text_ = TextSpec { .text = std::move(s), .color = color, .size = size, .align = align };
    return std::move(*this);
  }
  // At most `n` lines (at least one), cut with an ellipsis. Without a text it does nothing,
  // so it belongs after `text` in a chain.
  [[nodiscard]] View ellipsis(std::size_t n) && {
    if (text_) {
      text_->max_lines = std::max<std::size_t>(n, 1);
      text_->ellipsis = true;
    }
    return std::move(*this);
  }

  // The line limit alone, without an ellipsis (at least one line). Needs a text, as `ellipsis`.
  [[nodiscard]] View max_lines(std::size_t n) && {
    return std::move(*this).edit_text([n](TextSpec& t) { t.max_lines = std::max<std::size_t>(n, 1); });
  }
  // The whole text record at once, for settings the builders below do not cover.
  [[nodiscard]] View text_spec(TextSpec t) && { return std::move(*this).set(text_, std::move(t)); }

  // ---- Text style builders. Each changes one setting of the node's text and does nothing on
  // a node without text, so they belong after `text` or `text_aligned` in a chain.
  [[nodiscard]] View font_weight(float w) && { return std::move(*this).edit_text([w](TextSpec& t) { t.weight = w; }); }
  // A multiple of the font size.
  [[nodiscard]] View line_height(float m) && { return std::move(*this).edit_text([m](TextSpec& t) { t.line_height = m; }); }
  // One line whatever the width: the text is neither broken when measured nor when painted.
  [[nodiscard]] View no_wrap(bool on = true) && { return std::move(*this).edit_text([on](TextSpec& t) { t.no_wrap = on; }); }
  // Lines may break inside words.
  [[nodiscard]] View break_anywhere(bool on = true) && {
    return std::move(*this).edit_text([on](TextSpec& t) { t.break_anywhere = on; });
  }
  [[nodiscard]] View italic(bool on = true) && { return std::move(*this).edit_text([on](TextSpec& t) { t.italic = on; }); }
  [[nodiscard]] View underline(bool on = true) && { return std::move(*this).edit_text([on](TextSpec& t) { t.underline = on; }); }
  [[nodiscard]] View strikethrough(bool on = true) && {
    return std::move(*this).edit_text([on](TextSpec& t) { t.strikethrough = on; });
  }
  // A family stack of the typesetter ("sans-serif", "monospace", a family name).
  [[nodiscard]] View font_family(std::string f) && {
    return std::move(*this).edit_text([&f](TextSpec& t) { t.family = std::move(f); });
  }
  [[nodiscard]] View letter_spacing(float px_) && {
    return std::move(*this).edit_text([px_](TextSpec& t) { t.letter_spacing = px_; });
  }
  [[nodiscard]] View word_spacing(float px_) && { return std::move(*this).edit_text([px_](TextSpec& t) { t.word_spacing = px_; }); }
  // Font stretch in percent (100 is normal).
  [[nodiscard]] View font_width(float percent) && {
    return std::move(*this).edit_text([percent](TextSpec& t) { t.width = percent; });
  }
  [[nodiscard]] View font_features(std::string f) && {
    return std::move(*this).edit_text([&f](TextSpec& t) { t.font_features = std::move(f); });
  }
  [[nodiscard]] View font_variations(std::string v) && {
    return std::move(*this).edit_text([&v](TextSpec& t) { t.font_variations = std::move(v); });
  }
  // Byte ranges drawn in their own colour.
  [[nodiscard]] View text_runs(std::vector<quorvel_text::ColourRun> runs) && {
    return std::move(*this).edit_text([&runs](TextSpec& t) { t.runs = std::move(runs); });
  }
  // Styled byte ranges.
  [[nodiscard]] View text_spans(std::vector<quorvel_text::TextSpan> spans) && {
    return std::move(*this).edit_text([&spans](TextSpec& t) { t.spans = std::move(spans); });
  }

  // ---- Layout builders: each sets one field of the node's layout style. Sizes are border-box
  // sizes: `px(120)`, `pct(50)` of the parent, or `auto_size`.
  [[nodiscard]] View width(Dimension d) && { return std::move(*this).set(style_.size.width, d); }
  [[nodiscard]] View height(Dimension d) && { return std::move(*this).set(style_.size.height, d); }
  [[nodiscard]] View size(Dimension w, Dimension h) && {
    style_.size = { w, h };
    return std::move(*this);
  }
  [[nodiscard]] View min_width(Dimension d) && { return std::move(*this).set(style_.min_size.width, d); }
  [[nodiscard]] View min_height(Dimension d) && { return std::move(*this).set(style_.min_size.height, d); }
  [[nodiscard]] View max_width(Dimension d) && { return std::move(*this).set(style_.max_size.width, d); }
  [[nodiscard]] View max_height(Dimension d) && { return std::move(*this).set(style_.max_size.height, d); }
  // Width / height.
  [[nodiscard]] View aspect_ratio(float r) && { return std::move(*this).set(style_.aspect_ratio, r); }
  // Padding in pixels: all four sides; horizontal and vertical; or each side.
  [[nodiscard]] View padding(float all) && { return std::move(*this).padding_sides(all, all, all, all); }
  [[nodiscard]] View padding_xy(float horizontal, float vertical) && {
    return std::move(*this).padding_sides(vertical, horizontal, vertical, horizontal);
  }
  [[nodiscard]] View padding_sides(float top, float right, float bottom, float left) && {
    style_.padding = { px(left), px(right), px(top), px(bottom) };
    return std::move(*this);
  }
  // Margin in pixels: all four sides, or each side.
  [[nodiscard]] View margin(float all) && { return std::move(*this).margin_sides(all, all, all, all); }
  [[nodiscard]] View margin_sides(float top, float right, float bottom, float left) && {
    style_.margin = { px(left), px(right), px(top), px(bottom) };
    return std::move(*this);
  }
  // Space between children in pixels: both ways, or between columns and between rows.
  [[nodiscard]] View gap(float both) && { return std::move(*this).gap_xy(both, both); }
  [[nodiscard]] View gap_xy(float between_columns, float between_rows) && {
    style_.gap = { px(between_columns), px(between_rows) };
    return std::move(*this);
  }
  // Flex factors; both are 0 unless set.
  [[nodiscard]] View grow(float g) && { return std::move(*this).set(style_.flex_grow, g); }
  [[nodiscard]] View shrink(float s) && { return std::move(*this).set(style_.flex_shrink, s); }
  [[nodiscard]] View basis(Dimension d) && { return std::move(*this).set(style_.flex_basis, d); }
  // The main axis; `row()` and `column()` say the same shorter.
  [[nodiscard]] View direction(Direction d) && { return std::move(*this).set(style_.flex_direction, d); }
  [[nodiscard]] View row() && { return std::move(*this).direction(Direction::Row); }
  [[nodiscard]] View column() && { return std::move(*this).direction(Direction::Column); }
  [[nodiscard]] View flex_wrap(FlexWrap w) && { return std::move(*this).set(style_.flex_wrap, w); }
  [[nodiscard]] View display(Display d) && { return std::move(*this).set(style_.display, d); }
  // Cross-axis placement of the children, or of this node alone.
  [[nodiscard]] View align_items(Align a) && { return std::move(*this).set(style_.align_items, a); }
  [[nodiscard]] View align_self(Align a) && { return std::move(*this).set(style_.align_self, a); }
  // Main-axis distribution of the children.
  [[nodiscard]] View justify_content(Justify j) && { return std::move(*this).set(style_.justify_content, j); }
  // Taken out of the flow and placed by its insets within the parent; `absolute(left, top)`
  // also sets those two insets in pixels.
  [[nodiscard]] View absolute() && { return std::move(*this).set(style_.position, layout::Position::Absolute); }
  [[nodiscard]] View absolute(float left, float top) && {
    style_.inset.left = px(left);
    style_.inset.top = px(top);
    return std::move(*this).absolute();
  }
  [[nodiscard]] View inset_left(Dimension d) && { return std::move(*this).set(style_.inset.left, d); }
  [[nodiscard]] View inset_top(Dimension d) && { return std::move(*this).set(style_.inset.top, d); }
  [[nodiscard]] View inset_right(Dimension d) && { return std::move(*this).set(style_.inset.right, d); }
  [[nodiscard]] View inset_bottom(Dimension d) && { return std::move(*this).set(style_.inset.bottom, d); }

  template <SharedCallable<void, vector::Scene&, quorvel_text::Typesetter&, PaintRect> F>
  [[nodiscard]] View paint_with(F f) && {
    return std::move(*this).set(paint_with_, share_as<Painter>(std::move(f)));
  }

  // Clamped to [0, 1]; a NaN is kept as it is.
  [[nodiscard]] View alpha(float a) && {
    return std::move(*this).set(alpha_, std::isnan(a) ? a : std::min(1.0f, std::max(0.0f, a)));
  }
  [[nodiscard]] View radius(double r) && { return std::move(*this).set(radius_, r); }
  [[nodiscard]] View background(vector::Color c) && { return std::move(*this).set(background_, c); }
  [[nodiscard]] View hover_background(vector::Color c) && { return std::move(*this).set(hover_background_, c); }
  [[nodiscard]] View over(bool on) && { return std::move(*this).set(over_, on); }
  [[nodiscard]] View clip(bool on) && { return std::move(*this).set(clip_, on); }

  // ---- Semantics builders: the first creates a spec with nothing set; each sets one field.
  [[nodiscard]] View aria_label(std::string s) && { return std::move(*this).set_text(&SemanticsSpec::label, std::move(s)); }
  [[nodiscard]] View aria_label(std::string_view s) && { return std::move(*this).aria_label(std::string(s)); }
  [[nodiscard]] View aria_label(const char* s) && { return std::move(*this).aria_label(std::string(s)); }
  [[nodiscard]] View aria_value(std::string s) && { return std::move(*this).set_text(&SemanticsSpec::value, std::move(s)); }
  [[nodiscard]] View aria_value(std::string_view s) && { return std::move(*this).aria_value(std::string(s)); }
  [[nodiscard]] View aria_value(const char* s) && { return std::move(*this).aria_value(std::string(s)); }
  [[nodiscard]] View aria_description(std::string s) && {
    return std::move(*this).set_text(&SemanticsSpec::description, std::move(s));
  }
  [[nodiscard]] View aria_description(std::string_view s) && { return std::move(*this).aria_description(std::string(s)); }
  [[nodiscard]] View aria_description(const char* s) && { return std::move(*this).aria_description(std::string(s)); }
  [[nodiscard]] View aria_pressed(bool flag) && { return std::move(*this).set_semantic(&SemanticsSpec::pressed, flag); }
  [[nodiscard]] View aria_disabled(bool flag) && { return std::move(*this).set_semantic(&SemanticsSpec::disabled, flag); }
  // Only true marks anything; false leaves the node exactly as it was.
  [[nodiscard]] View aria_focused(bool flag) && {
    if (!flag) return std::move(*this);
    return std::move(*this).set_semantic(&SemanticsSpec::focused, true);
  }
  [[nodiscard]] View role(Role r) && { return std::move(*this).set_semantic(&SemanticsSpec::role, r); }

  // ---- Builders of rare properties (each creates the rare record).
  // None removes a gradient set earlier.
  [[nodiscard]] View fill_gradient(std::optional<vector::Gradient> g) && { return std::move(*this).rare_set(&Rare::gradient, std::move(g)); }
  // A gradient whose end points are in surface coordinates.
  [[nodiscard]] View fill_gradient_superficie(vector::Gradient g) && {
    raro().gradient_in_surface = true;
    return std::move(*this).rare_set(&Rare::gradient, std::move(g));
  }
  [[nodiscard]] View image(vector::ImageBrush b) && { return std::move(*this).rare_set(&Rare::image, std::move(b)); }
  [[nodiscard]] View mask(vector::ImageBrush b) && { return std::move(*this).rare_set(&Rare::mask, std::move(b)); }
  [[nodiscard]] View masks(std::vector<MaskLayer> m) && { return std::move(*this).rare_set(&Rare::masks, std::move(m)); }
  template <SharedCallable<void, const gpu::Device&, const gpu::Queue&, gpu::CommandEncoder&, const gpu::TextureView&,
                          PaintRect, std::uint32_t, std::uint32_t> F>
  [[nodiscard]] View gpu_painter(F f) && {
    return std::move(*this).rare_set(&Rare::gpu_painter, share_as<GpuPainter>(std::move(f)));
  }
  template <SharedCallable<void, vector::Scene&, quorvel_text::Typesetter&, PaintRect> F>
  [[nodiscard]] View paint_over(F f) && {
    return std::move(*this).rare_set(&Rare::paint_over, share_as<Painter>(std::move(f)));
  }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_click_at(F f) && { return std::move(*this).rare_handler(&Rare::on_click_at, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_click_screen(F f) && { return std::move(*this).rare_handler(&Rare::on_click_screen, std::move(f)); }
  [[nodiscard]] View on_right_click(Msg m) && { return std::move(*this).rare_set(&Rare::on_right_click, std::move(m)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_right_click_at(F f) && { return std::move(*this).rare_handler(&Rare::on_right_click_at, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_right_click_screen(F f) && {
    return std::move(*this).rare_handler(&Rare::on_right_click_screen, std::move(f));
  }
  [[nodiscard]] View on_middle_click(Msg m) && { return std::move(*this).rare_set(&Rare::on_middle_click, std::move(m)); }
  template <SharedCallable<std::optional<Msg>, DragPhase, float, float> F>
  [[nodiscard]] View draggable(F f) && { return std::move(*this).rare_handler(&Rare::draggable, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, DragPhase, float, float, float, float> F>
  [[nodiscard]] View draggable_at(F f) && { return std::move(*this).rare_handler(&Rare::draggable_at, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, DragPhase, float, float, float, float> F>
  [[nodiscard]] View draggable_screen(F f) && { return std::move(*this).rare_handler(&Rare::draggable_screen, std::move(f)); }
  [[nodiscard]] View drag_contents(std::shared_ptr<const CargaArrastre> c) && {
    return std::move(*this).rare_set(&Rare::drag_contents, std::move(c));
  }
  template <SharedCallable<std::optional<Msg>, std::uint64_t> F>
  [[nodiscard]] View on_drop(F f) && { return std::move(*this).rare_handler(&Rare::on_drop, std::move(f)); }
  [[nodiscard]] View on_drop_hover(Msg m) && { return std::move(*this).rare_set(&Rare::on_drop_hover, std::move(m)); }
  [[nodiscard]] View clip_polygon(ClipPolygon p) && { return std::move(*this).rare_set(&Rare::clip_polygon, std::move(p)); }
  [[nodiscard]] View clip_path(ClipPath p) && { return std::move(*this).rare_set(&Rare::clip_path, std::move(p)); }
  [[nodiscard]] View on_pointer_enter(Msg m) && { return std::move(*this).rare_set(&Rare::on_pointer_enter, std::move(m)); }
  [[nodiscard]] View on_pointer_leave(Msg m) && { return std::move(*this).rare_set(&Rare::on_pointer_leave, std::move(m)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_pointer_move(F f) && { return std::move(*this).rare_handler(&Rare::on_pointer_move, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, float, float> F>
  [[nodiscard]] View on_scroll(F f) && { return std::move(*this).rare_handler(&Rare::on_scroll, std::move(f)); }
  template <SharedCallable<ScrollRest<Msg>, float, float> F>
  [[nodiscard]] View on_scroll_with_rest(F f) && {
    return std::move(*this).rare_set(&Rare::on_scroll_with_rest, share_as<ScrollWithRestHandler<Msg>>(std::move(f)));
  }
  template <SharedCallable<std::optional<Msg>, GesturePhase, float, float, float> F>
  [[nodiscard]] View on_scale(F f) && { return std::move(*this).rare_handler(&Rare::on_scale, std::move(f)); }
  template <SharedCallable<std::optional<Msg>, GesturePhase, float, float, float> F>
  [[nodiscard]] View on_rotate(F f) && { return std::move(*this).rare_handler(&Rare::on_rotate, std::move(f)); }
  [[nodiscard]] View on_double_tap(Msg m) && { return std::move(*this).rare_set(&Rare::on_double_tap, std::move(m)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_double_tap_at(F f) && { return std::move(*this).rare_handler(&Rare::on_double_tap_at, std::move(f)); }
  [[nodiscard]] View on_long_press(Msg m) && { return std::move(*this).rare_set(&Rare::on_long_press, std::move(m)); }
  template <SharedCallable<std::optional<Msg>, float, float, float, float> F>
  [[nodiscard]] View on_long_press_at(F f) && { return std::move(*this).rare_handler(&Rare::on_long_press_at, std::move(f)); }
  [[nodiscard]] View alt_text(std::string s) && { return std::move(*this).rare_set(&Rare::alt_text, std::move(s)); }
  template <SharedCallable<View, Constraints> F>
  [[nodiscard]] View layout_builder(F f) && {
    return std::move(*this).rare_set(&Rare::layout_builder, share_as<LayoutBuilder<Msg>>(std::move(f)));
  }
  [[nodiscard]] View filters(std::vector<FilterOp> f) && { return std::move(*this).rare_set(&Rare::filters, std::move(f)); }
  [[nodiscard]] View memo(MemoNode<Msg> m) && { return std::move(*this).rare_set(&Rare::memo, std::move(m)); }
  [[nodiscard]] View accessible_tree(AccessibleTree t) && { return std::move(*this).rare_set(&Rare::accessible_tree, std::move(t)); }
  template <SharedCallable<std::optional<Msg>, std::uint32_t> F>
  [[nodiscard]] View on_accessible_action(F f) && {
    return std::move(*this).rare_handler(&Rare::on_accessible_action, std::move(f));
  }
  [[nodiscard]] View radius_corners(double top_left, double top_right, double bottom_right, double bottom_left) && {
    return std::move(*this).rare_set(&Rare::radius_corners, CornerRadii { top_left, top_right, bottom_right, bottom_left });
  }
  [[nodiscard]] View shadow(Shadow s) && { return std::move(*this).rare_set(&Rare::shadow, s); }
  [[nodiscard]] View border(double width, vector::Color color) && {
    return std::move(*this).rare_set(&Rare::border, Border { color, width });
  }
  [[nodiscard]] View drag_payload(std::uint64_t id) && { return std::move(*this).rare_set(&Rare::drag_payload, id); }
  // The node's identity across frames among its siblings (see the top of this header).
  [[nodiscard]] View key(std::uint64_t k) && { return std::move(*this).rare_set(&Rare::key, k); }
  [[nodiscard]] View focus(std::uint64_t key) && { return std::move(*this).rare_set(&Rare::focus, key); }
  [[nodiscard]] View selectable(std::uint64_t key) && { return std::move(*this).rare_set(&Rare::selectable, key); }
  [[nodiscard]] View transform(vector::Affine a) && { return std::move(*this).rare_set(&Rare::transform, a); }
  [[nodiscard]] View translate_fraction(double x, double y) && {
    return std::move(*this).rare_set(&Rare::translate_fraction, TranslateFraction { x, y });
  }
  [[nodiscard]] View transform_origin(TransformOrigin o) && { return std::move(*this).rare_set(&Rare::transform_origin, o); }
  [[nodiscard]] View repaint_boundary(std::uint64_t key) && { return std::move(*this).rare_set(&Rare::repaint_boundary, key); }
  [[nodiscard]] View geometry_key(std::uint64_t key) && { return std::move(*this).rare_set(&Rare::geometry_key, key); }
  [[nodiscard]] View animate(ImplicitAnim a) && { return std::move(*this).rare_set(&Rare::animate, a); }
  // Never negative: a negative or NaN radius is stored as 0.
  [[nodiscard]] View backdrop_blur(float r) && { return std::move(*this).rare_set(&Rare::backdrop_blur, r > 0.0f ? r : 0.0f); }
  [[nodiscard]] View sticky(Sticky s) && { return std::move(*this).rare_set(&Rare::sticky, s); }
  [[nodiscard]] View size_anim(SizeAnimSpec s) && { return std::move(*this).rare_set(&Rare::size_anim, s); }
  [[nodiscard]] View hero(HeroSpec h) && { return std::move(*this).rare_set(&Rare::hero, h); }
  [[nodiscard]] View ripple(RippleSpec r) && { return std::move(*this).rare_set(&Rare::ripple, r); }
  [[nodiscard]] View intrinsic_size(float w, float h) && {
    return std::move(*this).rare_set(&Rare::intrinsic_size, IntrinsicSize { w, h });
  }
  [[nodiscard]] View drop_hover_fill(vector::Color c) && { return std::move(*this).rare_set(&Rare::drop_hover_fill, c); }
  [[nodiscard]] View clip_inset(Insets i) && { return std::move(*this).rare_set(&Rare::clip_inset, i); }
  [[nodiscard]] View clip_ellipse(ClipEllipse e) && { return std::move(*this).rare_set(&Rare::clip_ellipse, e); }
  [[nodiscard]] View clip_box(Insets i) && { return std::move(*this).rare_set(&Rare::clip_box, i); }
  [[nodiscard]] View mask_placement(MaskPlacement p) && { return std::move(*this).rare_set(&Rare::mask_placement, std::move(p)); }
  [[nodiscard]] View blend(BlendSpec b) && { return std::move(*this).rare_set(&Rare::blend, b); }
  [[nodiscard]] View double_tap_exclusive() && { return std::move(*this).rare_set(&Rare::double_tap_exclusive, true); }
  [[nodiscard]] View image_fit(ImageFit f) && { return std::move(*this).rare_set(&Rare::image_fit, f); }
  [[nodiscard]] View cursor(CursorKind k) && { return std::move(*this).rare_set(&Rare::cursor, k); }

 private:
  struct Shallow {};
  // Copies every property of `o` but its children.
  View(const View& o, Shallow)
      : style_(o.style_),
        on_click_(o.on_click_),
        text_(o.text_),
        paint_with_(o.paint_with_),
        semantics_(o.semantics_),
        rare_(o.rare_),
        alpha_(o.alpha_),
        radius_(o.radius_),
        background_(o.background_),
        hover_background_(o.hover_background_),
        over_(o.over_),
        clip_(o.clip_) {}

  // Copies the descendants of `from` under this view, which has none yet, in pre-order: each
  // copy is made in its parent's list, which was given room for all its children first, so
  // the copies on the walk's path stay where they are.
  void copy_descendants(const View& from) {
    walk::PathStack<View*> copies;
    walk::depth_first(
        from,
        [&](const View& v) {
          View* copy = this;
          if (!copies.empty()) copy = &copies.top()->children_.emplace_back(View(v, Shallow {}));
          copy->children_.reserve(v.children_.size());
          copies.push(copy);
          return walk::Next::Children;
        },
        [&](const View&) { copies.pop(); });
  }

  // Drops the subtree bottom-up, each view's children once theirs are gone, so that no drop
  // finds anything below it to drop; children that are leaves already cost nothing here.
  void drop_descendants() noexcept {
    const bool deep = std::any_of(children_.begin(), children_.end(), [](const View& c) { return !c.children_.empty(); });
    if (!deep) return;
    walk::depth_first(
        *this, [](View&) { return walk::Next::Children; }, [](View& v) { v.children_.clear(); });
  }

  template <class Edit>
  View edit_text(Edit&& edit) && {
    if (text_) edit(*text_);
    return std::move(*this);
  }
  template <class Field, class V>
  View set(Field& field, V&& value) && {
    field = std::forward<V>(value);
    return std::move(*this);
  }
  // `Owner` is the rare record or its message-free base.
  template <class Owner, class Field, class V>
  View rare_set(Field Owner::*field, V&& value) && {
    raro().*field = std::forward<V>(value);
    return std::move(*this);
  }
  template <class Shared, class F>
  static Shared share_as(F&& f) {
    using Fn = typename Shared::element_type;
    return std::make_shared<Fn>(std::forward<F>(f));
  }
  template <class Owner, class Field, class F>
  View rare_handler(Field Owner::*field, F&& f) && {
    return std::move(*this).rare_set(field, share_as<Field>(std::forward<F>(f)));
  }
  SemanticsSpec& semantics_or_new() {
    if (!semantics_) semantics_.emplace();
    return *semantics_;
  }
  template <class Field, class V>
  View set_semantic(Field SemanticsSpec::*field, V&& value) && {
    semantics_or_new().*field = std::forward<V>(value);
    return std::move(*this);
  }
  View set_text(SharedText SemanticsSpec::*field, std::string s) && {
    return std::move(*this).set_semantic(field, std::make_shared<const std::string>(std::move(s)));
  }

  // Fields that own memory, in drop order; plain values follow. A field added here is copied
  // by the `Shallow` constructor too.
  LayoutStyle style_ {};
  std::optional<Msg> on_click_ {};
  std::vector<View> children_ {};
  std::optional<TextSpec> text_ {};
  Painter paint_with_ {};
  std::optional<SemanticsSpec> semantics_ {};
  detail::Box<Rare> rare_ {};
  std::optional<float> alpha_ {};
  double radius_ { 0 };
  std::optional<vector::Color> background_ {};
  std::optional<vector::Color> hover_background_ {};
  bool over_ { false };
  bool clip_ { false };
};

// Counts the views of a tree into `counts.first` and those with a rare record into
// `counts.second`, in pre-order.
template <Message Msg>
void censo_rec(const View<Msg>& view, std::pair<std::uint64_t, std::uint64_t>& counts) {
  walk::pre_order(view, [&counts](const View<Msg>& v) {
    ++counts.first;
    if (v.rare() != nullptr) ++counts.second;
    return walk::Next::Children;
  });
}

}  // namespace quorvel_compositor
