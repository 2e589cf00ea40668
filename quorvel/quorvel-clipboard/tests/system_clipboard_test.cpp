// Needs a display (run under Xvfb): the round trips go through the real system clipboard.
#include "quorvel_clipboard/system_clipboard.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

using quorvel_clipboard::SystemClipboard;

TEST(SystemClipboard, RoundTrip) {
  SystemClipboard clip;
  quorvel_widget_text_editor_core::Clipboard& c = clip;
  const char* texts[] = {"plain", "l\u00edneas\ncon \u20ac y \U0001F600", "  \t spaced \r\n"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    c.set(t);
    EXPECT_EQ(c.get(), t);
    EXPECT_EQ(c.get(), t);  // reading does not consume
  }
}

TEST(SystemClipboard, CopiesShareOnlyTheSystemClipboard) {
  SystemClipboard first;
  first.set("from the first");
  {
    SystemClipboard second = first;
    EXPECT_EQ(second.get(), "from the first");
    second.set("from the second");
  }
  // The copy's handle is gone; the first adapter still has its own.
  EXPECT_EQ(first.get(), "from the second");
  SystemClipboard third;
  third = first;
  third.set("from the third");
  EXPECT_EQ(first.get(), "from the third");
}

TEST(SystemClipboard, EmptyTextIsNone) {
  SystemClipboard clip;
  clip.set("");
  EXPECT_EQ(clip.get(), std::nullopt);
}

TEST(SystemClipboard, InvalidUtf8IsRefusedBothWays) {
  SystemClipboard clip;
  clip.set("kept");
  clip.set("bad\xC3");
  EXPECT_EQ(clip.get(), "kept");
  // Another program may leave bytes that are not UTF-8 on the clipboard.
  ASSERT_EQ(SDL_SetClipboardText("caf\xE9"), 0);
  EXPECT_EQ(clip.get(), std::nullopt);
}

// SIGINT and SIGTERM still end the program while an adapter lives.
TEST(SystemClipboard, LeavesTheProgramsSignalsAlone) {
  SystemClipboard clip;
  clip.set("held");
  for (const int senal : {SIGINT, SIGTERM}) {
    struct sigaction ahora {};
    ASSERT_EQ(sigaction(senal, nullptr, &ahora), 0);
    EXPECT_EQ(ahora.sa_handler, SIG_DFL) << "signal " << senal << " was taken over";
  }
}

TEST(SystemClipboardDeathTest, WithoutDisplayBehavesLikeNull) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SystemClipboard clip;
        clip.set("x");
        std::exit(clip.get().has_value() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
