// Requests the X server refuses because another program's window is gone, or one of ours that
// another client destroyed, as the real layer hands them over: the outcome of the operation that
// made them, a window closed, or the end of the run only for the main window.
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_window.hpp"  // last: the X headers' macros clash with the test framework
#include <X11/Xatom.h>
#include <test_support/x_drag.hpp>

namespace {

using namespace std::chrono_literals;
using window::LoopEvent;
using window::Refusal;
using window::RefusalOutcome;

// What the layer handed over in the waits so far.
struct Seen {
  std::vector<Refusal> refusals;
  std::vector<window::WindowEventFor> events;
  std::optional<window::DisplayLost> lost;

  [[nodiscard]] bool refused(RefusalOutcome outcome) const {
    for (const Refusal& r : refusals) {
      if (r.outcome == outcome) return true;
    }
    return false;
  }
  [[nodiscard]] bool destroyed(window::WindowId id) const {
    for (const auto& e : events) {
      if (e.window == id && std::holds_alternative<window::Destroyed>(e.event)) return true;
    }
    return false;
  }
  [[nodiscard]] std::string said() const {
    std::string text;
    for (const Refusal& r : refusals) text += r.text + "; ";
    if (lost) text += "lost: " + lost->why;
    return text;
  }
};

// The real layer's windows, and another client's connection to the same display.
class Refusals : public WithXDisplay {
 protected:
  void SetUp() override {
    WithXDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto made = window::create_sdl_backend();
    ASSERT_TRUE(made) << made.error();
    backend_ = std::move(*made);
  }

  ::testing::AssertionResult open(window::WindowId& id, const char* title) {
    auto made = backend_->create_window({ .title = title, .width = 200, .height = 100, .visible = true });
    if (!made) return ::testing::AssertionFailure() << made.error();
    id = *made;
    return ::testing::AssertionSuccess();
  }

  // One wait of the layer, as a running program's pass: it goes on using its main window (a
  // frame's requests), then takes what is ready.
  void pass(window::WindowId main) {
    cursor_text_ = !cursor_text_;
    backend_->set_cursor(main, cursor_text_ ? window::CursorIcon::Text : window::CursorIcon::Default);
    std::vector<LoopEvent> out;
    ASSERT_TRUE(backend_->wait(std::chrono::steady_clock::now() + 20ms, false, out));
    for (LoopEvent& e : out) {
      if (auto* r = std::get_if<Refusal>(&e)) seen_.refusals.push_back(std::move(*r));
      if (auto* w = std::get_if<window::WindowEventFor>(&e)) seen_.events.push_back(std::move(*w));
      if (auto* l = std::get_if<window::DisplayLost>(&e)) seen_.lost = std::move(*l);
    }
  }

  // Passes until `done` holds or the display is lost; false on timeout.
  bool pass_until(window::WindowId main, const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      pass(main);
      if (done()) return true;
      if (seen_.lost) return false;
    }
    return false;
  }

  // Lets every request the layer sent so far be answered, and takes the answers: after this no
  // refusal of them is still on its way.
  void settle(window::WindowId main) {
    const auto x = x_window_of(*backend_, main);
    if (x) XSync(x->display, False);
    pass(main);
    pass(main);
  }

  // Passes until the window is mapped.
  ::testing::AssertionResult mapped(window::WindowId main, window::WindowId id) {
    const auto x = x_window_of(*backend_, id);
    if (!x) return ::testing::AssertionFailure() << "not an X11 window";
    if (pass_until(main, [&] {
          XWindowAttributes a {};
          return XGetWindowAttributes(display_, x->window, &a) && a.map_state == IsViewable;
        })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window was never mapped";
  }

  // A window of the other client's, never mapped.
  ::Window other_window() { return XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0); }

  std::unique_ptr<window::Backend> backend_;
  Seen seen_;
  bool cursor_text_ { false };
};

// Another program asks for our clipboard and destroys its window before our answer: the answer
// is dropped, and the program goes on with its window.
TEST_F(Refusals, AClipboardRequesterThatVanishesBeforeTheAnswerDropsTheAnswer) {
  window::WindowId main = 0;
  ASSERT_TRUE(open(main, "clipboard"));
  backend_->set_clipboard_text("semilla 1234");
  const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
  ASSERT_TRUE(pass_until(main, [&] { return XGetSelectionOwner(display_, clipboard) != 0; }))
      << "the clipboard never became ours; " << seen_.said();

  // Asked and gone before the layer looks again, as when the program is busy or stopped.
  const ::Window asker = other_window();
  XConvertSelection(display_, clipboard, XInternAtom(display_, "UTF8_STRING", False),
                    XInternAtom(display_, "ANSWER", False), asker, CurrentTime);
  XDestroyWindow(display_, asker);
  XSync(display_, False);

  EXPECT_TRUE(pass_until(main, [&] { return seen_.refused(RefusalOutcome::ClipboardAnswerDropped); }))
      << "the dropped answer was never handed over; " << seen_.said();
  settle(main);
  EXPECT_FALSE(seen_.lost) << seen_.lost->why;
  // The answer's property and its notice are refused alike: one dropped answer.
  ASSERT_EQ(seen_.refusals.size(), 1u) << seen_.said();
  EXPECT_EQ(seen_.refusals.front().error.rfind("BadWindow", 0), 0u) << seen_.said();

  // The clipboard still answers the next program that asks.
  const ::Window next = other_window();
  XSelectInput(display_, next, PropertyChangeMask);
  XConvertSelection(display_, clipboard, XInternAtom(display_, "UTF8_STRING", False),
                    XInternAtom(display_, "ANSWER", False), next, CurrentTime);
  XSync(display_, False);
  XEvent answer {};
  EXPECT_TRUE(pass_until(main, [&] {
    return XCheckTypedWindowEvent(display_, next, SelectionNotify, &answer) == True;
  })) << "the next request was never answered; " << seen_.said();
  EXPECT_NE(answer.xselection.property, 0u) << "the next request was refused";
  XDestroyWindow(display_, next);
}

// A drag from another program comes over our window and its source is gone before our replies:
// the drag ends, and the program goes on.
TEST_F(Refusals, ADragWhoseSourceIsGoneEnds) {
  window::WindowId main = 0;
  ASSERT_TRUE(open(main, "drag"));
  ASSERT_TRUE(mapped(main, main));
  const auto own = x_window_of(*backend_, main);

  const ::Window source = other_window();
  int x = 0;
  int y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display_, own->window, DefaultRootWindow(display_), 100, 50, &x, &y, &child);
  test_support::send_drag_start(display_, own->window, source, x, y);
  XDestroyWindow(display_, source);
  XSync(display_, False);

  EXPECT_TRUE(pass_until(main, [&] { return seen_.refused(RefusalOutcome::DragEnded); }))
      << "the ended drag was never handed over; " << seen_.said();
  settle(main);
  EXPECT_FALSE(seen_.lost) << seen_.lost->why;
  ASSERT_EQ(seen_.refusals.size(), 1u) << seen_.said();
  EXPECT_EQ(seen_.refusals.front().outcome, RefusalOutcome::DragEnded);
}

// Another client destroys a second window of ours: that window is reported destroyed, once, its
// destruction by its owner refuses nothing it reports, and the main window goes on.
TEST_F(Refusals, ASecondWindowDestroyedByAnotherClientIsReportedDestroyedAndTheMainOneGoesOn) {
  window::WindowId main = 0;
  window::WindowId second = 0;
  ASSERT_TRUE(open(main, "main"));
  ASSERT_TRUE(open(second, "second"));
  ASSERT_TRUE(mapped(main, second));
  const auto x = x_window_of(*backend_, second);

  XDestroyWindow(display_, x->window);
  XSync(display_, False);
  // The program goes on using the second window too until it hears of it.
  ASSERT_TRUE(pass_until(main, [&] {
    backend_->set_cursor(second, window::CursorIcon::Pointer);
    return seen_.destroyed(second);
  })) << "the second window was never reported destroyed; " << seen_.said();
  backend_->destroy_window(second);
  settle(main);
  EXPECT_FALSE(seen_.lost) << seen_.lost->why;
  EXPECT_TRUE(seen_.refusals.empty()) << seen_.said();
  std::size_t reports = 0;
  for (const auto& e : seen_.events) reports += e.window == second && std::holds_alternative<window::Destroyed>(e.event);
  EXPECT_EQ(reports, 1u);
}

// A request on another program's window that never existed is refused: the request is dropped,
// and the program goes on.
TEST_F(Refusals, ARequestOnAWindowThatIsNotOursIsDropped) {
  window::WindowId main = 0;
  ASSERT_TRUE(open(main, "foreign"));
  const auto own = x_window_of(*backend_, main);
  ASSERT_TRUE(own) << "not an X11 window";
  // The library's own connection, as its answers use it: a property of a window gone before.
  const ::Window gone = other_window();
  XDestroyWindow(display_, gone);
  XSync(display_, False);
  const unsigned char byte = 1;
  XChangeProperty(own->display, gone, XInternAtom(own->display, "PRUEBA", False), XA_STRING, 8, PropModeReplace, &byte,
                  1);
  EXPECT_TRUE(pass_until(main, [&] { return seen_.refused(RefusalOutcome::RequestDropped); }))
      << "the refusal was never handed over; " << seen_.said();
  settle(main);
  EXPECT_FALSE(seen_.lost) << seen_.lost->why;
  ASSERT_EQ(seen_.refusals.size(), 1u) << seen_.said();
  EXPECT_EQ(seen_.refusals.front().request, "X_ChangeProperty");
}

}  // namespace
