/*
 * Tests the view node of the compositor: its builders, the values they store, and how a tree of
 * nodes is copied, moved and dropped. A builder is called on an rvalue and returns the node, so
 * the tests chain calls or write std::move(v).builder(...); the same name without arguments
 * usually reads the value back. Properties live either in the node itself or in a separate rare
 * record that is null until something needs it. The helper set_fields turns a node into a set of
 * property names, and the table tests compare that set exactly. Tests about copying rely on the
 * static counter Counted::copies, which has to be reset before the step being measured.
 */
#include "quorvel_compositor/view.hpp"

#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
using test_msg::Counted;
using test_msg::Msg;
using test_msg::Named;
using test_msg::Tap;
using View = qc::View<Msg>;
using Rare = qc::ViewRare<Msg>;

namespace {

// One colour serves where a case needs just some colour. A test that used it for two properties
// could not tell them apart, so BuildersStoreTheirArguments gives hover_background green while
// background stays red.
constexpr vector::Color RED { 1, 0, 0, 1 };

// The names of the properties of `v` that differ from their defaults; rare ones as "rare.x",
// plus "rare" when the rare record exists at all.
std::set<std::string> set_fields(const View& v) {
  // A property that is missing from this function is invisible to the table tests: its builder
  // would report an empty set, and an unwanted change to it would go unnoticed. A new property
  // therefore needs a line here as well as a row in the table.
  std::set<std::string> out;
  // The name goes into the set only when the condition holds, so an unset property leaves no trace
  // and a default node gives an empty set.
  auto mark = [&out](bool set, const char* name) {
    if (set) out.insert(name);
  };
  // The style is compared as a whole with a default one. A builder that writes a default value
  // back, as row() does after column(), therefore counts as having set nothing.
  mark(!(v.style() == qc::LayoutStyle {}), "style");
  mark(v.on_click().has_value(), "on_click");
  mark(!v.children().empty(), "children");
  mark(v.text().has_value(), "text");
  mark(v.paint_with() != nullptr, "paint_with");
  mark(v.semantics().has_value(), "semantics");
  mark(v.alpha().has_value(), "alpha");
  // The radius is a plain number with no unset state, so radius(0) looks the same as no radius.
  // Alpha above is an optional and counts as set whatever number it holds.
  mark(v.radius() != 0.0, "radius");
  mark(v.background().has_value(), "background");
  mark(v.hover_background().has_value(), "hover_background");
  mark(v.over(), "over");
  mark(v.clip(), "clip");
  const Rare* r = v.rare();
  // Without a record there is nothing further to read. The separate name "rare" below lets a case
  // tell a node with no record from one whose record exists but is empty.
  if (r == nullptr) return out;
  out.insert("rare");
// The macro makes the reported name from the field's own spelling, for example "rare.mask" from
// mask. The condition is passed separately because the fields have different kinds: optionals are
// asked for a value, handlers and shared objects are compared with null, lists are asked whether
// they are empty, and flags are read directly.
#define RARE(field, set) mark(set, "rare." #field)
  RARE(gradient, r->gradient.has_value());
  RARE(image, r->image.has_value());
  RARE(mask, r->mask.has_value());
  RARE(masks, !r->masks.empty());
  RARE(gpu_painter, r->gpu_painter != nullptr);
  RARE(paint_over, r->paint_over != nullptr);
  RARE(on_click_at, r->on_click_at != nullptr);
  RARE(on_click_screen, r->on_click_screen != nullptr);
  RARE(on_right_click, r->on_right_click.has_value());
  RARE(on_right_click_at, r->on_right_click_at != nullptr);
  RARE(on_right_click_screen, r->on_right_click_screen != nullptr);
  RARE(on_middle_click, r->on_middle_click.has_value());
  RARE(draggable, r->draggable != nullptr);
  RARE(draggable_at, r->draggable_at != nullptr);
  RARE(draggable_screen, r->draggable_screen != nullptr);
  RARE(drag_contents, r->drag_contents != nullptr);
  RARE(on_drop, r->on_drop != nullptr);
  RARE(on_drop_hover, r->on_drop_hover.has_value());
  RARE(clip_polygon, r->clip_polygon.has_value());
  RARE(clip_path, r->clip_path.has_value());
  RARE(on_pointer_enter, r->on_pointer_enter.has_value());
  RARE(on_pointer_leave, r->on_pointer_leave.has_value());
  RARE(on_pointer_move, r->on_pointer_move != nullptr);
  RARE(on_scroll, r->on_scroll != nullptr);
  RARE(on_scroll_with_rest, r->on_scroll_with_rest != nullptr);
  RARE(on_scale, r->on_scale != nullptr);
  RARE(on_rotate, r->on_rotate != nullptr);
  RARE(on_double_tap, r->on_double_tap.has_value());
  RARE(on_double_tap_at, r->on_double_tap_at != nullptr);
  RARE(on_long_press, r->on_long_press.has_value());
  RARE(on_long_press_at, r->on_long_press_at != nullptr);
  RARE(alt_text, r->alt_text.has_value());
  RARE(geometry_key, r->geometry_key.has_value());
  RARE(layout_builder, r->layout_builder != nullptr);
  RARE(filters, !r->filters.empty());
  RARE(memo, r->memo.has_value());
  RARE(accessible_tree, r->accessible_tree != nullptr);
  RARE(on_accessible_action, r->on_accessible_action != nullptr);
  RARE(radius_corners, r->radius_corners.has_value());
  RARE(shadow, r->shadow.has_value());
  RARE(border, r->border.has_value());
  RARE(drag_payload, r->drag_payload.has_value());
  RARE(focus, r->focus.has_value());
  RARE(selectable, r->selectable.has_value());
  RARE(transform, r->transform.has_value());
  RARE(translate_fraction, r->translate_fraction.has_value());
  RARE(transform_origin, r->transform_origin.has_value());
  RARE(repaint_boundary, r->repaint_boundary.has_value());
  RARE(animate, r->animate.has_value());
  RARE(backdrop_blur, r->backdrop_blur.has_value());
  RARE(sticky, r->sticky.has_value());
  RARE(size_anim, r->size_anim.has_value());
  RARE(hero, r->hero.has_value());
  RARE(ripple, r->ripple.has_value());
  RARE(intrinsic_size, r->intrinsic_size.has_value());
  RARE(drop_hover_fill, r->drop_hover_fill.has_value());
  RARE(clip_inset, r->clip_inset.has_value());
  RARE(clip_ellipse, r->clip_ellipse.has_value());
  RARE(clip_box, r->clip_box.has_value());
  RARE(mask_placement, r->mask_placement.has_value());
  RARE(blend, r->blend.has_value());
  RARE(gradient_in_surface, r->gradient_in_surface);
  RARE(double_tap_exclusive, r->double_tap_exclusive);
  RARE(image_fit, r->image_fit.has_value());
  RARE(cursor, r->cursor.has_value());
#undef RARE
  return out;
}

// Fits the handlers that take four floats and may return a message. It is enough where a test only
// asks whether a handler is present, since those tests don't call it.
std::optional<Msg> none4(float, float, float, float) { return std::nullopt; }

// Both stops have the same colour because the tests using this only look at whether a gradient is
// stored, not at what it would paint.
vector::Gradient some_gradient() {
  return vector::Gradient::linear({ 0, 0 }, { 1, 1 }, { { 0, RED }, { 1, RED } });
}

// One row of the builder table. The function takes a node by value and returns the changed one, so
// a row can be built as often as needed, each time from a fresh node. The set must name everything
// that set_fields reports, including "rare" for a builder that creates the record.
struct BuilderCase {
  const char* name;
  std::function<View(View)> build;
  std::set<std::string> fields;
};

}  // namespace

// This is the baseline for the table tests. They start from a fresh node, so any property set by
// default would show up as an extra name in all of their rows.
TEST(View, DefaultNodeHasNothingSet) {
  const View v;
  EXPECT_TRUE(set_fields(v).empty());
  EXPECT_EQ(v.rare(), nullptr);
  EXPECT_FALSE(v.alpha().has_value());
  EXPECT_EQ(v.radius(), 0.0);
}

// raro() creates the record on first use and returns the existing one afterwards. If a later call
// made a new record, each rare builder in a chain would wipe out what the earlier ones had stored.
TEST(View, RaroCreatesOneRecordWithEveryFieldUnset) {
  View v;
  Rare& first = v.raro();
  EXPECT_EQ(set_fields(v), std::set<std::string> { "rare" });
  // These optionals are tested for presence, not for their value, so a record that started with a
  // stored enumerator numbered 0 would fail here too.
  EXPECT_FALSE(first.cursor || first.image_fit || first.blend || first.mask_placement);
  // The value is written through the first reference and read through the second. Together with
  // the equal addresses, this shows that the second call neither replaced nor reset the record.
  first.focus = 7;
  Rare& second = v.raro();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.focus, 7u);
}

// Sets are compared for equality, so a builder fails both when its own property is missing and
// when it touches another one. Only presence is checked here; the stored values are the subject of
// the tests further down.
TEST(View, EachBuilderSetsExactlyItsField) {
  // Some rows fix edge cases. aria_pressed(false) creates semantics, because false is a real
  // state, while aria_focused(false) on a bare node creates none. ellipsis(3) without a text does
  // nothing. fill_gradient(std::nullopt) stores no gradient yet still creates the record, so its
  // set is just "rare". clip_polygon({}) counts as set although the list it receives is empty,
  // because the property is an optional.
  const std::vector<BuilderCase> cases = {
    // Inline properties: no rare record.
    { "style", [](View v) { qc::LayoutStyle s; s.flex_grow = 2; return std::move(v).style(s); }, { "style" } },
    { "on_click", [](View v) { return std::move(v).on_click(Tap { 1 }); }, { "on_click" } },
    { "children", [](View v) { return std::move(v).children({ View {} }); }, { "children" } },
    { "text", [](View v) { return std::move(v).text("a", 12, RED); }, { "text" } },
    { "text_aligned", [](View v) { return std::move(v).text_aligned("a", 12, RED, 2); }, { "text" } },
    { "paint_with", [](View v) { return std::move(v).paint_with([](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect) {}); }, { "paint_with" } },
    { "alpha", [](View v) { return std::move(v).alpha(0.5f); }, { "alpha" } },
    { "radius", [](View v) { return std::move(v).radius(4); }, { "radius" } },
    { "background", [](View v) { return std::move(v).background(RED); }, { "background" } },
    { "hover_background", [](View v) { return std::move(v).hover_background(RED); }, { "hover_background" } },
    { "over", [](View v) { return std::move(v).over(true); }, { "over" } },
    { "clip", [](View v) { return std::move(v).clip(true); }, { "clip" } },
    { "aria_label", [](View v) { return std::move(v).aria_label("x"); }, { "semantics" } },
    { "aria_value", [](View v) { return std::move(v).aria_value(std::string("x")); }, { "semantics" } },
    { "aria_description", [](View v) { return std::move(v).aria_description(std::string_view("x")); }, { "semantics" } },
    { "aria_pressed", [](View v) { return std::move(v).aria_pressed(false); }, { "semantics" } },
    { "aria_disabled", [](View v) { return std::move(v).aria_disabled(true); }, { "semantics" } },
    { "aria_focused(true)", [](View v) { return std::move(v).aria_focused(true); }, { "semantics" } },
    { "aria_focused(false)", [](View v) { return std::move(v).aria_focused(false); }, {} },
    { "role", [](View v) { return std::move(v).role(qc::Role::Button); }, { "semantics" } },
    { "ellipsis without text", [](View v) { return std::move(v).ellipsis(3); }, {} },
    // Rare properties.
    { "fill_gradient", [](View v) { return std::move(v).fill_gradient(some_gradient()); }, { "rare", "rare.gradient" } },
    { "fill_gradient(none)", [](View v) { return std::move(v).fill_gradient(std::nullopt); }, { "rare" } },
    { "fill_gradient_superficie", [](View v) { return std::move(v).fill_gradient_superficie(some_gradient()); },
      { "rare", "rare.gradient", "rare.gradient_in_surface" } },
    { "image", [](View v) { return std::move(v).image({}); }, { "rare", "rare.image" } },
    { "mask", [](View v) { return std::move(v).mask({}); }, { "rare", "rare.mask" } },
    { "masks", [](View v) { return std::move(v).masks({ qc::MaskLayer {} }); }, { "rare", "rare.masks" } },
    { "gpu_painter", [](View v) {
        // The parameter list must match the painter's signature for the lambda to convert to the
        // stored callable. The body is empty because only the presence of the painter is checked.
        return std::move(v).gpu_painter([](const gpu::Device&, const gpu::Queue&, gpu::CommandEncoder&,
                                           const gpu::TextureView&, qc::PaintRect, std::uint32_t, std::uint32_t) {});
      }, { "rare", "rare.gpu_painter" } },
    { "paint_over", [](View v) { return std::move(v).paint_over([](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect) {}); },
      { "rare", "rare.paint_over" } },
    { "on_click_at", [](View v) { return std::move(v).on_click_at(none4); }, { "rare", "rare.on_click_at" } },
    { "on_click_screen", [](View v) { return std::move(v).on_click_screen(none4); }, { "rare", "rare.on_click_screen" } },
    { "on_right_click", [](View v) { return std::move(v).on_right_click(Tap {}); }, { "rare", "rare.on_right_click" } },
    { "on_right_click_at", [](View v) { return std::move(v).on_right_click_at(none4); }, { "rare", "rare.on_right_click_at" } },
    { "on_right_click_screen", [](View v) { return std::move(v).on_right_click_screen(none4); },
      { "rare", "rare.on_right_click_screen" } },
    { "on_middle_click", [](View v) { return std::move(v).on_middle_click(Tap {}); }, { "rare", "rare.on_middle_click" } },
    { "draggable", [](View v) { return std::move(v).draggable([](qc::DragPhase, float, float) { return std::optional<Msg> {}; }); },
      { "rare", "rare.draggable" } },
    { "draggable_at", [](View v) {
        return std::move(v).draggable_at([](qc::DragPhase, float, float, float, float) { return std::optional<Msg> {}; });
      }, { "rare", "rare.draggable_at" } },
    { "draggable_screen", [](View v) {
        return std::move(v).draggable_screen([](qc::DragPhase, float, float, float, float) { return std::optional<Msg> {}; });
      }, { "rare", "rare.draggable_screen" } },
    { "drag_contents", [](View v) { return std::move(v).drag_contents(std::make_shared<const qc::CargaArrastre>()); },
      { "rare", "rare.drag_contents" } },
    { "on_drop", [](View v) { return std::move(v).on_drop([](std::uint64_t) { return std::optional<Msg> {}; }); },
      { "rare", "rare.on_drop" } },
    { "on_drop_hover", [](View v) { return std::move(v).on_drop_hover(Tap {}); }, { "rare", "rare.on_drop_hover" } },
    { "clip_polygon", [](View v) { return std::move(v).clip_polygon({}); }, { "rare", "rare.clip_polygon" } },
    { "clip_path", [](View v) { return std::move(v).clip_path({ "M0 0", vector::FillRule::EvenOdd }); }, { "rare", "rare.clip_path" } },
    { "on_pointer_enter", [](View v) { return std::move(v).on_pointer_enter(Tap {}); }, { "rare", "rare.on_pointer_enter" } },
    { "on_pointer_leave", [](View v) { return std::move(v).on_pointer_leave(Tap {}); }, { "rare", "rare.on_pointer_leave" } },
    { "on_pointer_move", [](View v) { return std::move(v).on_pointer_move(none4); }, { "rare", "rare.on_pointer_move" } },
    { "on_scroll", [](View v) { return std::move(v).on_scroll([](float, float) { return std::optional<Msg> {}; }); },
      { "rare", "rare.on_scroll" } },
    { "on_scroll_with_rest", [](View v) {
        // This handler reports no message and hands back the whole scroll distance as the rest.
        // HandlersReturnTheirMessages calls one that uses up part of it.
        return std::move(v).on_scroll_with_rest([](float dx, float dy) { return qc::ScrollRest<Msg> { std::nullopt, dx, dy }; });
      }, { "rare", "rare.on_scroll_with_rest" } },
    { "on_scale", [](View v) {
        return std::move(v).on_scale([](qc::GesturePhase, float, float, float) { return std::optional<Msg> {}; });
      }, { "rare", "rare.on_scale" } },
    { "on_rotate", [](View v) {
        return std::move(v).on_rotate([](qc::GesturePhase, float, float, float) { return std::optional<Msg> {}; });
      }, { "rare", "rare.on_rotate" } },
    { "on_double_tap", [](View v) { return std::move(v).on_double_tap(Tap {}); }, { "rare", "rare.on_double_tap" } },
    { "on_double_tap_at", [](View v) { return std::move(v).on_double_tap_at(none4); }, { "rare", "rare.on_double_tap_at" } },
    { "on_long_press", [](View v) { return std::move(v).on_long_press(Tap {}); }, { "rare", "rare.on_long_press" } },
    { "on_long_press_at", [](View v) { return std::move(v).on_long_press_at(none4); }, { "rare", "rare.on_long_press_at" } },
    { "alt_text", [](View v) { return std::move(v).alt_text("a"); }, { "rare", "rare.alt_text" } },
    { "layout_builder", [](View v) { return std::move(v).layout_builder([](qc::Constraints) { return View {}; }); },
      { "rare", "rare.layout_builder" } },
    { "filters", [](View v) { return std::move(v).filters({ qc::Blur { 1 } }); }, { "rare", "rare.filters" } },
    { "memo", [](View v) { return std::move(v).memo({ nullptr, 1, 2 }); }, { "rare", "rare.memo" } },
    { "accessible_tree", [](View v) {
        // The tree is empty but the pointer is not null, and set_fields tests only the pointer, so
        // the property counts as set.
        return std::move(v).accessible_tree(std::make_shared<const quorvel_wire_escena::accesible::ArbolAccesible>());
      }, { "rare", "rare.accessible_tree" } },
    { "on_accessible_action", [](View v) {
        return std::move(v).on_accessible_action([](std::uint32_t) { return std::optional<Msg> {}; });
      }, { "rare", "rare.on_accessible_action" } },
    { "radius_corners", [](View v) { return std::move(v).radius_corners(1, 2, 3, 4); }, { "rare", "rare.radius_corners" } },
    { "shadow", [](View v) { return std::move(v).shadow({}); }, { "rare", "rare.shadow" } },
    { "border", [](View v) { return std::move(v).border(1, RED); }, { "rare", "rare.border" } },
    { "drag_payload", [](View v) { return std::move(v).drag_payload(9); }, { "rare", "rare.drag_payload" } },
    { "focus", [](View v) { return std::move(v).focus(9); }, { "rare", "rare.focus" } },
    { "selectable", [](View v) { return std::move(v).selectable(9); }, { "rare", "rare.selectable" } },
    { "transform", [](View v) { return std::move(v).transform(vector::Affine::scale(2)); }, { "rare", "rare.transform" } },
    { "translate_fraction", [](View v) { return std::move(v).translate_fraction(0.5, 0); }, { "rare", "rare.translate_fraction" } },
    { "transform_origin", [](View v) { return std::move(v).transform_origin({}); }, { "rare", "rare.transform_origin" } },
    { "repaint_boundary", [](View v) { return std::move(v).repaint_boundary(3); }, { "rare", "rare.repaint_boundary" } },
    { "geometry_key", [](View v) { return std::move(v).geometry_key(3); }, { "rare", "rare.geometry_key" } },
    { "animate", [](View v) { return std::move(v).animate({}); }, { "rare", "rare.animate" } },
    { "backdrop_blur", [](View v) { return std::move(v).backdrop_blur(4); }, { "rare", "rare.backdrop_blur" } },
    { "sticky", [](View v) { return std::move(v).sticky({ .top = 0 }); }, { "rare", "rare.sticky" } },
    { "size_anim", [](View v) { return std::move(v).size_anim({}); }, { "rare", "rare.size_anim" } },
    { "hero", [](View v) { return std::move(v).hero({}); }, { "rare", "rare.hero" } },
    { "ripple", [](View v) { return std::move(v).ripple({}); }, { "rare", "rare.ripple" } },
    { "intrinsic_size", [](View v) { return std::move(v).intrinsic_size(10, 20); }, { "rare", "rare.intrinsic_size" } },
    { "drop_hover_fill", [](View v) { return std::move(v).drop_hover_fill(RED); }, { "rare", "rare.drop_hover_fill" } },
    { "clip_inset", [](View v) { return std::move(v).clip_inset({ 1, 2, 3, 4 }); }, { "rare", "rare.clip_inset" } },
    { "clip_ellipse", [](View v) { return std::move(v).clip_ellipse({}); }, { "rare", "rare.clip_ellipse" } },
    { "clip_box", [](View v) { return std::move(v).clip_box({}); }, { "rare", "rare.clip_box" } },
    { "mask_placement", [](View v) { return std::move(v).mask_placement({}); }, { "rare", "rare.mask_placement" } },
    { "blend", [](View v) { return std::move(v).blend({ 3, 1 }); }, { "rare", "rare.blend" } },
    { "double_tap_exclusive", [](View v) { return std::move(v).double_tap_exclusive(); }, { "rare", "rare.double_tap_exclusive" } },
    { "image_fit", [](View v) { return std::move(v).image_fit(qc::ImageFit::Cover); }, { "rare", "rare.image_fit" } },
    { "cursor", [](View v) { return std::move(v).cursor(qc::CursorKind::Pointer); }, { "rare", "rare.cursor" } },
  };
  // Each row builds its node twice: once to check it and its direct copy, and once to check it as
  // a child inside a copied parent. The row's name is added to the failure text, since the line
  // number is the same for all rows.
  for (const BuilderCase& c : cases) {
    const View built = c.build(View {});
    EXPECT_EQ(set_fields(built), c.fields) << c.name;
    // A copy has every property the original has, at the top of the copy and below it.
    const View copy = built;
    EXPECT_EQ(set_fields(copy), c.fields) << c.name << " copied";
    // The child goes in through a vector, which is the other way to give children besides the
    // braced list used in the "children" row. A temporary pushed into it is moved, so the only
    // copy made here is the one of the parent.
    std::vector<View> one;
    one.push_back(c.build(View {}));
    const View parent = View {}.children(std::move(one));
    const View parent_copy = parent;
    // ASSERT rather than EXPECT, because the next line reads element 0. A failure ends the whole
    // test, so the rows after it are not run.
    ASSERT_EQ(parent_copy.children().size(), 1u) << c.name;
    EXPECT_EQ(set_fields(parent_copy.children()[0]), c.fields) << c.name << " copied as a child";
  }
}

// The numbers within a call are mostly different from each other, so two swapped arguments would
// be noticed: intrinsic_size(64, 32) must not come back as 32 by 64. Chaining the builders also
// shows that later ones leave the values of earlier ones alone.
TEST(View, BuildersStoreTheirArguments) {
  qc::LayoutStyle style;
  style.flex_grow = 3;
  const View v = View {}
                     .style(style)
                     .radius(6)
                     .background(RED)
                     .hover_background({ 0, 1, 0, 1 })
                     .over(true)
                     .clip(true)
                     .radius_corners(1, 2, 3, 4)
                     .border(2.5, RED)
                     .shadow({ RED, 3, 1, 2, 4 })
                     .transform(vector::Affine::translate(5, 6))
                     .translate_fraction(0.25, -0.5)
                     .intrinsic_size(64, 32)
                     .drag_payload(77)
                     .focus(5)
                     .selectable(6)
                     .repaint_boundary(8)
                     .blend({ 3, 1 })
                     .image_fit(qc::ImageFit::None)
                     .cursor(qc::CursorKind::ZoomOut)
                     .clip_inset({ 1, 2, 3, 4 })
                     .alt_text("picture")
                     .filters({ qc::DropShadow { RED, 2, 1, 1, 0 }, qc::Blur { 4 } });
  // Most of these properties are optionals compared directly with a plain value. An empty optional
  // is unequal to any value, so one line checks both that the property is set and what it holds.
  EXPECT_EQ(v.style(), style);
  EXPECT_EQ(v.radius(), 6.0);
  EXPECT_EQ(v.background(), RED);
  EXPECT_EQ(v.hover_background(), (vector::Color { 0, 1, 0, 1 }));
  EXPECT_TRUE(v.over());
  EXPECT_TRUE(v.clip());
  // The pointer is followed without a check: radius_corners and the other rare builders in the
  // chain must have created the record. The reference is valid as long as v keeps that record.
  const Rare& r = *v.rare();
  EXPECT_EQ(r.radius_corners, (qc::CornerRadii { 1, 2, 3, 4 }));
  // The order differs between the two: the builder takes the width first and the colour second,
  // while the struct holds the colour first. border(2.5, RED) must therefore equal Border { RED,
  // 2.5 }.
  EXPECT_EQ(r.border, (qc::Border { RED, 2.5 }));
  EXPECT_EQ(r.shadow, (qc::Shadow { RED, 3, 1, 2, 4 }));
  EXPECT_EQ(r.transform, vector::Affine::translate(5, 6));
  EXPECT_EQ(r.translate_fraction, (qc::TranslateFraction { 0.25, -0.5 }));
  EXPECT_EQ(r.intrinsic_size, (qc::IntrinsicSize { 64, 32 }));
  EXPECT_EQ(r.drag_payload, 77u);
  EXPECT_EQ(r.focus, 5u);
  EXPECT_EQ(r.selectable, 6u);
  EXPECT_EQ(r.repaint_boundary, 8u);
  EXPECT_EQ(r.blend, (qc::BlendSpec { 3, 1 }));
  EXPECT_EQ(r.image_fit, qc::ImageFit::None);
  EXPECT_EQ(r.cursor, qc::CursorKind::ZoomOut);
  EXPECT_EQ(r.clip_inset, (qc::Insets { 1, 2, 3, 4 }));
  EXPECT_EQ(r.alt_text, "picture");
  ASSERT_EQ(r.filters.size(), 2u);
  // index() gives the position of the held alternative in the filter variant, so this fixes
  // DropShadow at position 2. Inserting an alternative before it would fail here. The size check
  // above guards the access to both elements.
  EXPECT_EQ(r.filters[0].index(), 2u);
  EXPECT_EQ(r.filters[1], qc::FilterOp(qc::Blur { 4 }));
}

// Pins the numeric values of enumerators spread over each enumeration. Adding or moving one
// without an explicit number shifts those after it: a new role placed between Button and Image
// would turn Image from 8 into 9. New enumerators belong after the existing ones.
TEST(View, EnumerationsKeepTheirNumbers) {
  EXPECT_EQ(static_cast<int>(qc::Role::Button), 0);
  EXPECT_EQ(static_cast<int>(qc::Role::Image), 8);
  EXPECT_EQ(static_cast<int>(qc::Role::ListItem), 16);
  EXPECT_EQ(static_cast<int>(qc::Role::Alert), 24);
  EXPECT_EQ(static_cast<int>(qc::Role::Splitter), 31);
  EXPECT_EQ(static_cast<int>(qc::CursorKind::Default), 0);
  EXPECT_EQ(static_cast<int>(qc::CursorKind::ColResize), 13);
  EXPECT_EQ(static_cast<int>(qc::CursorKind::ZoomOut), 20);
  EXPECT_EQ(static_cast<int>(qc::DragPhase::Move), 0);
  EXPECT_EQ(static_cast<int>(qc::DragPhase::End), 1);
  EXPECT_EQ(static_cast<int>(qc::ImageFit::Contain), 0);
  EXPECT_EQ(static_cast<int>(qc::ImageFit::None), 3);
}

// The first part fixes what text() fills in beyond the string, size and colour it is given, so a
// change to a default of the text record shows up here rather than as a different look.
TEST(View, TextBuildersAndEllipsis) {
  const View plain = View {}.text("hola", 13, RED);
  ASSERT_TRUE(plain.text());
  // This reference points into the node's own text, so plain has to be a named variable that
  // outlives it.
  const qc::TextSpec& t = *plain.text();
  EXPECT_EQ(t.text, "hola");
  EXPECT_EQ(t.size, 13.0f);
  EXPECT_EQ(t.color, RED);
  // text() leaves the alignment at 1; text_aligned takes it as its last argument, which the check
  // with 3 below confirms.
  EXPECT_EQ(t.align, 1);
  EXPECT_EQ(t.weight, 400.0f);
  // The value 1.2 has no exact float form, so this comparison allows a tiny rounding difference.
  // The other numbers here are exact in a float and are compared exactly.
  EXPECT_FLOAT_EQ(t.line_height, 1.2f);
  EXPECT_EQ(t.width, 100.0f);
  EXPECT_EQ(t.letter_spacing, 0.0f);
  EXPECT_EQ(t.word_spacing, 0.0f);
  // These are optionals, so the line demands that they are absent, not merely empty. The
  // difference matters for spans: text_spans({}) stores a list that is present but has no
  // elements.
  EXPECT_FALSE(t.max_lines || t.family || t.runs || t.spans);
  EXPECT_TRUE(t.font_features.empty() && t.font_variations.empty());
  EXPECT_FALSE(t.italic || t.ellipsis || t.underline || t.strikethrough || t.no_wrap || t.break_anywhere);

  EXPECT_EQ(View {}.text_aligned("a", 10, RED, 3).text()->align, 3);

  struct Case {
    std::size_t n;
    std::size_t want;
  };
  // A line limit of 0 is raised to 1, while 1 and 4 are kept as given. The ellipsis flag is turned
  // on in each case, including the raised one.
  for (const Case c : { Case { 0, 1 }, Case { 1, 1 }, Case { 4, 4 } }) {
    const View v = View {}.text("x", 10, RED).ellipsis(c.n);
    EXPECT_EQ(v.text()->max_lines, c.want) << c.n;
    EXPECT_TRUE(v.text()->ellipsis) << c.n;
  }

  // A new text discards the line limit and ellipsis of the one before.
  const View again = View {}.text("x", 10, RED).ellipsis(2).text("y", 11, RED);
  EXPECT_EQ(again.text()->text, "y");
  EXPECT_FALSE(again.text()->max_lines.has_value());
  EXPECT_FALSE(again.text()->ellipsis);
}

// Each row is checked three ways: the setting holds after the edit, it does not hold on a fresh
// text, and the edit does nothing to a node without a text. Callers must therefore call text()
// before the style builders, and a second text() afterwards would discard their settings.
TEST(View, TextStyleBuildersChangeOneSettingAndNeedAText) {
  using Edit = std::function<View(View)>;
  struct Case {
    const char* name;
    Edit edit;
    // Tells whether the edit has taken effect. It must be false for a text with default settings,
    // so a row has to use a value that differs from the default; font_weight(400) would not do,
    // because 400 is already the default.
    std::function<bool(const qc::TextSpec&)> holds;
  };
  // max_lines(0) is raised to 1 just like ellipsis(0), but it must leave the ellipsis flag off,
  // which is why its condition tests both. For text_spans({}) the condition asks for a list that
  // is present and empty.
  const std::vector<Case> cases = {
    { "font_weight", [](View v) { return std::move(v).font_weight(700); }, [](const qc::TextSpec& t) { return t.weight == 700; } },
    { "line_height", [](View v) { return std::move(v).line_height(1.5f); }, [](const qc::TextSpec& t) { return t.line_height == 1.5f; } },
    { "no_wrap", [](View v) { return std::move(v).no_wrap(); }, [](const qc::TextSpec& t) { return t.no_wrap; } },
    { "break_anywhere", [](View v) { return std::move(v).break_anywhere(); }, [](const qc::TextSpec& t) { return t.break_anywhere; } },
    { "italic", [](View v) { return std::move(v).italic(); }, [](const qc::TextSpec& t) { return t.italic; } },
    { "underline", [](View v) { return std::move(v).underline(); }, [](const qc::TextSpec& t) { return t.underline; } },
    { "strikethrough", [](View v) { return std::move(v).strikethrough(); }, [](const qc::TextSpec& t) { return t.strikethrough; } },
    { "font_family", [](View v) { return std::move(v).font_family("monospace"); },
      [](const qc::TextSpec& t) { return t.family == std::optional<std::string>("monospace"); } },
    { "letter_spacing", [](View v) { return std::move(v).letter_spacing(2); }, [](const qc::TextSpec& t) { return t.letter_spacing == 2; } },
    { "word_spacing", [](View v) { return std::move(v).word_spacing(3); }, [](const qc::TextSpec& t) { return t.word_spacing == 3; } },
    { "font_width", [](View v) { return std::move(v).font_width(75); }, [](const qc::TextSpec& t) { return t.width == 75; } },
    { "font_features", [](View v) { return std::move(v).font_features("liga=0"); },
      [](const qc::TextSpec& t) { return t.font_features == "liga=0"; } },
    { "font_variations", [](View v) { return std::move(v).font_variations("wght=500"); },
      [](const qc::TextSpec& t) { return t.font_variations == "wght=500"; } },
    { "text_runs", [](View v) { return std::move(v).text_runs({ { 0, 1, {} } }); },
      [](const qc::TextSpec& t) { return t.runs && t.runs->size() == 1; } },
    { "text_spans", [](View v) { return std::move(v).text_spans({}); }, [](const qc::TextSpec& t) { return t.spans && t.spans->empty(); } },
    { "max_lines(0)", [](View v) { return std::move(v).max_lines(0); },
      [](const qc::TextSpec& t) { return t.max_lines == std::optional<std::size_t>(1) && !t.ellipsis; } },
  };
  // The text record is copied out of a temporary node, which is gone at the end of this statement.
  // Keeping a pointer or reference instead would leave it dangling for the loop below.
  const qc::TextSpec fresh = *View {}.text("ab", 12, RED).text();
  for (const Case& c : cases) {
    const View with_text = c.edit(View {}.text("ab", 12, RED));
    ASSERT_TRUE(with_text.text()) << c.name;
    EXPECT_TRUE(c.holds(*with_text.text())) << c.name;
    // Without this check, a builder that did nothing could pass whenever its condition already
    // held for the default text.
    EXPECT_FALSE(c.holds(fresh)) << c.name;
    // The text and its size stay; without a text nothing is created.
    EXPECT_EQ(with_text.text()->text, "ab") << c.name;
    EXPECT_EQ(with_text.text()->size, 12.0f) << c.name;
    // The edit runs on a node that has no text. The result must be an empty set, so the builder
    // may not create a text, a rare record or anything else on its own.
    EXPECT_TRUE(set_fields(c.edit(View {})).empty()) << c.name;
  }
  // Flags taking `false` clear again.
  EXPECT_FALSE(View {}.text("a", 10, RED).no_wrap().no_wrap(false).text()->no_wrap);
}

// Each row states the expected change on a default style, and the whole styles are compared. A
// builder that sets the right field but also disturbs a neighbouring one therefore fails.
TEST(View, LayoutBuildersSetTheirStyleField) {
  using layout::Dimension;
  using Edit = std::function<View(View)>;
  struct Case {
    const char* name;
    Edit edit;
    std::function<void(qc::LayoutStyle&)> expect;  // applied to a default style
  };
  // The sides are given to the builders as top, right, bottom, left, but the style stores them as
  // left, right, top, bottom. So padding_sides(1, 2, 3, 4) becomes { 4, 2, 1, 3 }, and
  // margin_sides works the same way. padding_xy(8, 2) puts 8 on the left and right and 2 on the
  // top and bottom. In the "size auto" row, size() must replace the width set before it. "row
  // after column" expects an untouched style, since row is the default direction.
  const std::vector<Case> cases = {
    { "width px", [](View v) { return std::move(v).width(qc::px(120)); }, [](qc::LayoutStyle& s) { s.size.width = Dimension::px(120); } },
    { "height pct", [](View v) { return std::move(v).height(qc::pct(50)); }, [](qc::LayoutStyle& s) { s.size.height = Dimension::percent(50); } },
    { "size auto", [](View v) { return std::move(v).width(qc::px(3)).size(qc::auto_size, qc::px(4)); },
      [](qc::LayoutStyle& s) { s.size = { Dimension::automatic(), Dimension::px(4) }; } },
    { "min_width", [](View v) { return std::move(v).min_width(qc::px(10)); }, [](qc::LayoutStyle& s) { s.min_size.width = Dimension::px(10); } },
    { "min_height", [](View v) { return std::move(v).min_height(qc::pct(5)); }, [](qc::LayoutStyle& s) { s.min_size.height = Dimension::percent(5); } },
    { "max_width", [](View v) { return std::move(v).max_width(qc::px(90)); }, [](qc::LayoutStyle& s) { s.max_size.width = Dimension::px(90); } },
    { "max_height", [](View v) { return std::move(v).max_height(qc::px(80)); }, [](qc::LayoutStyle& s) { s.max_size.height = Dimension::px(80); } },
    { "aspect_ratio", [](View v) { return std::move(v).aspect_ratio(2); }, [](qc::LayoutStyle& s) { s.aspect_ratio = 2.0f; } },
    { "padding", [](View v) { return std::move(v).padding(6); },
      [](qc::LayoutStyle& s) { s.padding = { Dimension::px(6), Dimension::px(6), Dimension::px(6), Dimension::px(6) }; } },
    { "padding_xy", [](View v) { return std::move(v).padding_xy(8, 2); },
      [](qc::LayoutStyle& s) { s.padding = { Dimension::px(8), Dimension::px(8), Dimension::px(2), Dimension::px(2) }; } },
    { "padding_sides", [](View v) { return std::move(v).padding_sides(1, 2, 3, 4); },
      [](qc::LayoutStyle& s) { s.padding = { Dimension::px(4), Dimension::px(2), Dimension::px(1), Dimension::px(3) }; } },
    { "margin_sides", [](View v) { return std::move(v).margin_sides(1, 2, 3, 4); },
      [](qc::LayoutStyle& s) { s.margin = { Dimension::px(4), Dimension::px(2), Dimension::px(1), Dimension::px(3) }; } },
    { "gap", [](View v) { return std::move(v).gap(5); }, [](qc::LayoutStyle& s) { s.gap = { Dimension::px(5), Dimension::px(5) }; } },
    { "gap_xy", [](View v) { return std::move(v).gap_xy(5, 7); }, [](qc::LayoutStyle& s) { s.gap = { Dimension::px(5), Dimension::px(7) }; } },
    { "grow", [](View v) { return std::move(v).grow(1); }, [](qc::LayoutStyle& s) { s.flex_grow = 1; } },
    { "shrink", [](View v) { return std::move(v).shrink(1); }, [](qc::LayoutStyle& s) { s.flex_shrink = 1; } },
    { "basis", [](View v) { return std::move(v).basis(qc::px(30)); }, [](qc::LayoutStyle& s) { s.flex_basis = Dimension::px(30); } },
    { "column", [](View v) { return std::move(v).column(); }, [](qc::LayoutStyle& s) { s.flex_direction = layout::FlexDirection::Column; } },
    { "row after column", [](View v) { return std::move(v).column().row(); }, [](qc::LayoutStyle&) {} },
    { "direction", [](View v) { return std::move(v).direction(qc::Direction::RowReverse); },
      [](qc::LayoutStyle& s) { s.flex_direction = layout::FlexDirection::RowReverse; } },
    { "flex_wrap", [](View v) { return std::move(v).flex_wrap(qc::FlexWrap::Wrap); }, [](qc::LayoutStyle& s) { s.flex_wrap = layout::FlexWrap::Wrap; } },
    { "display", [](View v) { return std::move(v).display(qc::Display::Grid); }, [](qc::LayoutStyle& s) { s.display = layout::Display::Grid; } },
    { "align_items", [](View v) { return std::move(v).align_items(qc::Align::Center); }, [](qc::LayoutStyle& s) { s.align_items = layout::Align::Center; } },
    { "align_self", [](View v) { return std::move(v).align_self(qc::Align::End); }, [](qc::LayoutStyle& s) { s.align_self = layout::Align::End; } },
    { "justify_content", [](View v) { return std::move(v).justify_content(qc::Justify::End); },
      [](qc::LayoutStyle& s) { s.justify_content = layout::AlignContent::End; } },
    { "absolute", [](View v) { return std::move(v).absolute(); }, [](qc::LayoutStyle& s) { s.position = layout::Position::Absolute; } },
    { "absolute at", [](View v) { return std::move(v).absolute(12, 34); },
      [](qc::LayoutStyle& s) {
        // absolute(12, 34) does two things at once: it switches the position mode and sets the
        // left and top insets. The right and bottom insets must keep their defaults, which the
        // comparison of whole styles checks.
        s.position = layout::Position::Absolute;
        s.inset.left = Dimension::px(12);
        s.inset.top = Dimension::px(34);
      } },
    { "insets", [](View v) { return std::move(v).inset_right(qc::px(1)).inset_bottom(qc::pct(2)).inset_left(qc::px(3)).inset_top(qc::px(4)); },
      [](qc::LayoutStyle& s) { s.inset = { Dimension::px(3), Dimension::px(1), Dimension::px(4), Dimension::percent(2) }; } },
  };
  for (const Case& c : cases) {
    // Starts from a default style for each row, so nothing from an earlier row carries over into
    // the expected one.
    qc::LayoutStyle want {};
    c.expect(want);
    const View v = c.edit(View {});
    EXPECT_TRUE(v.style() == want) << c.name;
    // Style builders touch nothing else.
    const std::set<std::string> fields = set_fields(v);
    // An empty set is accepted as well because "row after column" ends up with the default style,
    // which set_fields does not report.
    EXPECT_TRUE(fields.empty() || fields == std::set<std::string> { "style" }) << c.name;
  }
}

// Alpha is limited to the range 0 to 1: -0.5 becomes 0, 3 becomes 1 and the infinities go to the
// nearer end. NaN lies outside any ordering and is stored unchanged, so code that reads alpha must
// be ready for it.
TEST(View, AlphaIsClampedAndNaNKept) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float want;
  };
  const Case cases[] = { { -0.5f, 0 }, { 3, 1 }, { 0.25f, 0.25f }, { 0, 0 }, { 1, 1 }, { inf, 1 }, { -inf, 0 } };
  for (const Case& c : cases) {
    // The same name is setter and getter: with an argument it stores the value and returns the
    // node, without one it returns the stored optional. The temporary node lives until the end of
    // the full expression, so the read is valid.
    EXPECT_EQ(View {}.alpha(c.in).alpha(), c.want) << c.in;
  }
  // NaN is not equal even to itself, so it can't go into the table above and needs isnan.
  EXPECT_TRUE(std::isnan(*View {}.alpha(nan).alpha()));
}

// Unlike alpha, the blur radius turns NaN into 0. It has no upper limit among these cases: 6.5 is
// kept as it is.
TEST(View, BackdropBlurIsNeverNegative) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    float want;
  };
  const Case cases[] = { { -2, 0 }, { nan, 0 }, { 0, 0 }, { 6.5f, 6.5f } };
  for (const Case& c : cases) {
    // The record is read without a null check, so the builder must create it even when the input
    // is replaced. The result must also be a stored 0 and not an absent blur, because an empty
    // optional would compare unequal to 0.
    EXPECT_EQ(View {}.backdrop_blur(c.in).rare()->backdrop_blur, c.want) << c.in;
  }
}

// The aria and role builders share one semantics record: the first creates it and later ones add
// to it. Each may set only its own field, so the fields not named have to stay unset.
TEST(View, SemanticsBuildersSetOneFieldEach) {
  const View focused = View {}.aria_focused(true);
  const qc::SemanticsSpec& f = *focused.semantics();
  EXPECT_EQ(f.focused, true);
  // Fails if aria_focused also filled in another state. For a field like pressed, even a stored
  // false would fail here, because the optional is tested for presence and not for its value.
  EXPECT_FALSE(f.checked || f.pressed || f.expanded || f.disabled || f.read_only || f.required || f.hidden);
  EXPECT_FALSE(f.label || f.description || f.value || f.role);

  // The second builder must extend the record made by the first. If it started a new one, pressed
  // would be lost.
  const View both = View {}.aria_pressed(true).aria_disabled(true);
  EXPECT_EQ(both.semantics()->pressed, true);
  EXPECT_EQ(both.semantics()->disabled, true);

  const View pressed_false = View {}.aria_pressed(false);
  EXPECT_EQ(pressed_false.semantics()->pressed, false);  // set to false, not unset

  // The text builders are called with an owned string, a string view and literals. The values are
  // read back after the temporaries of the chain are gone, so the node must hold its own copy of
  // the characters.
  const std::string owned = "guardar";
  const View labelled = View {}.aria_label(owned).aria_value(std::string_view("3 de 5")).aria_description("abre").role(qc::Role::Slider);
  const qc::SemanticsSpec& l = *labelled.semantics();
  ASSERT_TRUE(l.label && l.value && l.description);
  EXPECT_EQ(*l.label, "guardar");
  EXPECT_EQ(*l.value, "3 de 5");
  EXPECT_EQ(*l.description, "abre");
  EXPECT_EQ(l.role, qc::Role::Slider);
  EXPECT_FALSE(l.focused.has_value());

  // aria_focused(false) changes nothing on a node that already has semantics either.
  const View kept = View {}.aria_label("a").aria_focused(true).aria_focused(false);
  // Since false is ignored, aria_focused can't be used to take the focus state back once it is
  // set. The label must survive as well.
  EXPECT_EQ(kept.semantics()->focused, true);
  EXPECT_EQ(*kept.semantics()->label, "a");

  // A later label replaces the earlier one.
  EXPECT_EQ(*View {}.aria_label("a").aria_label("b").semantics()->label, "b");
}

// Covers what happens to the old value when a builder is called twice. Children are replaced as a
// whole rather than appended, a gradient can be taken away again, and a handler's captured state
// is freed.
TEST(View, ReplacingBuildersDropWhatTheyReplace) {
  const View twice = View {}.children({ View {}.radius(1), View {} }).children({ View {}.radius(2) });
  ASSERT_EQ(twice.children().size(), 1u);
  EXPECT_EQ(twice.children()[0].radius(), 2.0);

  const View removed = View {}.fill_gradient(some_gradient()).fill_gradient(std::nullopt);
  // Removing the gradient empties the field but leaves the record in place, so a node that has
  // used a rare property once may keep a record with nothing set.
  ASSERT_NE(removed.rare(), nullptr);
  EXPECT_FALSE(removed.rare()->gradient.has_value());

  // Replacing a handler releases the callable it held.
  auto token = std::make_shared<int>(0);
  // The weak pointer watches the integer without owning it. After token.reset() below, the copy
  // captured by the handler is the only owner, so the integer lives exactly as long as that
  // callable.
  std::weak_ptr<int> watch = token;
  View v = View {}.on_scroll([token](float, float) { return std::optional<Msg> {}; });
  token.reset();
  // Confirms that the stored handler really keeps its captures alive. Without this, the later
  // check could pass simply because the handler had never been stored.
  EXPECT_FALSE(watch.expired());
  // The node is moved through the builder and back into v. The old callable must be destroyed on
  // the way; a leftover reference to it anywhere would keep the integer alive and fail the next
  // check.
  v = std::move(v).on_scroll([](float, float) { return std::optional<Msg> {}; });
  EXPECT_TRUE(watch.expired());

  EXPECT_EQ(View {}.on_click(Tap { 1 }).on_click(Tap { 2 }).on_click(), Msg(Tap { 2 }));
}

// The table test checks the inline builders one at a time; here many of them act on one node, and
// it must still have no rare record. Moving one of these properties into the record would make
// each node that uses it pay for an extra allocation, and this test would fail.
TEST(View, InlineOnlyNodesNeverAllocateTheRareRecord) {
  const View v = View {}
                     .text("t", 10, RED)
                     .ellipsis(2)
                     .children({ View {} })
                     .on_click(Tap { 1 })
                     .alpha(0.5f)
                     .paint_with([](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect) {})
                     .aria_label("l")
                     .aria_pressed(true)
                     .role(qc::Role::Button)
                     .background(RED)
                     .hover_background(RED)
                     .radius(2)
                     .over(true)
                     .clip(true);
  EXPECT_EQ(v.rare(), nullptr);
}

// The handlers are stored, then called through the record, to show that arguments arrive in order
// and that the returned message comes back unchanged.
TEST(View, HandlersReturnTheirMessages) {
  const View v =
      View {}
          .on_click_at([](float x, float y, float w, float h) -> std::optional<Msg> {
            // A point outside the box gives no message. The calls below use a box of 10 by 10, so
            // (3, 4) yields "3,4" and x = 30 yields nothing.
            if (x < 0 || y < 0 || x > w || y > h) return std::nullopt;
            return Named { std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) };
          })
          .draggable_at([](qc::DragPhase phase, float dx, float, float, float) -> std::optional<Msg> {
            // The end of a drag is marked by -1 and a move carries dx, so both the phase and the
            // first distance are seen to reach the handler: 5 becomes 5 on a move and -1 at the
            // end.
            return Tap { phase == qc::DragPhase::End ? -1 : static_cast<int>(dx) };
          })
          .on_drop([](std::uint64_t id) -> std::optional<Msg> { return Tap { static_cast<int>(id) }; })
          .on_scroll_with_rest([](float dx, float dy) { return qc::ScrollRest<Msg> { Tap { 7 }, dx / 2, dy }; })
          .on_scale([](qc::GesturePhase phase, float factor, float, float) -> std::optional<Msg> {
            // Packs the phase and the factor into one number so that a single comparison checks
            // both. An Update with factor 1.5 gives 1 * 100 + 15 = 115, which also relies on
            // Update being numbered 1.
            return Tap { static_cast<int>(phase) * 100 + static_cast<int>(factor * 10) };
          })
          .layout_builder([](qc::Constraints c) { return View {}.radius(c.w); });
  // The handlers are held behind pointers, hence the explicit dereference in each call below. A
  // missing handler would be a null pointer, so all those called here must have been set in the
  // chain above.
  const Rare& r = *v.rare();
  EXPECT_EQ((*r.on_click_at)(3, 4, 10, 10), Msg(Named { "3,4" }));
  EXPECT_EQ((*r.on_click_at)(30, 4, 10, 10), std::nullopt);
  EXPECT_EQ((*r.draggable_at)(qc::DragPhase::Move, 5, 0, 0, 0), Msg(Tap { 5 }));
  EXPECT_EQ((*r.draggable_at)(qc::DragPhase::End, 5, 0, 0, 0), Msg(Tap { -1 }));
  EXPECT_EQ((*r.on_drop)(42), Msg(Tap { 42 }));
  // The handler uses up half of the horizontal distance and none of the vertical one: 8 leaves a
  // rest of 4, and -2 is handed back whole, next to the message.
  const qc::ScrollRest<Msg> rest = (*r.on_scroll_with_rest)(8, -2);
  EXPECT_EQ(rest.message, Msg(Tap { 7 }));
  EXPECT_EQ(rest.rest_dx, 4.0f);
  EXPECT_EQ(rest.rest_dy, -2.0f);
  EXPECT_EQ((*r.on_scale)(qc::GesturePhase::Update, 1.5f, 0, 0), Msg(Tap { 115 }));
  // The builder is given a width of 12 and a height of 3 and uses the width as the radius. A swap
  // of the two would give 3.
  EXPECT_EQ((*r.layout_builder)({ 12, 3 }).radius(), 12.0);
}

// Fixes the split between what a copy owns and what it shares: messages, text, children and the
// rare record are duplicated, while callables are held in common. A callable with captured state
// that changes would therefore change it for the original and the copy alike.
TEST(View, CopyingCopiesMessagesAndSharesCallables) {
  View original = View {}
                      .on_click(Counted { 1 })
                      .text("a", 10, RED)
                      .on_right_click(Counted { 2 })
                      .on_double_tap(Named { "doble" })
                      .on_click_at(none4)
                      .children({ View {}.on_click(Counted { 3 }), View {}.on_long_press(Counted { 4 }) });
  // The counter is static and shared by the whole test program, so it has to be set to zero after
  // the tree is built. Any copies made while building are then left out.
  Counted::copies = 0;
  View copy = original;
  // Counted 1 and 2 sit on the root, 3 and 4 on its two children; the Named message is not
  // counted. A total above 4 would mean that a message was copied more than once on its way into
  // the new tree.
  EXPECT_EQ(Counted::copies, 4);  // one per message held anywhere in the tree

  // The copy is independent: its messages, text and rare record are its own.
  std::get<Named>(*copy.rare()->on_double_tap).s = "cambiado";
  // The accessors of a view that is not const give write access to the stored values. Each of
  // these edits goes to a different part of the copy, and the original is then checked for each of
  // them.
  copy.text()->text = "b";
  // The copy already has a rare record, so raro() returns that one. If the pointer had been shared
  // instead of the record duplicated, this focus would appear in the original too.
  copy.raro().focus = 1;
  copy.children()[0].on_click() = Tap { 9 };
  EXPECT_EQ(std::get<Named>(*original.rare()->on_double_tap).s, "doble");
  EXPECT_EQ(original.text()->text, "a");
  EXPECT_FALSE(original.rare()->focus.has_value());
  EXPECT_EQ(original.children()[0].on_click(), Msg(Counted { 3 }));
  EXPECT_NE(original.rare(), copy.rare());

  // Callables are shared, not duplicated.
  EXPECT_EQ(original.rare()->on_click_at, copy.rare()->on_click_at);

  // Moving copies no message.
  Counted::copies = 0;
  // A move hands over the existing children and records. The counter would reveal a fallback to
  // copying, for instance if a member lost its move operation.
  View moved = std::move(copy);
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_EQ(moved.children().size(), 2u);

  // Copy assignment replaces everything, including an existing rare record.
  View target = View {}.focus(3).radius(1);
  // The target starts with a focus and a radius that the original does not have. Both must be gone
  // afterwards, so assignment can't merge the new record into the old one.
  target = original;
  EXPECT_FALSE(target.rare()->focus.has_value());
  EXPECT_EQ(target.radius(), 0.0);
  EXPECT_EQ(target.on_click(), Msg(Counted { 1 }));
}

// A braced list of children moves the views built in it into the node; only a named view is
// copied. Copying them would make a chain built of braced lists copy every level below each
// new one.
TEST(View, BracedChildrenAreMovedNotCopied) {
  // The elements of a std::initializer_list are const and can't be moved from, so a plain list
  // parameter would copy each view. A count of 0 shows that the braces are taken in a way that
  // allows moving.
  Counted::copies = 0;
  const View tree = View {}.children({
      View {}.on_click(Counted { 1 }),
      View {}.children({ View {}.on_click(Counted { 2 }), View {}.on_long_press(Counted { 3 }) }),
  });
  EXPECT_EQ(Counted::copies, 0);
  ASSERT_EQ(tree.children().size(), 2u);
  EXPECT_EQ(tree.children()[0].on_click(), Msg(Counted { 1 }));
  // The nested list is checked too, because moving only the outer level would still copy the two
  // views below it.
  ASSERT_EQ(tree.children()[1].children().size(), 2u);
  EXPECT_EQ(tree.children()[1].children()[1].rare()->on_long_press, Msg(Counted { 3 }));

  const View named = View {}.on_click(Counted { 4 });
  // Reset again after named is built, so that only the call below is measured.
  Counted::copies = 0;
  const View with_named = View {}.children({ named, View {} });
  // The named view holds one message, so exactly one copy is expected; the empty view beside it
  // adds none. The next check shows that named keeps its message and was not moved from.
  EXPECT_EQ(Counted::copies, 1);
  EXPECT_EQ(named.on_click(), Msg(Counted { 4 }));
  EXPECT_EQ(with_named.children()[0].on_click(), Msg(Counted { 4 }));

  // A braced list replaces the children, as a list does.
  const View replaced = View {}.children({ View {}, View {} }).children({ View {}.radius(2) });
  ASSERT_EQ(replaced.children().size(), 1u);
  EXPECT_EQ(replaced.children()[0].radius(), 2.0);
  // An empty braced list is a valid argument and clears the children. It must not be taken as a
  // request to leave them as they were.
  EXPECT_TRUE(View {}.children({ View {} }).children({}).children().empty());
}

// Chains deeper than a thread's stack holds at one call per level are copied, assigned and
// dropped; the copy is the original's, level for level, and its own.
TEST(View, DeepChainsAreCopiedAndDropped) {
  // Copying, assigning and destroying must work through the levels without one nested call per
  // level. A change to a member-by-member copy or destructor, which descends into the children by
  // recursion, would exhaust the stack at this depth instead of failing an EXPECT.
  constexpr int DEPTH = 200'000;
  View chain = View {}.text("bottom", 12, RED).on_click(Tap { 7 });
  // The bottom node is level 0 and the loop wraps it DEPTH - 1 times, which gives DEPTH nodes in
  // all.
  for (int level = 1; level < DEPTH; ++level) {
    std::vector<View> one;
    // The chain is moved into its new parent. Copying it at each step would make the work grow
    // with the square of the depth.
    one.push_back(std::move(chain));
    // The radius cycles through 0, 1 and 2, so neighbouring levels differ and a level that was
    // skipped or repeated can be noticed.
    chain = View {}.radius(level % 3).children(std::move(one));
  }
  // Walks down with a loop, because a recursive walk would itself need one call per level. It
  // counts nodes, not steps, so a lone node has depth 1. It returns a reference into the tree so
  // that the caller can change the bottom node in place.
  const auto bottom_of = [](View& v, int& depth) -> View& {
    View* at = &v;
    depth = 1;
    while (!at->children().empty()) {
      EXPECT_EQ(at->children().size(), 1u);
      at = &at->children()[0];
      ++depth;
    }
    return *at;
  };
  View copy = chain;
  int depth = 0;
  View& copied_bottom = bottom_of(copy, depth);
  EXPECT_EQ(depth, DEPTH);
  EXPECT_EQ(copied_bottom.text()->text, "bottom");
  EXPECT_EQ(copied_bottom.on_click(), Msg(Tap { 7 }));
  // The top was made in the last step, at level DEPTH - 1, so its child carries level DEPTH - 2.
  // For 200,000 that is 199,998, which divides by 3 without remainder, so the expected radius is
  // 0.
  EXPECT_EQ(copy.children()[0].radius(), double((DEPTH - 2) % 3));
  // Changes the copy at its deepest point. The original must still say "bottom", which shows that
  // the levels were duplicated all the way down and not shared from some depth on.
  copied_bottom.text()->text = "changed";
  EXPECT_EQ(bottom_of(chain, depth).text()->text, "bottom");

  // The target already has children of its own, so the assignment has to drop them as well as
  // build the deep copy.
  View assigned = View {}.children({ View {}, View {} });
  assigned = copy;
  EXPECT_EQ(bottom_of(assigned, depth).text()->text, "changed");
  EXPECT_EQ(depth, DEPTH);
  const View& itself = assigned;
  // An assignment that cleared the target before reading the source would destroy the chain here,
  // since both are the same object. The text and the depth are checked afterwards because either
  // could be lost.
  assigned = itself;  // assigning a view to itself keeps it
  EXPECT_EQ(bottom_of(assigned, depth).text()->text, "changed");
  // At the end of the test the three chains are destroyed one after another, so dropping them is
  // tested at full depth even though no line asks for it.
  EXPECT_EQ(depth, DEPTH);
}

// Copies the text record by itself, without a node around it. Each member that owns memory is
// filled, then changed in the copy in its own way: appended to, cleared or edited in place. A
// member that shared its storage would carry the change back to the original.
TEST(View, TextSpecCopyDuplicatesStringsAndLists) {
  qc::TextSpec a;
  a.text = "uno";
  a.family = "Inter";
  a.runs = std::vector<quorvel_text::ColourRun> { { 0, 1, {} } };
  quorvel_text::TextSpan span;
  span.family = "Mono";
  span.end = 2;
  a.spans = std::vector<quorvel_text::TextSpan> { span };
  a.font_features = "\"liga\" 0";
  qc::TextSpec b = a;
  b.text += "!";
  b.family->append("X");
  b.runs->clear();
  // Edits a string inside an element of the list, so the copy has to reach the contents of the
  // spans and not just the list that holds them.
  b.spans->front().family = "Otra";
  b.font_features.clear();
  EXPECT_EQ(a.text, "uno");
  EXPECT_EQ(a.family, "Inter");
  EXPECT_EQ(a.runs->size(), 1u);
  EXPECT_EQ(a.spans->front().family, "Mono");
  EXPECT_EQ(a.font_features, "\"liga\" 0");
}

// The tree has five views: the root, its two children and the two grandchildren under the first
// child. Two of them have a rare record, one through focus and one through cursor; the text is an
// inline property and adds none.
TEST(View, CensoCountsViewsAndRareRecords) {
  const View tree = View {}.children({
      View {}.focus(1).children({ View {}, View {}.cursor(qc::CursorKind::Text) }),
      View {}.text("x", 1, RED),
  });
  // The counts start at 10 and 20 instead of zero, so a function that overwrote them would give 5
  // and 2. Adding gives 10 + 5 = 15 views and 20 + 2 = 22 records, and callers who want the
  // numbers of one tree have to start from zero.
  std::pair<std::uint64_t, std::uint64_t> counts { 10, 20 };  // adds to what is there
  qc::censo_rec(tree, counts);
  EXPECT_EQ(counts.first, 15u);
  EXPECT_EQ(counts.second, 22u);
}
