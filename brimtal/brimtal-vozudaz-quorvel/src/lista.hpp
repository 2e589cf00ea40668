// Builds a list of child views from a handful of views, moving each in.
#pragma once

#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/view.hpp>

#include <utility>
#include <vector>

namespace brimtal_vozudaz_quorvel {

template <class... V>
std::vector<quorvel_compositor::View<Msg>> lista(V&&... v) {
  std::vector<quorvel_compositor::View<Msg>> out;
  out.reserve(sizeof...(V));
  (out.push_back(std::forward<V>(v)), ...);
  return out;
}

}  // namespace brimtal_vozudaz_quorvel
