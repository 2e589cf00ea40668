// `ConfigWatcher`: calls back with freshly loaded settings after the user or context settings
// file changes, once per burst of changes (200 ms of quiet), and, while theme drift is on,
// whenever the drift step moves.
//
// One change-notifier thread per watched file feeds an unbounded channel; one debounce thread
// ("pyrn-config-deb") drains it, reloads and calls the callback, one call at a time. Dropping
// the watcher stops the notifiers, which disconnects the channel: a waiting debounce thread
// ends at once, a busy one at its next wait. The debounce thread is detached, not joined.
#pragma once

#include "fswatch/fswatch.hpp"
#include "pyrn_config/config.hpp"
#include "pyrn_config/config_error.hpp"

#include <tl/expected.hpp>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace pyrn_config {

class ConfigWatcher {
 public:
  // Called on the debounce thread only; it may be called any number of times.
  using Callback = std::function<void(PyrnConfig)>;

  // Watches "config.json" and "context.json" of the configuration folder, creating the folder
  // when it is missing. Fails with NoDirs without a folder, Io when it cannot be created, Watch
  // when the notifier fails. A debounce thread that cannot start leaves a watcher that never
  // calls back.
  [[nodiscard]] static tl::expected<ConfigWatcher, ConfigError> spawn(Callback callback);

  // Whether the debounce thread was started.
  [[nodiscard]] bool has_thread() const noexcept { return thread_.has_value(); }

 private:
  ConfigWatcher() = default;

  std::vector<fswatch::Watcher> watchers_;  // the user file's first, then the context file's
  std::optional<std::thread::id> thread_;
};

}  // namespace pyrn_config
