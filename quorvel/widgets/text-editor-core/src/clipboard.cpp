/*
 * Holds a clipboard's text in memory; a text that is not valid UTF-8 leaves the old one standing.
 */
#include "text_editor_core/clipboard.hpp"

#include <rope/utf8.hpp>

namespace quorvel_widget_text_editor_core {

MemClipboard::MemClipboard(std::string_view text) { set(text); }

void MemClipboard::set(std::string_view text) {
  if (rope::utf8::is_valid(text)) text_ = std::string(text);
}

}  // namespace quorvel_widget_text_editor_core
