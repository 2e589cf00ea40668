// The keyed geometry snapshot: after each frame, the absolute rectangles of the nodes that
// carry a geometry key, held process-wide for readers on any thread.
//
// A snapshot is immutable once published; a reader keeps the one it took until it lets go,
// while the next frame replaces the held one under the lock.
#pragma once

#include <quorvel_compositor/mounted.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel_ui::geometria {

using quorvel_compositor::Rect;

struct Medido {
  std::uint64_t key { 0 };
  Rect rect {};
  std::size_t index { 0 };  // position in the mounted list
  bool operator==(const Medido&) const = default;
};

struct Geometria {
  std::vector<Medido> medidos {};  // pre-order
  std::uint64_t cuadro { 0 };      // the publication's number, from 1

  // The rectangle of the first entry with `key`.
  [[nodiscard]] std::optional<Rect> rect(std::uint64_t key) const;
};

// Numbers the snapshot and makes it the latest.
void publicar_geometria(Geometria snapshot);

// Publishes the keyed rectangles of a frame. A frame without any is published (as an empty
// snapshot) only once something has been published before, so it clears a stale one.
void publicar_de(quorvel_compositor::NodeList nodes, const quorvel_compositor::ComputedLayout& layout);

// The latest snapshot, or none before the first publication.
[[nodiscard]] std::shared_ptr<const Geometria> geometria();

}  // namespace quorvel_ui::geometria
