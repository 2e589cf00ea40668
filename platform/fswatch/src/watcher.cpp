/*
 * Reads inotify records on a background thread and hands them to the handler as events. The thread
 * sleeps in poll on two descriptors, the inotify instance and an eventfd that tells it to stop,
 * and splits each read into records. A map from watch descriptor to directory, filled by callers
 * and read by the thread under a mutex, turns a record's bare name into a path.
 */
#include "fswatch/fswatch.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fswatch {
namespace {

// IN_ONLYDIR is a flag rather than an event: it makes adding a watch fail when the path is not a
// directory.
constexpr std::uint32_t MASK = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The first match wins, so a mask with several bits gives one kind. IN_IGNORED matches no test and
// ends as Other.
EventKind kind_of(std::uint32_t mask) {
  if (mask & IN_Q_OVERFLOW) return EventKind::Rescan;
  if (mask & IN_CREATE) return EventKind::Create;
  if (mask & (IN_DELETE | IN_DELETE_SELF)) return EventKind::Remove;
  if (mask & (IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) {
    return EventKind::Modify;
  }
  if (mask & IN_CLOSE_WRITE) return EventKind::Access;
  return EventKind::Other;
}

}  // namespace

// Lives on the heap so that its address, which the thread holds as a raw pointer, stays the same
// when the Watcher is moved.
struct Watcher::Impl {
  int inotify{-1};
  int wake{-1};  // an eventfd written to stop the thread
  Handler handler;
  std::mutex mutex;
  std::unordered_map<int, std::filesystem::path> directories;  // by watch descriptor
  std::thread thread;

  // Join comes before the closes, because the thread still polls and reads both descriptors until
  // it returns. After a failed create there is no thread to join, and descriptors still at -1 are
  // skipped.
  ~Impl() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    if (inotify >= 0) ::close(inotify);
    if (wake >= 0) ::close(wake);
  }

  void deliver(const tl::expected<Event, Error>& result) {
    try {
      handler(result);
    } catch (...) {
      // A handler's failure must not end the thread (or the process).
    }
  }

  void fail(const char* what, int error) {
    deliver(tl::unexpected(Error{std::string(what) + ": " + std::strerror(error)}));
  }

  // Turns one buffer of inotify records into events.
  void dispatch(const char* buffer, std::size_t size) {
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= size) {
      inotify_event header;
      std::memcpy(&header, buffer + offset, sizeof header);
      const char* name = buffer + offset + sizeof(inotify_event);
      // The length includes the padding after the name: with a 16-byte header, "a.json" padded to
      // 16 bytes advances the offset by 32, and strnlen below finds the 6 real characters.
      offset += sizeof(inotify_event) + header.len;
      if (offset > size) break;

      Event event{.kind = kind_of(header.mask), .paths = {}};
      // An overflow record belongs to no watch, so it skips the lookup and is delivered without
      // paths.
      if (event.kind != EventKind::Rescan) {
        // Released before deliver, so the handler can call watch without deadlocking on this
        // mutex.
        std::lock_guard lock(mutex);
        const auto it = directories.find(header.wd);
        if (it == directories.end()) continue;
        const std::size_t length = header.len == 0 ? 0 : ::strnlen(name, header.len);
        event.paths.push_back(length == 0 ? it->second
                                          : it->second / std::string(name, length));
        // IN_IGNORED is the last record of a watch, so its entry goes once the path has been
        // copied.
        if (header.mask & IN_IGNORED) directories.erase(it);
      }
      deliver(event);
    }
  }

  void run() {
    ::pthread_setname_np(::pthread_self(), "fswatch");
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{.fd = inotify, .events = POLLIN, .revents = 0},
                     {.fd = wake, .events = POLLIN, .revents = 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        fail("poll", errno);
        return;
      }
      // Tested before the inotify descriptor, so a stop request wins over events still waiting,
      // which are then not delivered.
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(inotify, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        fail("read", errno);
        return;
      }
      dispatch(buffer, static_cast<std::size_t>(n));
    }
  }
};

Watcher::Watcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

tl::expected<Watcher, std::error_code> Watcher::create(Handler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  impl->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (impl->inotify < 0) return tl::unexpected(last_error());
  impl->wake = ::eventfd(0, EFD_CLOEXEC);
  if (impl->wake < 0) return tl::unexpected(last_error());
  try {
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return tl::unexpected(error.code());
  }
  return Watcher(std::move(impl));
}

tl::expected<void, std::error_code> Watcher::watch(const std::filesystem::path& directory) {
  // Held across both steps: otherwise the thread could read a record of the new watch before its
  // directory is stored, and dispatch would drop it.
  std::lock_guard lock(impl_->mutex);
  const int wd = ::inotify_add_watch(impl_->inotify, directory.c_str(), MASK);
  if (wd < 0) return tl::unexpected(last_error());
  // Watching the same directory again yields the same descriptor, so this replaces the stored path
  // instead of adding an entry.
  impl_->directories[wd] = directory;
  return {};
}

}  // namespace fswatch
