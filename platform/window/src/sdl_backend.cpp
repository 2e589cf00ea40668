#include "window/sdl.hpp"

#include "display_connection.hpp"
#include "sdl_keys.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <X11/Xcursor/Xcursor.h>
#include <fmt/format.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <cmath>
#include <map>
#include <set>

namespace window {
namespace {

std::atomic<bool> g_created { false };

struct ShapeChoice {
  const char* theme_name;  // the cursor theme's name, tried first where the library has no shape
  SDL_SystemCursor nearest;
  bool library_has_it;
};

// Indexed by CursorIcon.
constexpr std::array<ShapeChoice, CURSOR_ICON_COUNT> SHAPES = { {
    { "default", SDL_SYSTEM_CURSOR_ARROW, true },
    { "pointer", SDL_SYSTEM_CURSOR_HAND, true },
    { "text", SDL_SYSTEM_CURSOR_IBEAM, true },
    { "crosshair", SDL_SYSTEM_CURSOR_CROSSHAIR, true },
    { "move", SDL_SYSTEM_CURSOR_SIZEALL, true },
    { "grab", SDL_SYSTEM_CURSOR_HAND, false },
    { "grabbing", SDL_SYSTEM_CURSOR_HAND, false },
    { "not-allowed", SDL_SYSTEM_CURSOR_NO, true },
    { "copy", SDL_SYSTEM_CURSOR_ARROW, false },
    { "no-drop", SDL_SYSTEM_CURSOR_NO, false },
    { "wait", SDL_SYSTEM_CURSOR_WAIT, true },
    { "progress", SDL_SYSTEM_CURSOR_WAITARROW, true },
    { "help", SDL_SYSTEM_CURSOR_ARROW, false },
    { "col-resize", SDL_SYSTEM_CURSOR_SIZEWE, false },
    { "row-resize", SDL_SYSTEM_CURSOR_SIZENS, false },
    { "ew-resize", SDL_SYSTEM_CURSOR_SIZEWE, true },
    { "ns-resize", SDL_SYSTEM_CURSOR_SIZENS, true },
    { "nesw-resize", SDL_SYSTEM_CURSOR_SIZENESW, true },
    { "nwse-resize", SDL_SYSTEM_CURSOR_SIZENWSE, true },
    { "zoom-in", SDL_SYSTEM_CURSOR_CROSSHAIR, false },
    { "zoom-out", SDL_SYSTEM_CURSOR_CROSSHAIR, false },
} };

// A cursor from the desktop's cursor theme, or null when the theme has no such image.
SDL_Cursor* theme_cursor(const char* name) {
  XcursorImage* image = XcursorLibraryLoadImage(name, nullptr, 24);
  if (image == nullptr) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels, static_cast<int>(image->width),
                                                            static_cast<int>(image->height), 32,
                                                            static_cast<int>(image->width * 4), SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* cursor = nullptr;
  if (surface != nullptr) {
    cursor = SDL_CreateColorCursor(surface, static_cast<int>(image->xhot), static_cast<int>(image->yhot));
    SDL_FreeSurface(surface);
  }
  XcursorImageDestroy(image);
  return cursor;
}

TouchPhase touch_phase(Uint32 type) {
  switch (type) {
    case SDL_FINGERDOWN: return TouchPhase::Started;
    case SDL_FINGERUP: return TouchPhase::Ended;
    default: return TouchPhase::Moved;
  }
}

class SdlBackend final : public Backend {
 public:
  // What wakes a wait from other threads (see `waker`).
  struct Wake {
    int fd { -1 };
    explicit Wake(int descriptor) : fd(descriptor) {}
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() { ::close(fd); }
  };

  explicit SdlBackend(std::shared_ptr<Wake> wake) : wake_(std::move(wake)) {}
  ~SdlBackend() override {
    // On a broken connection the library's window calls may never return, and once the main
    // window is gone what the process held of the display goes with the process.
    if (lost_ || main_gone_) return;
    for (auto& [id, window] : windows_) SDL_DestroyWindow(window);
    for (SDL_Cursor* c : cursors_) {
      if (c != nullptr) SDL_FreeCursor(c);
    }
    // The library, on its way out, gives the refusals back to Xlib's default handler, which
    // ends the process at the first one it reads: those of the requests just sent (on a window
    // another client destroyed) are read here first.
    settle_protocol_errors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  tl::expected<WindowId, std::string> create_window(const WindowAttributes& a) override {
    Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     static_cast<int>(a.width), static_cast<int>(a.height), flags);
    if (w == nullptr) return tl::unexpected(std::string(SDL_GetError()));
    // The library takes no limit on one side alone: the other side's least is then 1.
    if (a.min_width > 0 || a.min_height > 0) {
      SDL_SetWindowMinimumSize(w, static_cast<int>(std::max<std::uint32_t>(a.min_width, 1)),
                               static_cast<int>(std::max<std::uint32_t>(a.min_height, 1)));
    }
    let_connection_take_a_frame(w);
    // All windows share the library's one connection.
    if (windows_.empty()) {
      report_connection_loss(w, lost_);
      refused_ = report_protocol_errors(w);
      connection_ = connection_socket(w);
    }
    WindowId id = SDL_GetWindowID(w);
    windows_[id] = w;
    if (main_ == 0) main_ = id;
    return id;
  }
  void destroy_window(WindowId id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    // The server's refusals of requests sent on it before it went are no news.
    remember(gone_, x_window_of(it->second));
    SDL_DestroyWindow(it->second);
    windows_.erase(it);
    destroyed_.erase(id);
    if (id == main_) main_ = 0;
  }
  void set_visible(WindowId id, bool visible) override {
    if (SDL_Window* w = find(id)) visible ? SDL_ShowWindow(w) : SDL_HideWindow(w);
  }
  void set_ime_allowed(WindowId id, bool allowed) override {
    if (find(id) == nullptr) return;
    // Text input itself stays on (key presses carry their text through it); only the
    // composition events are announced.
    pending_.push_back(WindowEventFor { id, allowed ? Ime { ImeEnabled {} } : Ime { ImeDisabled {} } });
  }
  void set_minimized(WindowId id, bool minimized) override {
    if (SDL_Window* w = find(id)) minimized ? SDL_MinimizeWindow(w) : SDL_RestoreWindow(w);
  }
  void set_fullscreen(WindowId id, bool fullscreen) override {
    if (SDL_Window* w = find(id)) SDL_SetWindowFullscreen(w, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  void focus_window(WindowId id) override {
    if (SDL_Window* w = find(id)) SDL_RaiseWindow(w);
  }
  void set_cursor(WindowId id, CursorIcon icon) override {
    if (find(id) == nullptr) return;
    auto index = static_cast<std::size_t>(icon);
    if (index >= CURSOR_ICON_COUNT) return;
    if (!loaded_[index]) {
      loaded_[index] = true;
      const ShapeChoice& shape = SHAPES[index];
      SDL_Cursor* c = shape.library_has_it ? nullptr : theme_cursor(shape.theme_name);
      if (c == nullptr) c = SDL_CreateSystemCursor(shape.nearest);
      cursors_[index] = c;
    }
    if (cursors_[index] != nullptr) SDL_SetCursor(cursors_[index]);
  }
  void pre_present_notify(WindowId) override {}
  PhysicalSize inner_size(WindowId id) const override {
    SDL_Window* w = find(id);
    if (w == nullptr) return {};
    int width = 0;
    int height = 0;
    SDL_Vulkan_GetDrawableSize(w, &width, &height);
    return { static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0)) };
  }
  double scale_factor(WindowId id) const override {
    SDL_Window* w = find(id);
    if (w == nullptr) return 1.0;
    int lw = 0;
    int lh = 0;
    SDL_GetWindowSize(w, &lw, &lh);
    PhysicalSize p = inner_size(id);
    return lw > 0 && p.width > 0 ? static_cast<double>(p.width) / lw : 1.0;
  }
  std::optional<ScreenPosition> position(WindowId id) const override {
    SDL_Window* w = find(id);
    if (w == nullptr) return std::nullopt;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    return ScreenPosition { x, y };
  }
  void* native_window(WindowId id) const override { return find(id); }
  void set_clipboard_text(std::string_view text) override {
    std::string copy(text);
    (void)SDL_SetClipboardText(copy.c_str());
  }

  Instant now() const override { return std::chrono::steady_clock::now(); }

  tl::expected<void, std::string> wait(std::optional<Instant> deadline, bool poll, std::vector<LoopEvent>& out) override {
    // Broken, or the main window gone, during the last pass (a frame's calls) or during this
    // wait: nothing else follows.
    const auto lost = [&] {
      take_refusals(out);
      if (!lost_ && !main_gone_) return false;
      out.clear();
      if (lost_) {
        out.push_back(DisplayLost { DisplayLostCause::ConnectionBroke,
                                    "the connection to the X server broke (the server ended or cut it)" });
      } else {
        out.push_back(DisplayLost { DisplayLostCause::MainWindowDestroyed, main_why_ });
      }
      return true;
    };
    if (lost()) return {};
    for (LoopEvent& e : pending_) out.push_back(std::move(e));
    pending_.clear();
    SDL_Event event;
    bool have = SDL_PollEvent(&event) == 1;
    if (!have && !poll && out.empty()) {
      if (auto waited = wait_for_something(deadline); !waited) return waited;
      have = SDL_PollEvent(&event) == 1;
    }
    while (have && !lost_ && !main_gone_) {
      translate(event, out);
      have = SDL_PollEvent(&event) == 1;
    }
    (void)lost();
    return {};
  }

  // Other threads wake a wait through the counter, never through the library's own event push:
  // that writes a wake-up message on a second display connection of the library's, whose break
  // would end the process from inside the pushing thread, where no lost display can be a value.
  std::function<void()> waker() override {
    return [wake = wake_] {
      const std::uint64_t one = 1;
      (void)!::write(wake->fd, &one, sizeof one);
    };
  }

 private:
  // Sleeps until the display's connection has something to read (or breaks), a waker was
  // called, or the deadline passed. The library's queue was found empty just before, and what
  // the connection had already delivered was read into it then.
  tl::expected<void, std::string> wait_for_something(std::optional<Instant> deadline) {
    while (!lost_) {
      int timeout = -1;
      if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now()).count();
        if (left <= 0) return {};
        timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
      }
      // Before the first window the connection is not known: look at the library again soon.
      if (connection_ < 0) timeout = timeout < 0 ? 10 : std::min(timeout, 10);
      pollfd fds[2] = { { connection_, POLLIN, 0 }, { wake_->fd, POLLIN, 0 } };
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return tl::unexpected(std::string(std::strerror(errno)));
      }
      if (fds[1].revents != 0) {
        std::uint64_t count = 0;
        (void)!::read(wake_->fd, &count, sizeof count);
      }
      return {};
    }
    return {};
  }

  // What the X server refused since the last look, each as the outcome of the operation that
  // made it. The library's answers to other programs name their windows, which the events they
  // answer named before (see `note`): every event is translated before this runs.
  void take_refusals(std::vector<LoopEvent>& out) {
    if (refused_ == nullptr || !refused_->any()) return;
    for (ProtocolError& error : refused_->take()) {
      if (const auto own = own_window(error.resource)) {
        if (names_a_gone_window(error, error.resource)) {
          window_gone(*own, fmt::format("another X client destroyed the window: {}", error.text()), out);
          continue;
        }
      } else if (contains(gone_, error.resource)) {
        continue;  // a window known to be gone: said when it went
      }
      RefusalOutcome outcome = RefusalOutcome::RequestDropped;
      if (contains(requesters_, error.resource)) {
        outcome = RefusalOutcome::ClipboardAnswerDropped;
      } else if (contains(drag_sources_, error.resource)) {
        outcome = RefusalOutcome::DragEnded;
      }
      // One answer is several requests (the property, then the word that it is there): the
      // first refusal says the window is gone, and the operation's outcome once.
      if (names_a_gone_window(error, error.resource)) remember(gone_, error.resource);
      out.push_back(Refusal { outcome, error.request, error.error, error.text() });
    }
  }

  // The window of ours beneath that X window, if any.
  std::optional<WindowId> own_window(unsigned long x) const {
    if (x == 0) return std::nullopt;
    for (const auto& [id, window] : windows_) {
      if (x_window_of(window) == x) return id;
    }
    return std::nullopt;
  }

  // A window of ours is gone from the server: the main window ends the run, any other is closed
  // as its own close request would close it, by whoever owns it, once.
  void window_gone(WindowId id, std::string why, std::vector<LoopEvent>& out) {
    if (id == main_) {
      if (!main_gone_) main_why_ = std::move(why);
      main_gone_ = true;
      return;
    }
    if (!destroyed_.insert(id).second) return;
    remember(gone_, x_window_of(find(id)));
    out.push_back(WindowEventFor { id, Destroyed {} });
  }

  // What an event of the window system says of the windows the library's answer will name.
  void note(const SDL_SysWMmsg* message, std::vector<LoopEvent>& out) {
    const std::optional<WindowNamed> named = window_named_by(message);
    if (!named) return;
    switch (named->role) {
      case WindowRole::ClipboardRequester: return remember(requesters_, named->window);
      case WindowRole::DragSource: return remember(drag_sources_, named->window);
      case WindowRole::Destroyed:
        if (const auto own = own_window(named->window)) window_gone(*own, "another X client destroyed the window", out);
        return;
    }
  }

  // The last few windows of a kind: enough for the answers still in flight.
  static constexpr std::size_t REMEMBERED = 32;
  static void remember(std::vector<unsigned long>& windows, unsigned long x) {
    if (x == 0 || contains(windows, x)) return;
    if (windows.size() == REMEMBERED) windows.erase(windows.begin());
    windows.push_back(x);
  }
  static bool contains(const std::vector<unsigned long>& windows, unsigned long x) {
    return std::find(windows.begin(), windows.end(), x) != windows.end();
  }

  SDL_Window* find(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
  }

  void push(std::vector<LoopEvent>& out, Uint32 window, WindowEvent e) {
    if (windows_.count(window) == 0 || destroyed_.count(window) != 0) return;  // a window already destroyed
    out.push_back(WindowEventFor { window, std::move(e) });
  }

  void update_modifiers(std::vector<LoopEvent>& out, Uint32 window, Uint16 mod) {
    Modifiers m = sdl::modifiers_of(mod);
    if (m == modifiers_) return;
    modifiers_ = m;
    push(out, window, ModifiersChanged { m });
  }

  // The text of a press, which the library queues right behind it.
  std::optional<std::string> text_behind(Uint32 window) {
    constexpr int LOOK_AHEAD = 16;
    SDL_Event ahead[LOOK_AHEAD];
    const int n = SDL_PeepEvents(ahead, LOOK_AHEAD, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
      if (ahead[i].type != SDL_TEXTINPUT || ahead[i].text.windowID != window) return std::nullopt;
      // Nothing stands before it, so it is the first text in the queue.
      SDL_Event text;
      if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) return std::nullopt;
      return std::string(text.text.text);
    }
    return std::nullopt;
  }

  void translate(const SDL_Event& e, std::vector<LoopEvent>& out) {
    switch (e.type) {
      case SDL_WINDOWEVENT: return window_event(e.window, out);
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        update_modifiers(out, e.key.windowID, e.key.keysym.mod);
        KeyboardInput k { .logical_key = {} };
        k.state = e.type == SDL_KEYDOWN ? ElementState::Pressed : ElementState::Released;
        k.repeat = e.key.repeat != 0;
        if (e.type == SDL_KEYDOWN) k.text = text_behind(e.key.windowID);
        k.logical_key = sdl::logical_key(e.key.keysym, k.text);
        return push(out, e.key.windowID, std::move(k));
      }
      case SDL_TEXTINPUT:
        // Text without a press of its own: the input method finished a composition.
        return push(out, e.text.windowID, Ime { ImeCommit { e.text.text } });
      case SDL_TEXTEDITING: {
        std::string text = e.edit.text;
        auto cursor = sdl::preedit_cursor(text, e.edit.start, e.edit.length);
        return push(out, e.edit.windowID, Ime { ImePreedit { std::move(text), cursor } });
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        return push(out, e.motion.windowID, CursorMoved { physical(e.motion.windowID, e.motion.x),
                                                         physical(e.motion.windowID, e.motion.y) });
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        MouseButton b;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: b.kind = MouseButtonKind::Left; break;
          case SDL_BUTTON_RIGHT: b.kind = MouseButtonKind::Right; break;
          case SDL_BUTTON_MIDDLE: b.kind = MouseButtonKind::Middle; break;
          case SDL_BUTTON_X1: b.kind = MouseButtonKind::Back; break;
          case SDL_BUTTON_X2: b.kind = MouseButtonKind::Forward; break;
          default: b = { MouseButtonKind::Other, e.button.button }; break;
        }
        return push(out, e.button.windowID,
                    MouseInput { b, e.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released });
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        return push(out, e.wheel.windowID,
                    MouseWheel { WheelUnit::Lines, sign * e.wheel.preciseX, sign * e.wheel.preciseY, TouchPhase::Moved });
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Uint32 window = e.tfinger.windowID;
        PhysicalSize size = inner_size(window);
        return push(out, window,
                    Touch { static_cast<std::uint64_t>(e.tfinger.fingerId), touch_phase(e.type),
                            static_cast<double>(e.tfinger.x) * size.width, static_cast<double>(e.tfinger.y) * size.height });
      }
      case SDL_MULTIGESTURE: {
        // The gesture names no window: it belongs to the focused one.
        SDL_Window* focused = SDL_GetKeyboardFocus();
        if (focused == nullptr) return;
        Uint32 window = SDL_GetWindowID(focused);
        if (e.mgesture.dDist != 0.0f) push(out, window, PinchGesture { e.mgesture.dDist, TouchPhase::Moved });
        if (e.mgesture.dTheta != 0.0f) {
          push(out, window, RotationGesture { static_cast<float>(e.mgesture.dTheta * 180.0 / M_PI), TouchPhase::Moved });
        }
        return;
      }
      case SDL_SYSWMEVENT: return note(e.syswm.msg, out);
      case SDL_DROPFILE: {
        std::string path = e.drop.file != nullptr ? e.drop.file : "";
        SDL_free(e.drop.file);
        if (!path.empty()) push(out, e.drop.windowID, DroppedFile { path });
        return;
      }
      default: return;
    }
  }

  double physical(Uint32 window, Sint32 logical) const { return logical * scale_factor(window); }

  void window_event(const SDL_WindowEvent& w, std::vector<LoopEvent>& out) {
    Uint32 id = w.windowID;
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        PhysicalSize size = inner_size(id);
        return push(out, id, Resized { size.width, size.height });
      }
      case SDL_WINDOWEVENT_EXPOSED: return push(out, id, RedrawRequested {});
      case SDL_WINDOWEVENT_MOVED: return push(out, id, Moved { w.data1, w.data2 });
      case SDL_WINDOWEVENT_FOCUS_GAINED: return push(out, id, Focused { true });
      case SDL_WINDOWEVENT_FOCUS_LOST: return push(out, id, Focused { false });
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN: return push(out, id, Occluded { true });
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN: return push(out, id, Occluded { false });
      case SDL_WINDOWEVENT_ENTER: return push(out, id, CursorEntered {});
      case SDL_WINDOWEVENT_LEAVE: return push(out, id, CursorLeft {});
      case SDL_WINDOWEVENT_CLOSE: return push(out, id, CloseRequested {});
      default: return;
    }
  }

  // Shared with every waker handed out, so that one called after the backend is gone writes to
  // no descriptor reused meanwhile.
  std::shared_ptr<Wake> wake_;
  int connection_ { -1 };  // the display connection's socket, once a window exists
  std::atomic<bool> lost_ { false };  // set by Xlib when the connection breaks (see display_connection.hpp)
  // What the X server refused on the connection, once a window exists (see display_connection.hpp).
  ProtocolErrors* refused_ { nullptr };
  std::map<WindowId, SDL_Window*> windows_ {};
  WindowId main_ { 0 };  // the first window made and not destroyed: the application's main window
  bool main_gone_ { false };  // another client destroyed it
  std::string main_why_ {};
  std::set<WindowId> destroyed_ {};  // other windows of ours that another client destroyed
  // X windows of ours that are gone, and other programs' windows that the library's answers
  // name: those that asked for the clipboard, and the sources of drags over our windows.
  std::vector<unsigned long> gone_ {};
  std::vector<unsigned long> requesters_ {};
  std::vector<unsigned long> drag_sources_ {};
  std::vector<LoopEvent> pending_ {};
  std::array<SDL_Cursor*, CURSOR_ICON_COUNT> cursors_ {};
  std::array<bool, CURSOR_ICON_COUNT> loaded_ {};
  Modifiers modifiers_ {};
};

// Whether windows made on the library's video driver of that name can be seen: the off-screen
// and dummy drivers draw nowhere.
bool shows_windows(std::string_view video_driver) { return video_driver != "offscreen" && video_driver != "dummy"; }

}  // namespace

tl::expected<std::unique_ptr<Backend>, std::string> create_sdl_backend() {
  if (g_created.exchange(true)) return tl::unexpected(std::string("an event loop was already created in this process"));
  // The process keeps its own signal handling, touches stay touches and the mouse stays the
  // mouse.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // Every press reaches the window, also one that comes with a change of focus. Otherwise the
  // library drops a press it reads within 10 ms of a focus change, as the click that activated
  // the window; it measures when it reads the events, not when they happened, so a busy program
  // that reads a focus change and a later click in one batch would lose the click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return tl::unexpected(std::string(SDL_GetError()));
  // Without a display the library falls back to drivers that draw nowhere; no window made on
  // them can ever be shown, so they count as no display at all.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver == nullptr || !shows_windows(driver)) {
    std::string error = fmt::format("no display: the only video driver left, {}, shows no window",
                                    driver == nullptr ? "none" : driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return tl::unexpected(std::move(error));
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    std::string error = fmt::format("no wake-up counter: {}", std::strerror(errno));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return tl::unexpected(std::move(error));
  }
  // Text input stays on for the whole run: key presses carry their text through it.
  SDL_StartTextInput();
  // The window system's own events, for the windows they name that the library's answers to
  // them will name too (see `SdlBackend::note`).
  (void)SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::unique_ptr<Backend>(std::make_unique<SdlBackend>(std::make_shared<SdlBackend::Wake>(wake)));
}

}  // namespace window
