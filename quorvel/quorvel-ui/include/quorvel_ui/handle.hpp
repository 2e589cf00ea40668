// `Handle`: the application's way back into the runtime (periodic timers, quitting), and
// `UserEvent`, what other threads post into the event loop.
//
// A handle is copied freely and used from any thread. The runtime's own handle is a `Proxy`
// on the loop's queue; `Detached` and `Callback` handles are for other hosts of the toolkit.
#pragma once

#include <window/user_queue.hpp>

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel_ui {

// ---- What the accessibility adapter asks of the runtime.
enum class AccessibilityAction : std::uint8_t { Click, Focus, Expand, Collapse, ScrollIntoView };
namespace a11y_event {
struct InitialTreeRequested {};
struct ActionRequested {
  AccessibilityAction action { AccessibilityAction::Click };
  std::uint64_t target { 0 };  // the node id of the published tree
};
struct Deactivated {};
}  // namespace a11y_event
struct AccessibilityEvent {
  std::uint64_t window { 0 };
  std::variant<a11y_event::InitialTreeRequested, a11y_event::ActionRequested, a11y_event::Deactivated> request;
};

// ---- User events, in their fixed order.
namespace user_event {
template <class Msg>
struct App {
  Msg message;
};
struct Quit {
  // The signal whose close request this is (SIGTERM, SIGINT, SIGHUP), 0 for any other quit.
  int signal { 0 };
};
struct OpenWindow {
  std::uint64_t id { 0 };
  std::string title;
  std::uint32_t width { 0 };   // logical pixels
  std::uint32_t height { 0 };
};
struct CloseWindow {
  std::uint64_t id { 0 };
};
struct SetMinimized {
  bool minimized { false };
};
struct SetFullscreen {
  bool fullscreen { false };
};
struct Noop {};
struct Accessibility {
  AccessibilityEvent event;
};
struct FileDrop {
  std::filesystem::path path;
};
struct RequestPath {
  std::function<void(std::optional<std::filesystem::path>)> reply;
};
}  // namespace user_event

template <class Msg>
using UserEvent = std::variant<user_event::App<Msg>, user_event::Quit, user_event::OpenWindow,
                               user_event::CloseWindow, user_event::SetMinimized, user_event::SetFullscreen,
                               user_event::Noop, user_event::Accessibility, user_event::FileDrop,
                               user_event::RequestPath>;

namespace detail {
// Ends the process through the fatal-error hook (the thread could not be started).
[[noreturn]] void spawn_failed() noexcept;
}  // namespace detail

enum class HandleKind : std::uint8_t { Proxy, Detached, Callback };

template <class Msg>
class Handle {
 public:
  using Sender = window::UserSender<UserEvent<Msg>>;
  using Sink = std::shared_ptr<const std::function<void(Msg)>>;

  // Connected to nothing.
  Handle() = default;
  [[nodiscard]] static Handle proxy(Sender sender) {
    Handle h;
    h.kind_ = HandleKind::Proxy;
    h.sender_ = std::move(sender);
    return h;
  }
  [[nodiscard]] static Handle callback(std::function<void(Msg)> sink) {
    Handle h;
    h.kind_ = HandleKind::Callback;
    h.sink_ = std::make_shared<const std::function<void(Msg)>>(std::move(sink));
    return h;
  }
  [[nodiscard]] Handle with_stop_flag(std::shared_ptr<std::atomic<bool>> stop) && {
    stop_ = std::move(stop);
    return std::move(*this);
  }

  [[nodiscard]] HandleKind kind() const { return kind_; }
  [[nodiscard]] const Sender& sender() const { return sender_; }
  [[nodiscard]] const std::shared_ptr<std::atomic<bool>>& stop_flag() const { return stop_; }

  // Starts a thread that, every `interval` after its previous message, calls `f` and posts the
  // message it makes. A `Proxy` thread ends quietly once the loop has ended; a `Detached`
  // handle starts nothing. Late wake-ups are not caught up. Failing to start the thread is
  // fatal.
  template <class Rep, class Period, class F>
    requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, Msg> &&
             std::move_constructible<F>
  void spawn_periodic(std::chrono::duration<Rep, Period> interval, F f) const {
    if (kind_ == HandleKind::Detached) return;
    auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(interval);
    try {
      if (kind_ == HandleKind::Proxy) {
        std::thread([sender = sender_, period, f = std::move(f)]() mutable {
          while (true) {
            std::this_thread::sleep_for(period);
            if (!sender.send(user_event::App<Msg> { Msg(f()) })) return;  // the loop has ended
          }
        }).detach();
      } else {
        std::thread([sink = sink_, period, f = std::move(f)]() mutable {
          while (true) {
            std::this_thread::sleep_for(period);
            (*sink)(Msg(f()));
          }
        }).detach();
      }
    } catch (...) {
      detail::spawn_failed();
    }
  }

  // Sets the stop flag when there is one; a `Proxy` handle also asks the loop to leave (behind
  // the events already posted), ignoring a loop that is already gone.
  void quit() const {
    if (stop_) stop_->store(true, std::memory_order_seq_cst);
    if (kind_ == HandleKind::Proxy) (void)sender_.send(user_event::Quit {});
  }

 private:
  HandleKind kind_ { HandleKind::Detached };
  Sender sender_ {};
  Sink sink_ {};
  std::shared_ptr<std::atomic<bool>> stop_ {};
};

}  // namespace quorvel_ui
