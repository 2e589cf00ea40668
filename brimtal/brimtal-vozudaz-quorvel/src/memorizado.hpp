// A part of the screen that is built, mounted and laid out again only when what it reads
// changed: `lugar` is an empty view with the part's own size and flex factors, which holds the
// part's place in the tree; the compositor lays the part out inside it and splices the nodes
// it kept in every frame while `deps` and the place's size stay the same. The builder runs
// while the frame is built, so it may read the model the view was made from.
#pragma once

#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/view.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace brimtal_vozudaz_quorvel {

inline quorvel_compositor::View<Msg> memorizado(quorvel_compositor::View<Msg> lugar, std::uint64_t clave,
                                               std::uint64_t deps,
                                               std::function<quorvel_compositor::View<Msg>()> construir) {
  return std::move(lugar).memo(quorvel_compositor::MemoNode<Msg>{
      .builder = std::make_shared<const std::function<quorvel_compositor::View<Msg>()>>(std::move(construir)),
      .key = clave,
      .deps = deps});
}

}  // namespace brimtal_vozudaz_quorvel
