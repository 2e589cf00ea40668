/*
 * Puts text on the clipboard through the window backend.
 */
#include "quorvel_ui/eventloop/detail/runtime.hpp"

namespace quorvel_ui {

void copy_to_clipboard(window::Backend& backend, std::string_view text) { backend.set_clipboard_text(text); }

}  // namespace quorvel_ui
