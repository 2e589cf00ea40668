/*
 * Turns the compositor's boundary suggestions into the hints that the frame statistics print, one
 * per suggestion and in the same order.
 */
#include "quorvel_ui/eventloop/detail/redraw.hpp"

namespace quorvel_ui {

std::vector<perf::BoundaryHint> boundary_hints(
    const std::vector<quorvel_compositor::sugerencia::SugerenciaBoundary>& suggestions) {
  std::vector<perf::BoundaryHint> hints;
  hints.reserve(suggestions.size());
  for (const auto& s : suggestions) {
    hints.push_back({ .nodos = s.nodes, .description = quorvel_compositor::sugerencia::describir(s) });
  }
  return hints;
}

}  // namespace quorvel_ui
