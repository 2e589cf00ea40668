/*
 * Publishes the rectangles of the nodes that carry a geometry key as immutable snapshots, numbered
 * from 1. Each new snapshot replaces the latest under a mutex, and readers share ownership of the
 * one they took, so later frames do not change it.
 */
#include "quorvel_ui/geometria.hpp"

#include <atomic>
#include <mutex>

namespace quorvel_ui::geometria {

namespace {

std::atomic<std::uint64_t> CUADRO { 0 };

struct Holder {
  std::mutex mutex;
  std::shared_ptr<const Geometria> latest;
};

Holder& holder() {
  static Holder h;
  return h;
}

}  // namespace

// If a key is repeated, the first node in list order wins.
std::optional<Rect> Geometria::rect(std::uint64_t key) const {
  for (const Medido& m : medidos) {
    if (m.key == key) return m.rect;
  }
  return std::nullopt;
}

void publicar_geometria(Geometria snapshot) {
  snapshot.cuadro = CUADRO.fetch_add(1) + 1;
  auto next = std::make_shared<const Geometria>(std::move(snapshot));
  std::shared_ptr<const Geometria> previous;
  {
    std::lock_guard lock(holder().mutex);
    previous = std::exchange(holder().latest, std::move(next));
  }
  // `previous` is released outside the lock; readers that hold it keep it alive.
}

void publicar_de(quorvel_compositor::NodeList nodes, const quorvel_compositor::ComputedLayout& layout) {
  Geometria g;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::optional<std::uint64_t>& key = nodes[i].rare_props().geometry_key;
    if (!key) continue;
    if (const std::optional<Rect> r = layout.get(nodes[i].layout)) g.medidos.push_back({ .key = *key, .rect = *r, .index = i });
  }
  // Once something has been published, an empty snapshot must go out too, or readers would keep
  // seeing rectangles of nodes that are gone.
  if (g.medidos.empty() && CUADRO.load() == 0) return;
  publicar_geometria(std::move(g));
}

// Null until the first publication.
std::shared_ptr<const Geometria> geometria() {
  std::lock_guard lock(holder().mutex);
  return holder().latest;
}

}  // namespace quorvel_ui::geometria
