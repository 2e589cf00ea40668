// A fresh, empty XDG_CONFIG_HOME for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace pyrn_config::testing {

// The environment belongs to the whole process, so tests using this fixture must not run side by
// side in one process. A derived SetUp or TearDown must call the one here.
class ConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old values are saved before being overwritten, so TearDown can put them back.
    saved_xdg_ = env("XDG_CONFIG_HOME");
    saved_home_ = env("HOME");
    root_ = temp_.path;
    ::setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
  }

  void TearDown() override {
    restore("XDG_CONFIG_HOME", saved_xdg_);
    restore("HOME", saved_home_);
  }

  // Only a path: the folder does not exist until a write or the code under test creates it.
  std::filesystem::path dir() const { return root_ / "xdg" / "pyrn"; }

  void write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(dir());
    std::ofstream(dir() / name, std::ios::binary) << content;
  }

  // A missing file gives no value, while an empty file gives an empty string.
  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(dir() / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  // A variable that was unset before is removed again, because an empty value is not the same as
  // none.
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  test_support::TempDir temp_;
  std::filesystem::path root_;

 private:
  std::optional<std::string> saved_xdg_;
  std::optional<std::string> saved_home_;
};

}  // namespace pyrn_config::testing
