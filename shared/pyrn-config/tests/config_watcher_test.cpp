#include "atomic_file/atomic_file.hpp"
#include "config_dir_fixture.hpp"
#include "pyrn_config/config_watcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace pyrn_config {
namespace {

using namespace std::chrono_literals;

// Drift is off in every file written here, so only file changes call back.
constexpr const char* QUIET = R"({"theme_drift": false, "lang": "v0"})";

class Watcher : public testing::ConfigDirTest {
 protected:
  struct Calls {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<PyrnConfig> configs;
  };

  void SetUp() override {
    ConfigDirTest::SetUp();
    write("config.json", QUIET);
  }

  void TearDown() override {
    if (hold_) hold_->release();
    stop();
    ConfigDirTest::TearDown();
  }

  // Holds the first callback until `release`, keeping the debounce thread from looking at the
  // changes made meanwhile.
  struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered{false};
    bool released{false};

    void enter() {
      std::unique_lock lock(mutex);
      if (entered) return;
      entered = true;
      changed.notify_all();
      changed.wait_for(lock, 60s, [&] { return released; });
    }
    bool wait_entered() {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, 60s, [&] { return entered; });
    }
    void release() {
      std::lock_guard lock(mutex);
      released = true;
      changed.notify_all();
    }
  };

  void start() {
    auto token = std::make_shared<int>(0);
    alive_ = token;
    auto watcher = ConfigWatcher::spawn([calls = calls_, hold = hold_, token](PyrnConfig c) {
      {
        std::lock_guard lock(calls->mutex);
        calls->configs.push_back(std::move(c));
        calls->arrived.notify_all();
      }
      if (hold) hold->enter();
    });
    ASSERT_TRUE(watcher) << watcher.error().text();
    ASSERT_TRUE(watcher->has_thread());
    watcher_.emplace(std::move(*watcher));
    // Let the debounce thread make its first load before the test changes anything.
    std::this_thread::sleep_for(50ms);
  }

  // Drops the watcher and waits for the debounce thread to let go of its callback.
  bool stop() {
    watcher_.reset();
    for (int i = 0; i < 300 && !alive_.expired(); ++i) std::this_thread::sleep_for(10ms);
    return alive_.expired();
  }

  // The callbacks seen once `n` have arrived (or `limit` passed) and a further quiet period
  // has passed.
  std::vector<PyrnConfig> settle(std::size_t n, std::chrono::milliseconds limit = 3s) {
    std::unique_lock lock(calls_->mutex);
    calls_->arrived.wait_for(lock, limit, [&] { return calls_->configs.size() >= n; });
    lock.unlock();
    std::this_thread::sleep_for(400ms);
    lock.lock();
    return calls_->configs;
  }

  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  std::shared_ptr<Hold> hold_;  // none: no callback is held
  std::optional<ConfigWatcher> watcher_;
  std::weak_ptr<int> alive_;
};

TEST_F(Watcher, OneSaveGivesOneCallback) {
  start();
  write("config.json", R"({"theme_drift": false, "lang": "v1"})");
  const auto calls = settle(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].lang, "v1");
  EXPECT_FALSE(calls[0].theme_drift);
}

// Eight saves of both files made while the debounce thread is held in the callback of the save
// before them: however slowly the machine makes them, all of them are waiting when it looks
// again, so they are one burst to it, and it calls back once for them with what the files hold
// after the last.
TEST_F(Watcher, ABurstOfSavesGivesOneCallback) {
  hold_ = std::make_shared<Hold>();
  start();
  write("config.json", R"({"theme_drift": false, "lang": "antes"})");
  ASSERT_TRUE(hold_->wait_entered()) << "the save before the burst never called back";
  for (int i = 1; i <= 8; ++i) {
    write(i % 2 == 0 ? "config.json" : "context.json",
          R"({"theme_drift": false, "lang": "v)" + std::to_string(i) + "\"}");
  }
  hold_->release();
  const auto calls = settle(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].lang, "antes");
  EXPECT_EQ(calls[1].lang, "v7");  // the context file's last value overrides the user file's
}

TEST_F(Watcher, OtherFilesOfTheFolderAreNotWatched) {
  start();
  write("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  write("otro.json", "{}");
  EXPECT_TRUE(settle(1, 400ms).empty());
}

TEST_F(Watcher, SaveThroughRenameIsSeen) {
  start();
  PyrnConfig config = PyrnConfig::load();
  config.lang = "renamed";
  ASSERT_TRUE(atomic_file::replace(dir() / "config.json",
                                   std::string(R"({"theme_drift": false, "lang": "renamed"})"),
                                   atomic_file::Mode::Private));
  const auto calls = settle(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], config);
}

TEST_F(Watcher, DroppingEndsTheThreadsAndCreatesTheFolder) {
  std::filesystem::remove_all(dir());
  start();
  EXPECT_TRUE(std::filesystem::is_directory(dir()));
  EXPECT_TRUE(stop());
  write("config.json", R"({"theme_drift": false, "lang": "late"})");
  EXPECT_TRUE(settle(1, 400ms).empty());
}

TEST_F(Watcher, NoFolderKnown) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  const auto watcher = ConfigWatcher::spawn([](PyrnConfig) {});
  ASSERT_FALSE(watcher);
  EXPECT_EQ(watcher.error().kind, ConfigErrorKind::NoDirs);
}

}  // namespace
}  // namespace pyrn_config
