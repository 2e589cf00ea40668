// The repaint-boundary advisor, a development aid: it watches the painted node list frame
// after frame and suggests large subtrees whose content has stayed the same for many frames
// and that are not repaint boundaries yet. It changes nothing that is painted.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include <flat_map/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_compositor::sugerencia {

struct SugerenciaBoundary {
  std::optional<std::string> label {};  // the first text of the subtree
  std::size_t node { 0 };
  std::uint64_t nodes { 0 };
  Rect rect {};
  std::uint32_t still_frames { 0 };
};

class DetectorBoundaries {
 public:
  DetectorBoundaries() = default;
  // The same with its own thresholds.
  [[nodiscard]] static DetectorBoundaries con(std::size_t min_nodes, std::uint32_t still_frames);

  // Updates the advisor with this frame and gives its suggestions in pre-order.
  [[nodiscard]] std::vector<SugerenciaBoundary> observar(NodeList nodes, const ComputedLayout& layout,
                                                         std::optional<std::size_t> hovered,
                                                         std::optional<std::size_t> drop_target);
  template <Message Msg>
  [[nodiscard]] std::vector<SugerenciaBoundary> observar(const Mounted<Msg>& mounted, const ComputedLayout& layout,
                                                         std::optional<std::size_t> hovered,
                                                         std::optional<std::size_t> drop_target) {
    return observar(mounted.list(), layout, hovered, drop_target);
  }
  void clear();

 private:
  struct Span {
    std::uint64_t start { 0 };
    std::uint64_t end { 0 };
    bool operator==(const Span&) const = default;
  };
  struct Seen {
    std::uint64_t hash { 0 };
    std::uint32_t still { 0 };
  };
  flat_map::FlatMap<Span, Seen> previous_ {};
  flat_map::FlatMap<Span, Seen> current_ {};
  std::size_t min_nodes_ { 16 };
  std::uint32_t still_frames_ { 30 };
};

// "  nodo 3 · 21 nodos · (0,40 300×420) · 30 cuadros quieto «first 28 characters»".
[[nodiscard]] std::string describir(const SugerenciaBoundary& s);

}  // namespace quorvel_compositor::sugerencia
