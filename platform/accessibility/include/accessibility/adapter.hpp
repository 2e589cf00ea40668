// Adapters that publish a window's accessibility tree and deliver assistive tools' requests.
//
// The UI thread calls `update_if_active` after each frame with a way to build the tree; the
// adapter builds it only while an assistive client may listen, so a desktop without one pays
// nothing. Requests come back through the callbacks, which an adapter may call from a thread
// of its own: the receiver must hand them to the UI thread.
#pragma once

#include "accessibility/tree.hpp"

#include <tl/expected.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace accessibility {

struct Callbacks {
  std::function<void(ActionRequest)> action {};  // an assistive tool asks for an action
  std::function<void()> tree_wanted {};          // a client arrived: push the current tree
  std::function<void()> deactivated {};          // the last client left
};

class Adapter {
 public:
  Adapter() = default;
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;
  virtual ~Adapter() = default;

  // Calls `build` and publishes its tree when a client may listen; otherwise does nothing.
  virtual void update_if_active(const std::function<TreeUpdate()>& build) = 0;
  // Where the window's top-left corner lies on the screen, for screen coordinates.
  virtual void set_window_origin(int x, int y) = 0;
};

// Keeps every published tree in memory and lets a test play the assistive tool. Thread-safe.
class RecordingAdapter final : public Adapter {
 public:
  explicit RecordingAdapter(Callbacks callbacks = {}, bool active = true)
      : callbacks_(std::move(callbacks)), active_(active) {}

  void update_if_active(const std::function<TreeUpdate()>& build) override;
  void set_window_origin(int x, int y) override;

  // A client arrives (true) or leaves; arriving asks for the tree.
  void set_active(bool active);
  // Plays an assistive tool's request.
  void request(ActionRequest request) const;

  [[nodiscard]] std::vector<TreeUpdate> updates() const;
  [[nodiscard]] std::size_t update_count() const;
  [[nodiscard]] std::pair<int, int> window_origin() const;

 private:
  Callbacks callbacks_;
  mutable std::mutex mutex_ {};
  bool active_;
  std::vector<TreeUpdate> updates_ {};
  std::pair<int, int> origin_ { 0, 0 };
};

enum class AdapterError : std::uint8_t {
  NoAccessibilityBus,  // the desktop's accessibility bus cannot be reached
  BridgeFailed,        // the bridge is switched off, or another adapter holds it
  ModuleMissing,       // the adapter's module could not be found or loaded
};

[[nodiscard]] const char* describe(AdapterError e);

// Why no adapter was made: the kind, and for a module that could not be found or loaded the
// loader's own words (which file, and what was wrong with it); empty for the other kinds.
struct OpenError {
  AdapterError kind { AdapterError::ModuleMissing };
  std::string reason {};
};

// The kind's text, then the reason when there is one: the one line a program writes about it.
[[nodiscard]] std::string describe(const OpenError& e);

// The desktop's own adapter (AT-SPI through ATK on Linux), serving the bus from a thread of
// its own. `application` names the program to assistive tools. ATK and its bridge live in a
// module of their own, loaded by the first call on a desktop with an accessibility bus: a
// desktop without one never loads them. The bridge registers with the bus on that thread after
// the call has returned; the adapter asks for its first tree (`tree_wanted`) once it is
// registered, and stays inactive when the bus refuses it.
[[nodiscard]] tl::expected<std::unique_ptr<Adapter>, OpenError> open_desktop_adapter(std::string application,
                                                                                     Callbacks callbacks);

}  // namespace accessibility
