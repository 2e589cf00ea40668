// Test support for anything that builds views: mount a view at a viewport size, lay it out
// with the real typesetter, and ask the mounted tree questions (nodes by text or role, their
// rectangles, what clicking them gives).
//
//   auto m = quorvel_compositor::testing::TestMount<Msg>(my_view(model), 800, 600);
//   auto ok = m.find_text("Aceptar");
//   EXPECT_EQ(m.rect(*ok)->w, 120);
//   EXPECT_EQ(m.click(*ok), Msg{ Accept{} });
//
// Link `quorvel-compositor-testing`. Layout builders are expanded when the tree is given as a
// function or a view (it is asked for twice, as the runtime does); memoised subtrees are
// spliced. The mount runs the runtime's own frame sequence.
#pragma once

#include "quorvel_compositor/accesible.hpp"
#include "quorvel_compositor/frame.hpp"
#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/render/memo.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/render/rango.hpp"
#include "quorvel_compositor/view.hpp"

#include "quorvel_text/typesetter.hpp"
#include "vector/scene.hpp"

#include <fatal/fatal.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_compositor::testing {

// One typesetter for the whole test process (loading fonts takes a while).
inline quorvel_text::Typesetter& shared_typesetter() {
  static quorvel_text::Typesetter typesetter;
  return typesetter;
}

template <Message Msg>
class TestMount {
 public:
  TestMount(View<Msg> view, float width, float height, quorvel_text::Typesetter& typesetter = shared_typesetter())
      : TestMount([kept = std::make_shared<const View<Msg>>(std::move(view))]() { return View<Msg>(*kept); }, width,
                  height, typesetter) {}

  // Calls `make` once, or twice when its tree has layout builders: the first tree is laid out
  // to learn the builders' sizes and the second is expanded with them.
  TestMount(const std::function<View<Msg>()>& make, float width, float height,
            quorvel_text::Typesetter& typesetter = shared_typesetter())
      : typesetter_(&typesetter) {
    auto built = frame::build_frame<Msg>({ .view = make, .overlay = {} }, { .width = width, .height = height },
                                         { tree_, overlay_tree_, memos_, typesetter });
    if (!built) fatal::fail("layout");
    frame_ = std::move(*built);
  }

  [[nodiscard]] const Mounted<Msg>& mounted() const { return frame_.mounted; }
  [[nodiscard]] const ComputedLayout& layout() const { return frame_.layout; }
  [[nodiscard]] std::size_t size() const { return frame_.mounted.nodes.size(); }
  [[nodiscard]] const MountedNode<Msg>& node(std::size_t i) const { return frame_.mounted.nodes.at(i); }

  // Paints the whole mounted tree into `scene` with the mount's typesetter, nothing hovered and
  // no drop target, as a frame without pointer state paints it.
  void paint(vector::Scene& scene) const {
    render::rango::paint_range(scene, frame_.mounted, frame_.layout, *typesetter_, std::nullopt, std::nullopt, 0, size());
  }

  // The first node (pre-order) whose text is exactly `text`, or whose text contains it.
  [[nodiscard]] std::optional<std::size_t> find_text(std::string_view text) const {
    return find_first([text](const MountedNode<Msg>& n) { return n.text && n.text->text == text; });
  }
  [[nodiscard]] std::optional<std::size_t> find_text_containing(std::string_view part) const {
    return find_first([part](const MountedNode<Msg>& n) { return n.text && n.text->text.find(part) != std::string::npos; });
  }
  // Every node with this accessible role, in pre-order.
  [[nodiscard]] std::vector<std::size_t> find_role(Role role) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < frame_.mounted.nodes.size(); ++i) {
      const auto& s = frame_.mounted.nodes[i].semantics;
      if (s && s->role == role) out.push_back(i);
    }
    return out;
  }
  // The first node whose accessible name is `label`.
  [[nodiscard]] std::optional<std::size_t> find_label(std::string_view label) const {
    for (std::size_t i = 0; i < frame_.mounted.nodes.size(); ++i) {
      if (name(i) == std::optional<std::string>(std::string(label))) return i;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> name(std::size_t i) const {
    return etiqueta(accessible_facts(frame_.mounted.nodes.at(i)));
  }

  // The node's absolute rectangle, none when it has none.
  [[nodiscard]] std::optional<Rect> rect(std::size_t i) const { return frame_.layout.get(frame_.mounted.nodes.at(i).layout); }

  // What a primary click on the node gives, at (x, y) relative to its corner (the centre when
  // not given): its `on_click_at` handler, else `on_click_screen` with its rectangle, else its
  // `on_click` message.
  [[nodiscard]] std::optional<Msg> click(std::size_t i, std::optional<float> x = std::nullopt,
                                         std::optional<float> y = std::nullopt) const {
    const MountedNode<Msg>& n = frame_.mounted.nodes.at(i);
    const Rect r = rect(i).value_or(Rect {});
    const ViewRare<Msg>& rare = n.rare();
    if (rare.on_click_at) return (*rare.on_click_at)(x.value_or(r.w / 2), y.value_or(r.h / 2), r.w, r.h);
    if (rare.on_click_screen) return (*rare.on_click_screen)(r.x, r.y, r.w, r.h);
    return n.on_click;
  }

  // The node a primary click at the window point goes to (the hit tester's answer: transforms,
  // clips and over layers respected), and what clicking there gives.
  [[nodiscard]] std::optional<std::size_t> clickable_at(float x, float y) const {
    return render::hit::hit_test_click(frame_.mounted.list(), frame_.layout, x, y);
  }
  [[nodiscard]] std::optional<Msg> click_at(float x, float y) const {
    const std::optional<std::size_t> i = clickable_at(x, y);
    if (!i) return std::nullopt;
    const Rect r = rect(*i).value_or(Rect {});
    return click(*i, x - r.x, y - r.y);
  }

  // What a wheel step of (dx, dy) lines at the window point gives: the scroll chain there takes
  // it, innermost first, as the runtime hands it along.
  [[nodiscard]] std::vector<Msg> wheel_at(float x, float y, float dx, float dy) const {
    const std::vector<std::size_t> chain = render::hit::hit_test_scroll_chain(frame_.mounted.list(), frame_.layout, x, y);
    return render::hit::consume_scroll_chain(frame_.mounted, chain, dx, dy);
  }

 private:
  template <class Pred>
  std::optional<std::size_t> find_first(Pred pred) const {
    for (std::size_t i = 0; i < frame_.mounted.nodes.size(); ++i) {
      if (pred(frame_.mounted.nodes[i])) return i;
    }
    return std::nullopt;
  }

  quorvel_text::Typesetter* typesetter_;
  LayoutTree tree_ {};
  LayoutTree overlay_tree_ {};
  render::memo::MemoRegistry<Msg> memos_ {};
  frame::Frame<Msg> frame_ {};
};

}  // namespace quorvel_compositor::testing
