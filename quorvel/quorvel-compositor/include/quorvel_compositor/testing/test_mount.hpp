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
// function (it is called twice, as the runtime does); memoised subtrees are spliced.
#pragma once

#include "quorvel_compositor/accesible.hpp"
#include "quorvel_compositor/layout_builder.hpp"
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
      : typesetter_(&typesetter), width_(width), height_(height) {
    mount_and_lay_out(std::move(view));
  }

  // Calls `make` once, or twice when its tree has layout builders: the first tree is laid out
  // to learn the builders' sizes and the second is expanded with them.
  TestMount(const std::function<View<Msg>()>& make, float width, float height,
            quorvel_text::Typesetter& typesetter = shared_typesetter())
      : typesetter_(&typesetter), width_(width), height_(height) {
    View<Msg> first = make();
    if (!layout_builder::has_layout_builder(first)) {
      mount_and_lay_out(std::move(first));
      return;
    }
    LayoutTree pass_tree;
    Mounted<Msg> pass = render::montaje::mount(pass_tree, std::move(first));
    auto pass_layout = layout_mounted(pass_tree, pass, typesetter, width, height);
    if (!pass_layout) fatal::fail("layout layout_builder pasada 1");
    const std::vector<Constraints> constraints = layout_builder::collect_builder_constraints(pass.list(), *pass_layout);
    std::size_t cursor = 0;
    mount_and_lay_out(layout_builder::expand_rec(make(), constraints, cursor));
  }

  [[nodiscard]] const Mounted<Msg>& mounted() const { return mounted_; }
  [[nodiscard]] const ComputedLayout& layout() const { return layout_; }
  [[nodiscard]] std::size_t size() const { return mounted_.nodes.size(); }
  [[nodiscard]] const MountedNode<Msg>& node(std::size_t i) const { return mounted_.nodes.at(i); }

  // Paints the whole mounted tree into `scene` with the mount's typesetter, nothing hovered and
  // no drop target, as a frame without pointer state paints it.
  void paint(vector::Scene& scene) const {
    render::rango::paint_range(scene, mounted_, layout_, *typesetter_, std::nullopt, std::nullopt, 0, size());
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
    for (std::size_t i = 0; i < mounted_.nodes.size(); ++i) {
      const auto& s = mounted_.nodes[i].semantics;
      if (s && s->role == role) out.push_back(i);
    }
    return out;
  }
  // The first node whose accessible name is `label`.
  [[nodiscard]] std::optional<std::size_t> find_label(std::string_view label) const {
    for (std::size_t i = 0; i < mounted_.nodes.size(); ++i) {
      if (name(i) == std::optional<std::string>(std::string(label))) return i;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> name(std::size_t i) const {
    return etiqueta(hechos_accesibles(mounted_.nodes.at(i)));
  }

  // The node's absolute rectangle, none when it has none.
  [[nodiscard]] std::optional<Rect> rect(std::size_t i) const { return layout_.get(mounted_.nodes.at(i).layout); }

  // What a primary click on the node gives, at (x, y) relative to its corner (the centre when
  // not given): its `on_click_at` handler, else `on_click_screen` with its rectangle, else its
  // `on_click` message.
  [[nodiscard]] std::optional<Msg> click(std::size_t i, std::optional<float> x = std::nullopt,
                                         std::optional<float> y = std::nullopt) const {
    const MountedNode<Msg>& n = mounted_.nodes.at(i);
    const Rect r = rect(i).value_or(Rect {});
    const ViewRare<Msg>& rare = n.rare();
    if (rare.on_click_at) return (*rare.on_click_at)(x.value_or(r.w / 2), y.value_or(r.h / 2), r.w, r.h);
    if (rare.on_click_screen) return (*rare.on_click_screen)(r.x, r.y, r.w, r.h);
    return n.on_click;
  }

  // The node a primary click at the window point goes to (the hit tester's answer: transforms,
  // clips and over layers respected), and what clicking there gives.
  [[nodiscard]] std::optional<std::size_t> clickable_at(float x, float y) const {
    return render::hit::hit_test_click(mounted_.list(), layout_, x, y);
  }
  [[nodiscard]] std::optional<Msg> click_at(float x, float y) const {
    const std::optional<std::size_t> i = clickable_at(x, y);
    if (!i) return std::nullopt;
    const Rect r = rect(*i).value_or(Rect {});
    return click(*i, x - r.x, y - r.y);
  }

 private:
  void mount_and_lay_out(View<Msg> view) {
    std::vector<render::memo::CollectedBuilder<Msg>> builders;
    render::memo::take_memo_builders(view, builders);
    mounted_ = render::montaje::mount(tree_, std::move(view));
    auto computed = layout_mounted(tree_, mounted_, *typesetter_, width_, height_);
    if (!computed) fatal::fail("layout");
    layout_ = std::move(*computed);
    if (!builders.empty()) render::memo::splice_memos(mounted_, layout_, builders, memos_, *typesetter_);
  }

  template <class Pred>
  std::optional<std::size_t> find_first(Pred pred) const {
    for (std::size_t i = 0; i < mounted_.nodes.size(); ++i) {
      if (pred(mounted_.nodes[i])) return i;
    }
    return std::nullopt;
  }

  quorvel_text::Typesetter* typesetter_;
  float width_;
  float height_;
  LayoutTree tree_ {};
  Mounted<Msg> mounted_ {};
  ComputedLayout layout_ {};
  render::memo::MemoRegistry<Msg> memos_ {};
};

}  // namespace quorvel_compositor::testing
