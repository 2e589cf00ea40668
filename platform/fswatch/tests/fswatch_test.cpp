/*
 * Runs real watchers on a temporary directory and checks what their handlers receive. Inbox stores
 * events on the watcher's thread and wakes the test, which waits for a given kind and path instead
 * of sleeping for a fixed time. The last test also counts the process's threads to see that each
 * watcher starts one and takes it down again.
 */
#include "fswatch/fswatch.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fswatch {
namespace {

using namespace std::chrono_literals;

// Collects what the handler receives.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Event> events;
  int errors{0};

  Handler handler() {
    // Captures this, so the Inbox must outlive the watcher; the tests declare it first, which
    // destroys it last.
    return [this](const tl::expected<Event, Error>& r) {
      std::lock_guard lock(mutex);
      if (r) {
        events.push_back(*r);
      } else {
        ++errors;
      }
      arrived.notify_all();
    };
  }

  // Waits until an event of `kind` for `path` has arrived.
  bool wait_for(EventKind kind, const std::filesystem::path& path) {
    std::unique_lock lock(mutex);
    // Events are kept, so one that arrived before the call also counts. The wait gives up after
    // three seconds and returns false.
    return arrived.wait_for(lock, 3s, [&] {
      for (const Event& e : events) {
        if (e.kind == kind && !e.paths.empty() && e.paths[0] == path) return true;
      }
      return false;
    });
  }

  // Looks only at what has arrived so far and matches direct entries of the directory, so a caller
  // must first know that delivery has got far enough.
  bool any_under(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex);
    for (const Event& e : events) {
      for (const auto& p : e.paths) {
        if (p.parent_path() == dir) return true;
      }
    }
    return false;
  }
};

class FsWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path;
  }
  test_support::TempDir dir_;
  std::filesystem::path root_;
};

// Linux lists one entry per thread of the process in this directory.
std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(FsWatch, ReportsChangesOfTheDirectoryEntries) {
  Inbox inbox;
  auto watcher = Watcher::create(inbox.handler());
  ASSERT_TRUE(watcher) << watcher.error().message();
  ASSERT_TRUE(watcher->watch(root_));

  const auto file = root_ / "a.json";
  // The temporary stream closes at the end of the statement, so this one line creates, writes and
  // closes the file.
  std::ofstream(file) << "{}";
  EXPECT_TRUE(inbox.wait_for(EventKind::Create, file));
  EXPECT_TRUE(inbox.wait_for(EventKind::Modify, file));
  EXPECT_TRUE(inbox.wait_for(EventKind::Access, file));  // closed after writing

  // A save through rename: the new name is modified into place.
  const auto temp = root_ / "a.json.tmp";
  std::ofstream(temp) << "[]";
  std::filesystem::rename(temp, file);
  EXPECT_TRUE(inbox.wait_for(EventKind::Modify, file));
  EXPECT_TRUE(inbox.wait_for(EventKind::Modify, temp));  // renamed away

  std::filesystem::remove(file);
  EXPECT_TRUE(inbox.wait_for(EventKind::Remove, file));
  EXPECT_EQ(inbox.errors, 0);
}

TEST_F(FsWatch, DoesNotDescendIntoSubdirectories) {
  Inbox inbox;
  auto watcher = Watcher::create(inbox.handler());
  ASSERT_TRUE(watcher);
  // Made before the watch starts, so its own creation is not reported.
  std::filesystem::create_directory(root_ / "sub");
  ASSERT_TRUE(watcher->watch(root_));
  std::ofstream(root_ / "sub" / "inner") << "x";
  std::ofstream(root_ / "marker") << "x";
  // Records of one inotify instance arrive in order. The marker is written after the inner file,
  // so once it shows up, any event for the inner file would already be in the inbox.
  ASSERT_TRUE(inbox.wait_for(EventKind::Create, root_ / "marker"));
  EXPECT_FALSE(inbox.any_under(root_ / "sub"));
}

TEST_F(FsWatch, FailuresAndShutdown) {
  const std::size_t before = thread_count();
  {
    Inbox inbox;
    auto watcher = Watcher::create(inbox.handler());
    ASSERT_TRUE(watcher);
    EXPECT_EQ(thread_count(), before + 1);
    const auto missing = watcher->watch(root_ / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    std::ofstream(root_ / "file") << "x";
    EXPECT_FALSE(watcher->watch(root_ / "file"));  // not a directory

    // A throwing handler does not stop delivery.
    std::atomic<int> calls{0};
    // The counter is declared before this watcher and so outlives the thread that increments it.
    auto throwing = Watcher::create([&](const tl::expected<Event, Error>&) {
      ++calls;
      throw std::runtime_error("handler failed");
    });
    ASSERT_TRUE(throwing);
    ASSERT_TRUE(throwing->watch(root_));
    ASSERT_TRUE(watcher->watch(root_));
    std::ofstream(root_ / "one") << "x";
    // Waiting for the first file to be closed before writing the second keeps their events apart,
    // so the throwing handler is called again after it has already thrown.
    ASSERT_TRUE(inbox.wait_for(EventKind::Access, root_ / "one"));
    std::ofstream(root_ / "two") << "x";
    ASSERT_TRUE(inbox.wait_for(EventKind::Access, root_ / "two"));
    // The inbox belongs to the other watcher and says nothing about this one's progress, so the
    // counter is polled for up to 300 × 10 ms, or 3 seconds.
    for (int i = 0; i < 300 && calls.load() < 2; ++i) std::this_thread::sleep_for(10ms);
    // Replacing the value with an error destroys the Watcher it held, so the count is final when
    // it is checked.
    throwing = tl::unexpected(std::error_code());  // joins its thread
    EXPECT_GE(calls, 2);
  }
  // Destroying a watcher joins its thread.
  EXPECT_EQ(thread_count(), before);
}

}  // namespace
}  // namespace fswatch
