// Directory change notification on inotify.
//
// A `Watcher` owns one inotify instance and one thread that reads it and calls the handler for
// every event or error, always on that thread and one call at a time. Directories are watched
// without descending into subdirectories. Destroying the watcher stops and joins its thread,
// so the handler is never called afterwards; it must not destroy its own watcher.
//
// Thread safety: `watch` may be called from any thread while events are delivered.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fswatch {

enum class EventKind : std::uint8_t {
  Create,  // a name appeared
  Modify,  // contents or attributes changed, or a name was renamed away or into place
  Remove,  // a name (or the watched directory) was deleted
  Access,  // a file open for writing was closed
  Other,   // a watch ended (its directory is gone or unmounted)
  Rescan,  // the kernel's queue overflowed: events were lost, anything may have changed
};

struct Event {
  EventKind kind{EventKind::Other};
  std::vector<std::filesystem::path> paths;  // the watched directory joined with the name
};

struct Error {
  std::string text;
};

using Handler = std::function<void(const tl::expected<Event, Error>&)>;

class Watcher {
 public:
  // Creates the instance and starts its thread. An exception thrown by the handler is dropped.
  [[nodiscard]] static tl::expected<Watcher, std::error_code> create(Handler handler);

  // Starts watching the entries of `directory` (not its subdirectories).
  [[nodiscard]] tl::expected<void, std::error_code> watch(const std::filesystem::path& directory);

  Watcher(Watcher&&) noexcept;
  Watcher& operator=(Watcher&&) noexcept;
  ~Watcher();

 private:
  struct Impl;
  explicit Watcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fswatch
