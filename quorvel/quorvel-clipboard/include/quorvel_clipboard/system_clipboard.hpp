// The editing core's clipboard contract on the system clipboard, plain text only.
//
// The adapter holds at most one handle on the platform's clipboard service (a reference on
// the windowing layer's video subsystem); it keeps no clipboard content and no lock between
// calls. Without a handle (no display, the platform refused) it behaves like `NullClipboard`.
// No call reports an error: a failed or empty read is the absence of a text, and a failed
// write is dropped. Text that is not valid UTF-8 never crosses, in either direction.
//
// Thread safety: UI thread only, like every windowing call.
#pragma once

#include <text_editor_core/clipboard.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvel_clipboard {

class SystemClipboard final : public quorvel_widget_text_editor_core::Clipboard {
 public:
  // Asks the platform for a handle, keeping none when it refuses.
  SystemClipboard();
  // A copy asks for a fresh handle of its own; the two share nothing.
  SystemClipboard(const SystemClipboard& other);
  SystemClipboard& operator=(const SystemClipboard& other);
  ~SystemClipboard() override;

  // The system clipboard's current text; nothing without a handle, when the read fails, when
  // the clipboard holds no text (or an empty one) or text that is not valid UTF-8.
  [[nodiscard]] std::optional<std::string> get() override;
  // Replaces the system clipboard's content by `text`; nothing happens without a handle or when
  // `text` is not valid UTF-8.
  void set(std::string_view text) override;

 private:
  void release() noexcept;
  bool handle_{false};
};

}  // namespace quorvel_clipboard
