/*
 * Creates the GPU compositors on first use, and collects from a laid-out tree the rectangles that
 * need a backdrop blur or a filter. Each compositor is built from the device held here and then
 * reused, so a pass that is not asked for costs nothing. Both collectors share one walk and differ
 * in which nodes they take.
 */
#include "quorvel_ui/eventloop/detail/redraw.hpp"

#include <algorithm>

namespace quorvel_ui {

quorvel_hal::OverlayCompositor& GpuPasses::overlay() {
  if (!overlay_) overlay_.emplace(quorvel_hal::OverlayCompositor::create(device_));
  return *overlay_;
}

quorvel_hal::BlurCompositor& GpuPasses::blur() {
  if (!blur_) blur_.emplace(quorvel_hal::BlurCompositor::create(device_));
  return *blur_;
}

quorvel_hal::ColorFilterCompositor& GpuPasses::color_filter() {
  if (!color_filter_) color_filter_.emplace(quorvel_hal::ColorFilterCompositor::create(device_));
  return *color_filter_;
}

namespace {

// Walks the list in pre-order and offers `take` each node that has a rectangle; a node it takes
// (returns true for) covers its whole subtree, which is skipped.
template <class Take>
void outermost_taken(quorvel_compositor::NodeList list, const quorvel_compositor::ComputedLayout& layout, Take take) {
  for (std::size_t i = 0; i < list.size();) {
    const auto& node = list[i];
    const auto rect = layout.get(node.layout);
    // The maximum with i + 1 keeps the walk moving when subtree_end does not lie past i. A node
    // without a rectangle is stepped over alone, so its descendants are still offered.
    i = rect && take(node, *rect) ? std::max(node.subtree_end, i + 1) : i + 1;
  }
}

}  // namespace

std::vector<BackdropBlur> backdrop_blurs(quorvel_compositor::NodeList list,
                                         const quorvel_compositor::ComputedLayout& layout) {
  std::vector<BackdropBlur> out;
  outermost_taken(list, layout, [&](const auto& node, const quorvel_compositor::Rect& rect) {
    const auto& blur = node.rare_props().backdrop_blur;
    if (!blur || !(*blur > 0.0f)) return false;  // NaN draws no blur either
    out.push_back({ rect, *blur });
    return true;
  });
  return out;
}

std::vector<FilterPass> filter_passes(quorvel_compositor::NodeList list,
                                      const quorvel_compositor::ComputedLayout& layout) {
  std::vector<FilterPass> out;
  outermost_taken(list, layout, [&](const auto& node, const quorvel_compositor::Rect& rect) {
    const auto& filters = node.rare_props().filters;
    // Passes keep the order of the node's filters and share its rectangle: a blur followed by a
    // colour matrix gives two entries.
    for (const auto& f : filters) {
      if (std::holds_alternative<quorvel_compositor::Blur>(f) || std::holds_alternative<quorvel_compositor::ColorMatrix>(f)) {
        out.push_back({ f, rect });
      }
    }
    // Having filters is what takes the node, even if none of them yielded a pass, so filters
    // deeper in its subtree are not collected.
    return !filters.empty();
  });
  return out;
}

}  // namespace quorvel_ui
