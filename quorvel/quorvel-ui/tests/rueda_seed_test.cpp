// Seeding runs once per process, so each case runs in a child process of its own.
#include "quorvel_ui/rueda.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using quorvel_entrada::SentidoRueda;
using namespace std::chrono_literals;

// Replaces the whole file, so a later call must repeat each key it wants to keep. The temporary
// stream closes at the end of its statement, so the text is written out before the caller goes on.
void write_settings(const std::filesystem::path& xdg, const std::string& json) {
  std::filesystem::create_directories(xdg / "pyrn");
  std::ofstream(xdg / "pyrn" / "config.json") << json;
}

// Polls every 10 ms because the edit is picked up at some later moment; returns false once the
// limit passes without the wanted direction.
bool wait_for(SentidoRueda raton, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (quorvel_entrada::politica_rueda().raton == raton) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class RuedaSeed : public ::testing::Test {
 protected:
  // The threadsafe style starts the test binary afresh for the child instead of only forking, so
  // the child reaches the statement with nothing seeded.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  test_support::TempDir home;
};

// Exit code 1 means the first seeding was wrong, 2 that the edit never arrived. The first file
// omits the mouse key, so the mouse starts classic and its change can only come from the second
// file.
TEST_F(RuedaSeed, ReadsTheSettingsAndFollowsAnEditOfTheUserFile) {
  EXPECT_EXIT(
      {
        ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        write_settings(home.path, R"({"entrada": {"rueda_touchpad": "natural"}})");
        quorvel_ui::sembrar_politica_rueda();
        auto p = quorvel_entrada::politica_rueda();
        if (p.raton != SentidoRueda::Clasico || p.touchpad != SentidoRueda::Natural) std::_Exit(1);
        write_settings(home.path, R"({"entrada": {"rueda_raton": "natural", "rueda_touchpad": "natural"}})");
        if (!wait_for(SentidoRueda::Natural, 20s)) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The file asks for natural, so a classic result shows it was not applied.
TEST_F(RuedaSeed, TheFamilysDesktopKeepsClassicAndReadsNothing) {
  EXPECT_EXIT(
      {
        ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME: TolSen", 1);
        write_settings(home.path, R"({"entrada": {"rueda_raton": "natural"}})");
        quorvel_ui::sembrar_politica_rueda();
        if (quorvel_entrada::politica_rueda().raton != SentidoRueda::Clasico) std::_Exit(1);
        // A second call changes nothing, whatever the environment says now.
        ::unsetenv("XDG_CURRENT_DESKTOP");
        quorvel_ui::sembrar_politica_rueda();
        if (quorvel_entrada::politica_rueda().raton != SentidoRueda::Clasico) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
