// The toolkit's layout tree: one engine tree whose nodes mounting adds, laid out from a root
// with a measure callback for leaves, and flattened into absolute rectangles.
//
// UI thread only. Nodes are removed only by `clear` (a full remount); a retained mount keeps
// them, and the engine's per-node cache then spares every subtree whose style and measured
// content did not change.
#pragma once

#include "quorvel_layout/computed_layout.hpp"
#include "quorvel_layout/error.hpp"

#include "layout/style.hpp"
#include "layout/tree.hpp"

#include <tl/expected.hpp>

#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace quorvel_layout {

using LayoutStyle = layout::Style;
using layout::AvailableSpace;
using layout::AvailableSize;
using layout::KnownSize;
using MeasuredSize = layout::Size<float>;

// A leaf measure callback: (known content width and height, each optional; available space
// per axis; the leaf's id) → the leaf's content width and height.
template <class F>
concept LeafMeasure = std::is_invocable_r_v<MeasuredSize, F&, KnownSize, AvailableSize, LayoutNodeId>;

class LayoutTree {
 public:
  // An empty tree with room for 16 nodes, rounding on.
  LayoutTree() : tree_(16) {}

  [[nodiscard]] tl::expected<LayoutNodeId, LayoutError> leaf(LayoutStyle style);
  // A node whose children are `children`, in order.
  [[nodiscard]] tl::expected<LayoutNodeId, LayoutError> node(LayoutStyle style,
                                                             std::span<const LayoutNodeId> children);
  // Removes every node; ids handed out before become invalid.
  void clear() { tree_.clear(); }

  // Lays out from `root` in a definite `width` × `height`, every leaf measuring as zero size,
  // into a new map.
  [[nodiscard]] tl::expected<ComputedLayout, LayoutError> compute(LayoutNodeId root, float width,
                                                                  float height);

  // The per-frame layout: leaves measured by `measure`, the result written into `previous`'s
  // table when given (cleared by `limpiar` first), else into a new map. When `previous` is the
  // untouched map of this tree's last run, from the same root and size, and nothing under the
  // root changed since, it is handed back as it is: laying out again would write the same.
  template <LeafMeasure F>
  [[nodiscard]] tl::expected<ComputedLayout, LayoutError> compute_with_measure_reciclando(
      LayoutNodeId root, float width, float height, F&& measure,
      std::optional<ComputedLayout> previous = std::nullopt) {
    auto adapt = [&measure](KnownSize known, AvailableSize available, layout::NodeId id) {
      return static_cast<MeasuredSize>(measure(known, available, LayoutNodeId::from_engine(id)));
    };
    return run(root, width, height, layout::MeasureRef(adapt), std::move(previous));
  }

  // The engine tree, for mounting: styles, dirty marks, liveness of ids.
  [[nodiscard]] layout::Tree& engine() { return tree_; }
  [[nodiscard]] const layout::Tree& engine() const { return tree_; }

 private:
  tl::expected<ComputedLayout, LayoutError> run(LayoutNodeId root, float width, float height,
                                                layout::MeasureRef measure,
                                                std::optional<ComputedLayout> previous);
  // Whether `map` holds exactly what a run from `root` at `width` × `height` would write now.
  [[nodiscard]] bool still_current(const ComputedLayout& map, LayoutNodeId root, float width,
                                   float height, bool measured) const;
  void remember_run(ComputedLayout& map, LayoutNodeId root, float width, float height, bool measured);

  // What the last run of this tree was; any run, from any root, gets a new stamp.
  struct LastRun {
    std::uint64_t stamp { 0 };
    LayoutNodeId root {};
    float width { 0 };
    float height { 0 };
    bool measured { false };
    layout::Rounding rounding { layout::Rounding::On };
  };

  layout::Tree tree_;
  LastRun last_ {};
};

// Writes the absolute rectangles of `id` and all its descendants into `out`, `id` placed at
// its layout location offset by (`parent_x`, `parent_y`). A stale or foreign `id` is a broken
// invariant and ends the program.
[[nodiscard]] tl::expected<void, LayoutError> flatten(const LayoutTree& tree, LayoutNodeId id,
                                                      float parent_x, float parent_y,
                                                      ComputedLayout& out);

// How the runtime sizes a leaf from its natural size (iw, ih), both first clamped to at least
// 0: the width is the known width when given, else iw under max-content, 0 under min-content
// and min(available, iw) under a definite width; the height is the known height when given,
// else ih / iw × width when iw > 0 and ih when iw is 0.
[[nodiscard]] MeasuredSize measure_intrinsic(KnownSize known, AvailableSize available, float iw,
                                             float ih);

}  // namespace quorvel_layout
