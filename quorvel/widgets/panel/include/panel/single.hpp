// A child list holding one view, for the builders of the floating widgets: `children` takes a
// vector, and an initializer list would copy the subtree.
#pragma once

#include "quorvel_compositor/view.hpp"

#include <utility>
#include <vector>

namespace quorvel_widget_panel {

template <quorvel_compositor::Message Msg>
[[nodiscard]] std::vector<quorvel_compositor::View<Msg>> single(quorvel_compositor::View<Msg> view) {
  std::vector<quorvel_compositor::View<Msg>> out;
  out.push_back(std::move(view));
  return out;
}

}  // namespace quorvel_widget_panel
