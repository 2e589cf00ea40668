/*
 * Destroys the window exactly once: a move empties the source's backend, so its destructor does
 * nothing.
 */
#include "quorvel_ui/eventloop/detail/state.hpp"

#include <utility>

namespace quorvel_ui {

WindowGuard::WindowGuard(WindowGuard&& o) noexcept : backend_(std::exchange(o.backend_, nullptr)), id_(o.id_) {}

WindowGuard::~WindowGuard() {
  if (backend_ != nullptr) backend_->destroy_window(id_);
}

}  // namespace quorvel_ui
