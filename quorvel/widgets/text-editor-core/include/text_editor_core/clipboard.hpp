// The clipboard contract of the editing core: plain text only. Callers hold a mutable
// reference to any implementation; all calls come from the UI thread.
//
// Text that comes out of `get` is valid UTF-8: implementations refuse anything else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel_widget_text_editor_core {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; nothing when it holds none or cannot be read.
  [[nodiscard]] virtual std::optional<std::string> get() = 0;
  // Replaces the clipboard's content by a copy of `text`; failures are dropped silently.
  virtual void set(std::string_view text) = 0;

 protected:
  Clipboard() = default;
  Clipboard(const Clipboard&) = default;
  Clipboard& operator=(const Clipboard&) = default;
};

// Holds nothing: `get` always gives nothing, `set` does nothing.
class NullClipboard final : public Clipboard {
 public:
  [[nodiscard]] std::optional<std::string> get() override { return std::nullopt; }
  void set(std::string_view) override {}
};

// Holds one optional text in memory; reading does not consume it.
class MemClipboard final : public Clipboard {
 public:
  MemClipboard() = default;
  // Starts with `text` (nothing when it is not valid UTF-8).
  explicit MemClipboard(std::string_view text);

  [[nodiscard]] std::optional<std::string> get() override { return text_; }
  // Text that is not valid UTF-8 is refused and the held text stays.
  void set(std::string_view text) override;

 private:
  std::optional<std::string> text_;
};

}  // namespace quorvel_widget_text_editor_core
