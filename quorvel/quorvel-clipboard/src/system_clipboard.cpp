#include "quorvel_clipboard/system_clipboard.hpp"

#include <rope/utf8.hpp>

#include <SDL.h>

namespace quorvel_clipboard {
namespace {

// SDL counts references on each subsystem, so every adapter may hold one of its own. The
// library would otherwise take over SIGINT and SIGTERM while any adapter lives, turning them into
// quit events that only its own event loop reads: a program with a clipboard and no such loop
// could then no longer be interrupted or terminated.
bool acquire() noexcept {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

SystemClipboard::SystemClipboard() : handle_(acquire()) {}

SystemClipboard::SystemClipboard(const SystemClipboard& /*other*/)
    : quorvel_widget_text_editor_core::Clipboard(), handle_(acquire()) {}

SystemClipboard& SystemClipboard::operator=(const SystemClipboard& other) {
  // Like a copy, take a fresh handle; it is taken before the old one goes, so the service is
  // never shut down in between (which would drop what this process put on the clipboard).
  if (this != &other) {
    bool fresh = acquire();
    release();
    handle_ = fresh;
  }
  return *this;
}

SystemClipboard::~SystemClipboard() { release(); }

void SystemClipboard::release() noexcept {
  if (handle_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  handle_ = false;
}

std::optional<std::string> SystemClipboard::get() {
  if (!handle_) return std::nullopt;
  char* raw = SDL_GetClipboardText();
  if (raw == nullptr) return std::nullopt;
  std::string text(raw);
  SDL_free(raw);
  // SDL answers an empty text for "no text" and for a failed read alike.
  if (text.empty() || !rope::utf8::is_valid(text)) return std::nullopt;
  return text;
}

void SystemClipboard::set(std::string_view text) {
  if (!handle_ || !rope::utf8::is_valid(text)) return;
  std::string copy(text);
  (void)SDL_SetClipboardText(copy.c_str());
}

}  // namespace quorvel_clipboard
