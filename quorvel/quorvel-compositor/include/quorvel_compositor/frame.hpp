// The frame sequence every window, the hit cache, the drag ghost and the test mount go
// through: the view (expanded for its layout builders), mounting, layout with the memoised
// subtrees spliced in, the overlay, and hover and drop target at the pointer. What comes out is
// a plain record; painting, animation and statistics belong to the caller, which the hooks
// let in between the stages. UI thread only.
#pragma once

#include "quorvel_compositor/layout_builder.hpp"
#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/render/memo.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/render/retenido.hpp"
#include "quorvel_compositor/view.hpp"

#include <quorvel_layout/error.hpp>
#include <quorvel_text/typesetter.hpp>

#include <tl/expected.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel_compositor::frame {

// The overlay, mounted afresh every frame into a layout tree of its own.
template <Message Msg>
struct OverlayFrame {
  std::optional<std::size_t> hover {};
  Mounted<Msg> mounted {};
  ComputedLayout layout {};
};

// One frame's node lists and layouts, with what the pointer is over. Button presses hit the
// overlay while there is one, so the main tree has no hovered node then.
template <Message Msg>
struct Frame {
  std::optional<std::size_t> hovered {};
  std::optional<std::size_t> drop_target {};
  std::optional<OverlayFrame<Msg>> overlay {};
  Mounted<Msg> mounted {};
  ComputedLayout layout {};
};

// Where the frame is laid out and where the pointer is; without a pointer nothing is hovered.
struct FrameRequest {
  float width { 0 };
  float height { 0 };
  std::optional<std::pair<float, float>> pointer {};
  bool find_drop_target { false };  // a drag that carries a source is under way
  // Only the nodes and their handlers are wanted (to find nodes by identity and call them, as
  // wheel steps that waited for a frame do): where the tree is whole without layout (no
  // memoised subtree, which is spliced in after layout) the layouts are left empty and nothing
  // is hit tested. Such a frame is no hit cache.
  bool mount_only { false };
};

// The views of one frame. `view` is called twice when its first tree has layout builders:
// the first tree is laid out to learn their sizes, the second is expanded with them.
template <Message Msg>
struct FrameViews {
  std::function<View<Msg>()> view {};
  std::function<std::optional<View<Msg>>(float width, float height)> overlay {};
};

// What a window keeps from one frame to the next. With `retained` the view is mounted against
// the kept shape of the tree; without it the tree is cleared and mounted afresh.
template <Message Msg>
struct FrameStores {
  LayoutTree& tree;
  LayoutTree& overlay_tree;
  render::memo::MemoRegistry<Msg>& memos;
  quorvel_text::Typesetter& typesetter;
  std::optional<render::retenido::RetainedLayout>* retained { nullptr };
};

// The last frame's storage, lent to the new one. A retained mount of an unchanged shape writes
// into its nodes and maps in place; otherwise nothing of its contents is read.
template <Message Msg>
struct Recycled {
  std::optional<Mounted<Msg>> mounted {};
  std::optional<ComputedLayout> layout {};
};

// Called between the stages, for the caller's own steps and its statistics.
template <Message Msg>
struct FrameHooks {
  // The expanded view, before the overlay is asked for and the memo builders are taken.
  std::function<void(View<Msg>&)> view_built {};
  // The view as it is mounted.
  std::function<void(const View<Msg>&)> view_done {};
  // Whether the kept tree shape was reused.
  std::function<void(bool reused)> mount_done {};
  // After layout and the memo splice, before the overlay and the pointer's hit tests.
  std::function<void(Mounted<Msg>&, const ComputedLayout&)> layout_done {};
};

enum class FrameStage { BuilderPass, Layout, OverlayLayout };

struct FrameError {
  FrameStage stage { FrameStage::Layout };
  quorvel_layout::LayoutError error {};
};

// The view with every layout-builder node expanded for its laid-out size.
template <Message Msg>
tl::expected<View<Msg>, FrameError> expand_layout_builders(const std::function<View<Msg>()>& make, float width,
                                                           float height, quorvel_text::Typesetter& typesetter) {
  View<Msg> first = make();
  if (!layout_builder::has_layout_builder(first)) return first;
  LayoutTree pass_tree;
  Mounted<Msg> pass = render::montaje::mount(pass_tree, std::move(first));
  auto pass_layout = layout_mounted(pass_tree, pass, typesetter, width, height);
  if (!pass_layout) return tl::unexpected(FrameError { FrameStage::BuilderPass, pass_layout.error() });
  const std::vector<Constraints> constraints = layout_builder::collect_builder_constraints(pass.list(), *pass_layout);
  std::size_t cursor = 0;
  return layout_builder::expand_rec(make(), constraints, cursor);
}

template <Message Msg>
tl::expected<Frame<Msg>, FrameError> build_frame(const FrameViews<Msg>& views, const FrameRequest& request,
                                                 FrameStores<Msg> stores, Recycled<Msg> recycled = {},
                                                 const FrameHooks<Msg>& hooks = {}) {
  namespace render = quorvel_compositor::render;
  const float w = request.width;
  const float h = request.height;
  auto expanded = expand_layout_builders(views.view, w, h, stores.typesetter);
  if (!expanded) return tl::unexpected(expanded.error());
  View<Msg> view = std::move(*expanded);
  if (hooks.view_built) hooks.view_built(view);
  std::optional<View<Msg>> overlay_view;
  if (views.overlay) overlay_view = views.overlay(w, h);
  std::vector<render::memo::CollectedBuilder<Msg>> memo_builders;
  render::memo::take_memo_builders(view, memo_builders);
  if (hooks.view_done) hooks.view_done(view);

  Frame<Msg> frame;
  if (stores.retained != nullptr) {
    auto mount = render::retenido::mount_incremental_reciclando(stores.tree, std::move(view), std::move(*stores.retained),
                                                                std::move(recycled.mounted));
    stores.retained->emplace(std::move(mount.retained));
    frame.mounted = std::move(mount.mounted);
    if (hooks.mount_done) hooks.mount_done(mount.reused);
  } else {
    stores.tree.clear();
    frame.mounted = render::montaje::mount(stores.tree, std::move(view));
    if (hooks.mount_done) hooks.mount_done(false);
  }

  if (request.mount_only && memo_builders.empty()) {
    if (overlay_view) {
      stores.overlay_tree.clear();
      OverlayFrame<Msg> o;
      o.mounted = render::montaje::mount(stores.overlay_tree, std::move(*overlay_view));
      frame.overlay.emplace(std::move(o));
    }
    return frame;
  }

  auto layout = layout_mounted(stores.tree, frame.mounted, stores.typesetter, w, h, std::move(recycled.layout));
  if (!layout) return tl::unexpected(FrameError { FrameStage::Layout, layout.error() });
  frame.layout = std::move(*layout);
  if (!memo_builders.empty()) {
    render::memo::splice_memos(frame.mounted, frame.layout, memo_builders, stores.memos, stores.typesetter);
  }
  if (hooks.layout_done) hooks.layout_done(frame.mounted, frame.layout);

  if (overlay_view) {
    stores.overlay_tree.clear();
    OverlayFrame<Msg> o;
    o.mounted = render::montaje::mount(stores.overlay_tree, std::move(*overlay_view));
    auto overlay_layout = layout_mounted(stores.overlay_tree, o.mounted, stores.typesetter, w, h);
    if (!overlay_layout) return tl::unexpected(FrameError { FrameStage::OverlayLayout, overlay_layout.error() });
    o.layout = std::move(*overlay_layout);
    frame.overlay.emplace(std::move(o));
  }

  if (request.pointer) {
    const auto [x, y] = *request.pointer;
    if (frame.overlay) {
      frame.overlay->hover = render::hit::hit_test_hover(frame.overlay->mounted.list(), frame.overlay->layout, x, y);
    } else {
      frame.hovered = render::hit::hit_test_hover(frame.mounted.list(), frame.layout, x, y);
    }
    if (request.find_drop_target) frame.drop_target = render::hit::hit_test_drop(frame.mounted.list(), frame.layout, x, y);
  }
  return frame;
}

}  // namespace quorvel_compositor::frame
