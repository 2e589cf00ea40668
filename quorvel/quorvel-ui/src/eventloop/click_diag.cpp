/*
 * Builds the text that explains which node a left press hit, and decides whether that diagnosis is
 * on. The lines keep a fixed order: the press, then the winner or its absence, then the over-layer
 * nodes whose rectangle contains the cursor. The tree and layout are only read, and the finished
 * lines go back to the caller.
 */
#include "quorvel_ui/eventloop/detail/click_diag.hpp"

#include <quorvel_hal/environment.hpp>

#include <fmt/format.h>

namespace quorvel_ui {
namespace {

// Whether each node lies inside a subtree marked as an over layer (its root included).
std::vector<bool> in_over_layer(quorvel_compositor::NodeList nodes) {
  std::vector<bool> out(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].over) continue;
    // Clamped at both ends: a subtree_end of 0 still marks the node itself, and one past the list
    // cannot write beyond the vector.
    const std::size_t end = std::min(std::max(nodes[i].subtree_end, i + 1), nodes.size());
    for (std::size_t j = i; j < end; ++j) out[j] = true;
  }
  return out;
}

std::string rect_debug(const std::optional<quorvel_compositor::Rect>& r) {
  if (!r) return "None";
  return fmt::format("Some(Rect {{ x: {:.0f}, y: {:.0f}, w: {:.0f}, h: {:.0f} }})", r->x, r->y, r->w, r->h);
}

}  // namespace

namespace {
std::optional<bool> overridden;  // UI thread only, like the diagnostic
}  // namespace

bool click_diag_enabled() {
  // The override wins. The environment is read once, at the first call without an override, so
  // later changes to the variable go unnoticed.
  if (overridden) return *overridden;
  static const bool on = quorvel_hal::read_variable("MEDIA_CLICK_DIAG").has_value();
  return on;
}

void override_click_diag(std::optional<bool> on) { overridden = on; }

std::vector<std::string> click_diagnosis_lines(quorvel_compositor::NodeList nodes,
                                           const quorvel_compositor::ComputedLayout& layout, double x, double y,
                                           bool cache_existed, const std::optional<ClickDiagWinner>& winner) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("[click-diag] handle_left_press cursor=({:.0f},{:.0f}) cache={}", x, y,
                              cache_existed ? "vigente" : "frío→reconstruido"));
  const std::vector<bool> over = in_over_layer(nodes);
  // A winner index outside the list is reported as no hit, which keeps the lookups below in range.
  if (winner && winner->index < nodes.size()) {
    lines.push_back(fmt::format("[click-diag] cursor=({:.0f},{:.0f}) GANA idx={} rect={} on_click={} on_click_screen={} "
                                "over_layer={}",
                                x, y, winner->index, rect_debug(layout.get(nodes[winner->index].layout)),
                                winner->on_click, winner->on_click_screen, static_cast<bool>(over[winner->index])));
  } else {
    lines.push_back(fmt::format("[click-diag] cursor=({:.0f},{:.0f}) sin hit", x, y));
  }
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!over[i]) continue;
    const auto r = layout.get(nodes[i].layout);
    // Right and bottom edges are excluded: a rectangle at x 10 with width 20 contains 10 but not
    // 30, so neighbours sharing an edge do not both match.
    if (!r || !(px >= r->x && px < r->x + r->w && py >= r->y && py < r->y + r->h)) continue;
    lines.push_back(fmt::format("[click-diag]   over idx={} subtree_end={} rect=({:.0f},{:.0f},{:.0f},{:.0f}) → contiene "
                                "el cursor",
                                i, nodes[i].subtree_end, r->x, r->y, r->w, r->h));
  }
  return lines;
}

}  // namespace quorvel_ui
