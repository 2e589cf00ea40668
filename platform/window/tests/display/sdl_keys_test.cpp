// Key presses sent through the X server reach the real layer as one event with their text.
#include "window/event_loop.hpp"
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

// Last: the X headers define macros (None, Bool) that clash with the test framework.
#include "x_window.hpp"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace window;
using namespace std::chrono_literals;

namespace {

// Collects keyboard events and input-method commits of the loop.
struct Keys : Handler {
  std::vector<KeyboardInput> keys;
  std::vector<std::string> commits;
  std::function<void(EventLoop&)> step;
  void resumed(EventLoop&) override {}
  void window_event(EventLoop&, WindowId, const WindowEvent& e) override {
    if (const auto* k = std::get_if<KeyboardInput>(&e)) keys.push_back(*k);
    if (const auto* ime = std::get_if<Ime>(&e)) {
      if (const auto* c = std::get_if<ImeCommit>(&ime->event)) commits.push_back(c->text);
    }
  }
  void user_wake(EventLoop&) override {}
  void about_to_wait(EventLoop& loop) override {
    if (step) step(loop);
    loop.set_control_flow(WaitUntil { loop.now() + 20ms });
  }
};

class SdlKeys : public WithXDisplay {
 protected:
  void send(KeySym sym, bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), press ? True : False, 0);
    XFlush(display_);
  }
  void tap(std::initializer_list<KeySym> held, KeySym sym) {
    for (KeySym h : held) send(h, true);
    send(sym, true);
    send(sym, false);
    for (KeySym h : held) send(h, false);
  }
};

TEST_F(SdlKeys, PressesCarryTheirTextAndArrowsCarryNone) {
  auto backend = create_sdl_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error();
  EventLoop loop(std::move(*backend));
  auto id = loop.backend().create_window({ .title = "keys", .width = 200, .height = 100, .visible = true });
  ASSERT_TRUE(id.has_value()) << id.error();
  loop.backend().focus_window(*id);

  Keys handler;
  int phase = 0;
  auto start = std::chrono::steady_clock::now();
  handler.step = [&](EventLoop& l) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (phase == 0 && elapsed > 500ms) {
      // The window must have the keyboard focus before keys are sent.
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      auto* sdl = static_cast<SDL_Window*>(l.backend().native_window(*id));
      if (SDL_GetWindowWMInfo(sdl, &info) == SDL_TRUE) {
        XSetInputFocus(display_, info.info.x11.window, RevertToParent, CurrentTime);
        XFlush(display_);
      }
      phase = 1;
    } else if (phase == 1 && elapsed > 700ms) {
      tap({}, XK_space);
      tap({ XK_Shift_L }, XK_g);
      tap({}, XK_Right);
      phase = 2;
    } else if (phase == 2 && (handler.keys.size() >= 8 || elapsed > 10s)) {
      l.exit();
    }
  };
  ASSERT_TRUE(loop.run(handler));

  std::vector<KeyboardInput> presses;
  for (const auto& k : handler.keys) {
    if (k.state == ElementState::Pressed && !std::holds_alternative<NamedKey>(k.logical_key)) presses.push_back(k);
    if (k.state == ElementState::Pressed && std::get_if<NamedKey>(&k.logical_key) &&
        std::get<NamedKey>(k.logical_key).name != "Shift") {
      presses.push_back(k);
    }
  }
  ASSERT_EQ(presses.size(), 3u) << handler.keys.size() << " key events";
  EXPECT_EQ(presses[0].logical_key, LogicalKey(NamedKey { "Space" }));
  EXPECT_EQ(presses[0].text, std::optional<std::string>(" "));
  EXPECT_EQ(presses[1].logical_key, LogicalKey(CharacterKey { "G" }));
  EXPECT_EQ(presses[1].text, std::optional<std::string>("G"));
  EXPECT_EQ(presses[2].logical_key, LogicalKey(NamedKey { "ArrowRight" }));
  EXPECT_EQ(presses[2].text, std::nullopt);
  // The text went with the presses, not as separate commits.
  EXPECT_TRUE(handler.commits.empty());
}

// Another thread's wake-up can be queued between a press and its text (the library locks its
// queue per event, and the game's 30 Hz tick wakes the loop all the time): the text still goes
// with the press, and no separate commit follows.
TEST_F(SdlKeys, AWakeUpBetweenAPressAndItsTextLeavesTheTextWithThePress) {
  auto backend = create_sdl_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error();
  Backend& b = **backend;
  auto id = b.create_window({ .title = "keys", .width = 200, .height = 100, .visible = true });
  ASSERT_TRUE(id.has_value()) << id.error();
  const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(b.native_window(*id)));
  std::vector<LoopEvent> out;
  b.wait(std::nullopt, true, out);  // the window's own first events
  out.clear();

  SDL_Event press {};
  press.type = SDL_KEYDOWN;
  press.key.windowID = window;
  press.key.state = SDL_PRESSED;
  press.key.keysym.sym = SDLK_r;
  press.key.keysym.scancode = SDL_SCANCODE_R;
  SDL_Event text {};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window;
  std::strcpy(text.text.text, "r");
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  b.waker()();
  b.waker()();
  ASSERT_EQ(SDL_PushEvent(&text), 1);
  b.wait(std::nullopt, true, out);

  std::vector<KeyboardInput> keys;
  std::vector<std::string> commits;
  for (const auto& e : out) {
    const auto* w = std::get_if<WindowEventFor>(&e);
    if (w == nullptr) continue;
    if (const auto* k = std::get_if<KeyboardInput>(&w->event)) keys.push_back(*k);
    if (const auto* ime = std::get_if<Ime>(&w->event)) {
      if (const auto* c = std::get_if<ImeCommit>(&ime->event)) commits.push_back(c->text);
    }
  }
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].logical_key, LogicalKey(CharacterKey { "r" }));
  EXPECT_EQ(keys[0].text, std::optional<std::string>("r"));
  EXPECT_TRUE(commits.empty()) << commits.front();
}

}  // namespace
