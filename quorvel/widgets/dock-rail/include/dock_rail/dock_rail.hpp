// A narrow vertical strip of tabs at one edge of a window, each showing a glyph the
// application draws. A tab can be selected (joined to the content beside it by a rounded
// face), marked, show a level bar, be dragged, accept drops, and report clicks, right clicks,
// double taps and hovering. A view builder without state, generic over the application's
// message type; which tab is selected and what it shows are the application's.
#pragma once

#include "quorvel_compositor/view.hpp"
#include "quorvel_theme/theme.hpp"
#include "vector/brush.hpp"
#include "vector/scene.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvel_widget_dock_rail {

using quorvel_compositor::Message;
using quorvel_compositor::PaintRect;
using quorvel_compositor::SharedFn;
using quorvel_compositor::View;

struct Level {
  float fraction { 0 };
  vector::Color color {};
};

struct DockRailItem {
  std::optional<std::uint64_t> drag_id {};  // the drag payload; the tab's id when absent
  std::optional<std::string> label {};      // the accessible name
  std::optional<Level> level {};
  std::uint64_t id { 0 };  // handed to every callable
  bool selected { false };
  bool marked { false };  // a dimmer indicator

  [[nodiscard]] std::uint64_t payload() const { return drag_id.value_or(id); }
};

struct DockRailPalette {
  std::optional<double> shimmer {};  // clock in seconds; the selected tab shimmers when set
  vector::Color background {};       // rail face
  vector::Color active {};           // selected tab face
  vector::Color hover {};            // tab under the pointer, drop-target highlight
  vector::Color accent {};           // indicator bar
  std::optional<vector::Color> idle_fill {};  // face of tabs that are not selected
  std::optional<std::array<vector::Color, 5>> active_gradient {};
  float blur { 0 };  // backdrop blur of the selected tab; 0 none

  [[nodiscard]] static DockRailPalette from_theme(const quorvel_theme::Theme& theme);
};

// Drops on a tab: what a drop yields, and what a drag hovering the tab yields (optional).
template <Message Msg>
struct TabDrops {
  SharedFn<std::optional<Msg>(std::uint64_t, std::uint64_t)> on_drop_tab {};  // (payload, id)
  SharedFn<std::optional<Msg>(std::uint64_t)> on_drop_hover {};              // (id)
};

// The optional callables of a rail; null members are absent.
template <Message Msg>
struct DockRailHandlers {
  SharedFn<Msg(std::uint64_t, float, float)> on_context {};                  // (id, x, y)
  SharedFn<std::optional<Msg>(std::uint64_t)> on_double {};                  // (id)
  SharedFn<std::optional<Msg>(std::uint64_t, bool)> on_hover {};             // (id, entering)
  SharedFn<std::optional<Msg>(std::uint64_t, std::uint64_t)> on_drop_drag_id {};  // (payload, tab's payload)
  std::optional<TabDrops<Msg>> tab_drops {};
};

// ---- Painters.

// The level bar in the indicator slot: a faint track and, from the bottom up, a fill of at
// least 2 px for `fraction` (clamped to 0 … 1).
void barra_del_borde(vector::Scene& scene, const PaintRect& rect, vector::Color color, float fraction);

// The selected tab's shimmer: a soft white band sweeping across during the first 0.9 s of
// every 6 s. `radii` are the face's corners (top-left, top-right, bottom-right, bottom-left).
void paint_brillo(vector::Scene& scene, const PaintRect& rect, double seconds, std::array<double, 4> radii);
// The band's alpha byte at a clock value: 0 outside the sweep.
[[nodiscard]] std::uint8_t brillo_alpha(double seconds);

// A small filled triangle centred in the rectangle: down when expanded, else right.
void paint_chevron(vector::Scene& scene, const PaintRect& rect, bool expanded, vector::Color color);

// `order` with `moved` taken out and put where `target` was; unchanged when either is missing
// or both are the same.
[[nodiscard]] std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved,
                                                     std::uint64_t target);

// The corners of a tab face: rounded by 8 towards the content, square at the window's edge.
[[nodiscard]] std::array<double, 4> face_corners(bool right_edge);

}  // namespace quorvel_widget_dock_rail

#include "dock_rail/detail/views.hpp"
