/*
 * Changes the real process environment and checks which folders come back. Values stay set after a
 * test, so each test sets the variables its own checks depend on.
 */
#include "dirs/dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

void set(const char* name, const char* value) {
  // Null removes the variable, a separate case from an empty string; the 1 lets setenv replace
  // what an earlier case left.
  if (value) ::setenv(name, value, 1); else ::unsetenv(name);
}

TEST(Dirs, XdgOverHomeAndRelativeValuesIgnored) {
  struct Case {
    const char* home;
    const char* xdg_data;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/home/u", nullptr, "/home/u/.local/share"},
      {"/home/u", "/data", "/data"},
      {"/home/u", "relative/data", "/home/u/.local/share"},
      {"/home/u", "", "/home/u/.local/share"},
      {nullptr, "/data", "/data"},
      {nullptr, nullptr, std::nullopt},
      {"", "rel", std::nullopt},
      {"relative/home", nullptr, std::nullopt},
      {"relative/home", "/data", "/data"},
  };
  for (const auto& c : cases) {
    set("HOME", c.home);
    set("XDG_DATA_HOME", c.xdg_data);
    auto got = dirs::data_home();
    if (c.expected) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->string(), *c.expected);
    } else {
      // With HOME empty and XDG_DATA_HOME "rel", for example, both are passed over and no folder
      // is left to return.
      EXPECT_FALSE(got.has_value());
    }
  }
}

TEST(Dirs, EachFolderHasItsOwnFallback) {
  set("HOME", "/h");
  set("XDG_CONFIG_HOME", nullptr);
  set("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(dirs::config_home()->string(), "/h/.config");
  EXPECT_EQ(dirs::state_home()->string(), "/h/.local/state");
  set("XDG_STATE_HOME", "/s");
  // HOME is still /h, so this shows the variable winning over the fallback.
  EXPECT_EQ(dirs::state_home()->string(), "/s");
}

// For callers that need text, a value that is not valid UTF-8 is passed over like an unset one.
TEST(Dirs, UnicodeOnlyPassesOverValuesThatAreNotUtf8) {
  set("HOME", "/home/u");
  set("XDG_DATA_HOME", "/da\xFFta");
  // The byte 0xFF never occurs in UTF-8, yet the default Values::Any keeps it unchanged.
  EXPECT_EQ(dirs::data_home()->string(), "/da\xFFta");
  EXPECT_EQ(dirs::data_home(dirs::Values::Unicode)->string(), "/home/u/.local/share");
  set("HOME", "/ho\xFFme");
  EXPECT_FALSE(dirs::data_home(dirs::Values::Unicode).has_value());
  set("XDG_DATA_HOME", nullptr);
}

}  // namespace
