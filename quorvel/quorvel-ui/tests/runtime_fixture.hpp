// Runs the test application on the scripted window system and the counting GPU stack.
#pragma once

#include "fake_presenter.hpp"
#include "test_app.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

namespace fake {

using Runtime = quorvel_ui::Runtime<test_app::TestApp>;

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_app::journal() = {};
    // Start-up reads and watches the shared settings: keep them in a folder of the test's own.
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
  }

  // The script to play and the window system's records; valid inside `inspect` and before
  // `run` (the loop owns the backend and drops it when `run` ends).
  window::ScriptedBackend& script() { return *backend_; }

  // Plays the script; `inspect` sees the runtime after the loop ended.
  void run(const std::function<void(Runtime&)>& inspect = {}) {
    auto both = [&](Runtime& r, window::EventLoop&) {
      if (inspect) inspect(r);
    };
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      factory(log),
    };
    quorvel_ui::run_on<test_app::TestApp>(std::move(platform), both);
  }

  std::shared_ptr<PresenterLog> log { std::make_shared<PresenterLog>() };

 private:
  test_support::TempDir settings_;
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

inline window::KeyboardInput key(window::LogicalKey k, window::ElementState state = window::ElementState::Pressed,
                                 std::optional<std::string> text = std::nullopt, bool repeat = false) {
  return window::KeyboardInput { .logical_key = std::move(k), .text = std::move(text), .state = state, .repeat = repeat };
}
inline window::KeyboardInput arrow(std::string name, window::ElementState state = window::ElementState::Pressed) {
  return key(window::NamedKey { std::move(name) }, state);
}

}  // namespace fake
