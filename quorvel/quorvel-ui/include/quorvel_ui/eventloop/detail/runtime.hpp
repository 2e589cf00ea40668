// The object the event loop calls back for everything: resuming builds the main window with
// its GPU stack, every window event is routed, user events are handled, and the idle step
// delivers the runtime's own key repeat and the deferred pointer messages and chooses when
// the loop wakes next. Main thread only; other threads reach it through `UserEvent`s.
#pragma once

#include "quorvel_ui/a11y.hpp"
#include "quorvel_ui/app.hpp"
#include "quorvel_ui/eventloop/detail/perf.hpp"
#include "quorvel_ui/eventloop/detail/pointer.hpp"
#include "quorvel_ui/eventloop/detail/redraw.hpp"
#include "quorvel_ui/eventloop/detail/secondary.hpp"
#include "quorvel_ui/eventloop/detail/state.hpp"
#include "quorvel_ui/eventloop/detail/keyboard.hpp"
#include "quorvel_ui/eventloop/detail/vigia.hpp"
#include "quorvel_ui/timing.hpp"

#include <close_signals/close_signals.hpp>
#include <fatal/fatal.hpp>
#include <thread_hints/thread_hints.hpp>
#include <window/user_queue.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <source_location>
#include <vector>

namespace quorvel_ui {

// Stores the text as the system clipboard's content; the window layer drops every failure.
void copy_to_clipboard(window::Backend& backend, std::string_view text);

template <App A>
class Runtime final : public window::Handler {
 public:
  using Model = typename A::Model;
  using Msg = typename A::Msg;
  using Queue = window::UserQueue<UserEvent<Msg>>;

  // Without an adapter factory the window has no accessibility adapter. `end` ends the process
  // after the application's last word (see `finish`).
  Runtime(Queue& queue, PresenterFactory factory, a11y::AdapterFactory adapters = {},
          std::function<void(int)> end = &end_process)
      : handle_(Handle<Msg>::proxy(queue.sender())),
        queue_(&queue),
        factory_(std::move(factory)),
        adapters_(std::move(adapters)),
        end_(std::move(end)) {}

  // ---- What tests read.
  [[nodiscard]] const std::optional<RuntimeState<A>>& state() const { return state_; }
  [[nodiscard]] std::optional<RuntimeState<A>>& state() { return state_; }
  [[nodiscard]] const std::optional<Model>& kept_state() const { return kept_; }
  [[nodiscard]] Handle<Msg>& handle() { return handle_; }
  [[nodiscard]] const SecondaryWindows<A>& secondaries() const { return secondaries_; }

  // The only way a message made outside a node's handler reaches `update`.
  void dispatch_model(Msg msg, window::EventLoop& loop, std::source_location site = std::source_location::current()) {
    if (!state_) return;
    apply(*state_, std::move(msg), loop, site);
  }

  // ---- The loop's callbacks.
  void resumed(window::EventLoop& loop) override {
    if (state_) return;
    timing_hito("resumed:entrada");
    // Every frame runs on this thread and wakes on it many times (the display server, the GPU
    // queue, the band workers); on a busy machine each wakeup would otherwise wait out another
    // task's slice. Without the hint the frames are the same, only later there.
    (void)thread_hints::short_slices();
    window::Backend& backend = loop.backend();
    constexpr WindowSize least = min_window_size<A>();
    auto id = backend.create_window({ .title = std::string(std::string_view(A::title)),
                                      .width = MAIN_WINDOW_WIDTH,
                                      .height = MAIN_WINDOW_HEIGHT,
                                      .visible = false,
                                      .min_width = least.width,
                                      .min_height = least.height });
    if (!id) fatal::fail(fmt::format("create window: {}", id.error()));
    WindowGuard guard(backend, *id);
    backend.set_ime_allowed(*id, true);
    switch (handle_.kind()) {
      case HandleKind::Proxy: break;
      case HandleKind::Detached: fatal::fail("internal error: entered unreachable code: resumed sin event loop real");
      case HandleKind::Callback:
        fatal::fail("internal error: entered unreachable code: el runtime nunca corre con un handle lifteado");
    }
    // The accessibility adapter exists before the window is first shown; its requests come
    // back as user events.
    std::unique_ptr<accessibility::Adapter> adapter;
    if (adapters_) {
      adapter = adapters_(std::string_view(A::title),
                          a11y::callbacks_posting_to<Msg>(handle_.sender(), static_cast<std::uint64_t>(*id)));
    }
    timing_hito("resumed:antes-de-Hal");
    // The typesetter and the application's first state need no GPU: they are made while the
    // GPU device is, and the first frame waits for the longer of the two, not for their sum.
    std::unique_ptr<quorvel_text::Typesetter> typesetter;
    std::optional<Model> model;
    bool made_meanwhile = false;
    const WhileDeviceIsMade meanwhile = [&] {
      if (made_meanwhile) return;
      made_meanwhile = true;
      typesetter = std::make_unique<quorvel_text::Typesetter>();
      if (kept_) {
        model = std::move(kept_);
        kept_.reset();
      } else {
        auto start = std::chrono::steady_clock::now();
        model.emplace(A::init(handle_));
        vigia::report_init(vigia::ms_since(start));
      }
    };
    auto gpu = factory_(backend, *id, meanwhile);
    if (!gpu) fatal::fail(fmt::format("{}: {}", gpu.error().stage, gpu.error().text));
    meanwhile();
    loop.request_redraw(*id);
    state_.emplace(std::move(guard), std::move(*gpu), std::move(typesetter));
    state_->model = std::move(model);
    if (perf::boundary_hint()) state_->boundaries.emplace();
    state_->a11y = std::move(adapter);
    backend.set_visible(*id, true);
    if (auto at = backend.position(*id); at && state_->a11y) state_->a11y->set_window_origin(at->x, at->y);
  }

  // The secondary windows go before the main window's state: their surfaces are children of
  // its GPU device.
  void suspended(window::EventLoop&) override {
    if (state_) kept_ = std::move(state_->model);
    secondaries_.clear();
    state_.reset();
    tracked_touch_.reset();
  }

  void window_event(window::EventLoop& loop, window::WindowId id, const window::WindowEvent& event) override {
    std::optional<perf::CronometroOtros> timer;
    if (perf::interval() && !std::holds_alternative<window::RedrawRequested>(event)) timer.emplace();
    if (auto i = secondaries_.index_of_window(id)) {
      // Secondary windows exist only while the main window does.
      if (state_) secondaries_.handle_secondary_event(*i, loop, event, secondary_context(*state_));
      return;
    }
    if (!state_ || id != state_->window.id()) return;
    if (const auto* touch = std::get_if<window::Touch>(&event)) return translate_touch(loop, *touch);
    handle_primary_window_event(loop, event);
  }

  void user_wake(window::EventLoop& loop) override {
    while (!loop.exiting()) {
      auto event = queue_->try_receive();
      if (!event) return;
      std::optional<perf::CronometroOtros> timer;
      if (perf::interval()) timer.emplace();
      user_event(loop, std::move(*event));
    }
  }

  // The display is gone: the run ends there, and so does the process, whatever the application
  // says (its windows cannot be destroyed on a broken connection).
  void display_lost(window::EventLoop& loop, const window::DisplayLost& lost) override {
    quorvel_hal::aviso::escribir("quorvel-ui · se perdió el display: {}; termino", lost.why);
    finish(loop, Ending::DisplayLost);
  }

  // The window system refused an operation on another program's window: the operation is given
  // up and the run goes on. The first refusal of a kind is said; its repeats (a requester that
  // asks again and again) are not.
  void refused(window::EventLoop&, const window::Refusal& refusal) override {
    const auto same = [&](const window::Refusal& said) {
      return said.outcome == refusal.outcome && said.request == refusal.request && said.error == refusal.error;
    };
    if (std::find_if(said_refusals_.begin(), said_refusals_.end(), same) != said_refusals_.end()) return;
    said_refusals_.push_back(refusal);
    quorvel_hal::aviso::escribir("quorvel-ui · el sistema de ventanas rechazó {}: {}; {}, sigo", refusal.request,
                                 refusal.text, window::outcome_text(refusal.outcome));
  }

  void about_to_wait(window::EventLoop& loop) override {
    if (!state_) return;
    std::optional<perf::CronometroOtros> timer;
    if (perf::interval()) timer.emplace();
    RuntimeState<A>& st = *state_;
    const window::Instant now = loop.now();
    // 1. The runtime's own key repeat.
    bool poll = false;
    switch (repeat_step(st.repeat, now)) {
      case RepeatStep::Nothing: break;
      case RepeatStep::Prime: poll = true; break;
      case RepeatStep::Deliver: {
        const window::KeyboardInput& held = st.repeat.key_repeat->event;
        quorvel_entrada::KeyEvent key {
          .key = tecla_de_ventana(held.logical_key),
          .text = held.text,
          .modifiers = st.core.modifiers,
          .state = quorvel_entrada::KeyState::Pressed,
          .repeat = true,
        };
        if (auto msg = A::on_key(*st.model, key)) apply(st, std::move(*msg), loop);
        break;
      }
    }
    if (!state_) return;
    // 2. The deferred pointer messages, each delivered once its deadline has passed: the long
    // press, then the single click that waited for the double-tap decision.
    if (st.pending_long_press && st.pending_long_press->deadline <= now) {
      PendingLongPress<Msg> taken = std::move(*st.pending_long_press);
      st.pending_long_press.reset();
      if (auto msg = taken.gesture.resolve(taken.local_x, taken.local_y, taken.width, taken.height)) {
        apply(st, std::move(*msg), loop);
      }
    }
    if (st.core.pending_click && st.core.pending_click->armed && st.core.pending_click->deadline &&
        *st.core.pending_click->deadline <= now) {
      PendingClick<Msg> taken = std::move(*st.core.pending_click);
      st.core.pending_click.reset();
      if (taken.message) apply(st, Msg(*taken.message), loop);
    }
    // 3. How the loop waits.
    std::optional<window::Instant> long_press;
    if (st.pending_long_press) long_press = st.pending_long_press->deadline;
    std::optional<window::Instant> repeat;
    if (!st.repeat.os_repeat_seen && st.repeat.key_repeat) repeat = st.repeat.key_repeat->deadline;
    std::optional<window::Instant> click;
    if (st.core.pending_click && st.core.pending_click->armed) click = st.core.pending_click->deadline;
    loop.set_control_flow(control_flow_for(poll, long_press, repeat, click));
  }

 private:
  enum class Ending : std::uint8_t { Asked, DisplayLost };

  // The one end of the run, whichever way it comes (`Handle::quit`, the close request of the
  // main window, a signal posted as a quit, the loss of the display): the application's last
  // word with the model, then the loop ends. An application that gives an exit status there has
  // the process ended with it at once. Without one, the process ends in any case after a lost
  // display, and after a signal's close request (`signal`, 0 for none) as that signal ends it.
  void finish(window::EventLoop& loop, Ending how, int signal = 0) {
    loop.exit();
    if (finished_) return;
    finished_ = true;
    std::optional<Model>* model = state_ ? &state_->model : &kept_;
    std::optional<int> status;
    if (*model) status = on_close<A>(**model);
    if (how == Ending::DisplayLost && !status) status = 1;
    if (status) {
      end_(*status);
    } else if (signal != 0) {
      close_signals::end_as_by_default(signal);
    }
  }

  // Takes the model out, runs `update` under the watchdog, puts the result back, invalidates
  // the render caches and asks for a redraw. The wheel steps still waiting in any window go
  // first, so they keep their order.
  void apply(RuntimeState<A>& st, Msg msg, window::EventLoop& loop,
             std::source_location site = std::source_location::current()) {
    secondaries_.deliver_waiting_wheel(loop, secondary_context(st));
    deliver_waiting_wheel(st, loop);
    update_only(st, std::move(msg), loop, site);
    invalidar_render(st);
    loop.request_redraw(st.window.id());
  }
  // The main window's wheel steps aimed at the painted frame since it went stale, delivered to
  // the nodes of the current model's tree known as the scrollers they were aimed at: before the
  // next frame is built, so that it shows them, or before any other message, whose own redraw
  // then draws them. Unless a hit cache is there already the views are mounted for them
  // without layout, which the steps' messages do not need and the frame they change lays out
  // anyway. No redraw is asked for here.
  void deliver_waiting_wheel(RuntimeState<A>& st, window::EventLoop& loop) {
    if (st.core.pending_wheel.empty()) return;
    const std::vector<WheelStep> steps = std::exchange(st.core.pending_wheel, {});
    std::optional<RenderCache<Msg>> mounted;
    const RenderCache<Msg>* cache = st.core.frame.current();
    if (cache == nullptr) {
      if (!st.model) return;
      cache = &mounted.emplace(mount_for_hits(st, loop.now(), true));
    }
    for (Msg& m : waiting_wheel_messages(*cache, steps)) {
      update_only(st, std::move(m), loop);
      invalidar_render(st);
    }
  }
  // Every secondary window shows the model too: each is drawn again, and acts on the new model
  // until then.
  void update_only(RuntimeState<A>& st, Msg msg, window::EventLoop& loop,
                   std::source_location site = std::source_location::current()) {
    if (!st.model) fatal::fail("model");
    Model model = std::move(*st.model);
    st.model.reset();
    st.model.emplace(aplicar_update<A>(std::move(model), std::move(msg), handle_, site));
    secondaries_.model_changed(loop);
  }
  // What a secondary window reads of the main window's state and may change: the application
  // state and the rebuild flag.
  static SecondaryContext<Model> secondary_context(RuntimeState<A>& st) {
    return { .model = st.model, .gpu_rebuild_requested = st.gpu_rebuild_requested, .main_window = st.window.id() };
  }

  // The main window as the pointer handlers work on it.
  MainPointer<A> pointer(window::EventLoop& loop) { return MainPointer<A>(*state_, loop, applier(loop)); }

  // What the main window's pointer handlers hand their messages to.
  Applier<Msg> applier(window::EventLoop& loop) {
    return Applier<Msg> {
      [this, &loop](Msg m, std::source_location site) {
        if (state_) apply(*state_, std::move(m), loop, site);
      },
      [this, &loop](Msg m, std::source_location site) {
        if (!state_) return;
        update_only(*state_, std::move(m), loop, site);
        loop.request_redraw(state_->window.id());
      },
    };
  }

  void user_event(window::EventLoop& loop, UserEvent<Msg> event) {
    std::visit(
        [&](auto&& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, user_event::App<Msg>>) {
            dispatch_model(std::move(e.message), loop);
          } else if constexpr (std::is_same_v<E, user_event::Quit>) {
            finish(loop, Ending::Asked, e.signal);
          } else if constexpr (std::is_same_v<E, user_event::OpenWindow>) {
            if (state_) secondaries_.open(loop, e, *state_->gpu);
          } else if constexpr (std::is_same_v<E, user_event::CloseWindow>) {
            secondaries_.close(e.id);
          } else if constexpr (std::is_same_v<E, user_event::SetMinimized>) {
            if (state_) loop.backend().set_minimized(state_->window.id(), e.minimized);
          } else if constexpr (std::is_same_v<E, user_event::SetFullscreen>) {
            if (state_) loop.backend().set_fullscreen(state_->window.id(), e.fullscreen);
          } else if constexpr (std::is_same_v<E, user_event::FileDrop>) {
            aplicar_file_drop(loop, e.path);
          } else if constexpr (std::is_same_v<E, user_event::RequestPath>) {
            if (e.reply) e.reply(std::nullopt);
          } else if constexpr (std::is_same_v<E, user_event::Accessibility>) {
            accessibility_event(loop, e.event);
          }
          // Noop does nothing.
        },
        std::move(event));
  }

  // An assistive tool's request: the initial tree, or an action on a node of the last frame.
  // Requests about a window closed since (before a suspension) are dropped.
  void accessibility_event(window::EventLoop& loop, const AccessibilityEvent& event) {
    if (!state_ || event.window != static_cast<std::uint64_t>(state_->window.id())) return;
    RuntimeState<A>& st = *state_;
    if (std::holds_alternative<a11y_event::InitialTreeRequested>(event.request)) {
      // Before the first frame the frame pipeline publishes the tree once it has one.
      if (st.core.frame.painted()) return push_a11y_tree(st);
      loop.request_redraw(st.window.id());
      return;
    }
    const auto* asked = std::get_if<a11y_event::ActionRequested>(&event.request);
    if (asked == nullptr) return;
    // The ids are those of the tree last published, from the painted frame: a hit cache
    // mounted since from a newer model may hold other nodes at those places. A frame painted
    // while no client listened published nothing: its nodes take their ids now, those of the
    // nodes the tool was last shown kept.
    auto last = st.core.frame.painted_nodes();
    if (!last) return;
    if (st.a11y_ids.frame() != st.core.frame.painted_serial()) {
      st.a11y_ids.assign(last->mounted.list(), st.core.frame.painted_serial());
    }
    const a11y::IdBook& book = st.a11y_ids;
    auto outcome = a11y::resolve_action(last->mounted.nodes, last->layout,
                                         { .target = asked->target, .action = a11y::action_of(asked->action) },
                                         [&book](a11y::NodeId id) { return book.position_of(id); });
    if (outcome.focus) {
      st.focus = *outcome.focus;
      invalidar_render(st);
      loop.request_redraw(st.window.id());
    }
    if (outcome.message) apply(st, std::move(*outcome.message), loop);
  }

  void aplicar_file_drop(window::EventLoop& loop, const std::filesystem::path& path) {
    if (!state_) return;
    if (auto msg = A::on_file_drop(*state_->model, path)) apply(*state_, std::move(*msg), loop);
  }

  // One touch at a time becomes mouse input: the first one, until it ends.
  void translate_touch(window::EventLoop& loop, const window::Touch& touch) {
    using window::TouchPhase;
    const bool tracked = tracked_touch_ && *tracked_touch_ == touch.id;
    if (tracked_touch_ && !tracked) return;
    const window::MouseButton left { window::MouseButtonKind::Left };
    switch (touch.phase) {
      case TouchPhase::Started:
        tracked_touch_ = touch.id;
        handle_primary_window_event(loop, window::CursorMoved { touch.x, touch.y });
        if (state_) handle_primary_window_event(loop, window::MouseInput { left, window::ElementState::Pressed });
        return;
      case TouchPhase::Moved:
        if (tracked) handle_primary_window_event(loop, window::CursorMoved { touch.x, touch.y });
        return;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        if (!tracked) return;
        tracked_touch_.reset();
        handle_primary_window_event(loop, window::CursorMoved { touch.x, touch.y });
        if (state_) handle_primary_window_event(loop, window::MouseInput { left, window::ElementState::Released });
        return;
    }
  }

  void handle_primary_window_event(window::EventLoop& loop, const window::WindowEvent& event) {
    if (!state_) return;
    RuntimeState<A>& st = *state_;
    const window::WindowId id = st.window.id();
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, window::Resized>) {
            st.gpu->resize(e.width, e.height);
            loop.request_redraw(id);
          } else if constexpr (std::is_same_v<E, window::ScaleFactorChanged>) {
            loop.request_redraw(id);
          } else if constexpr (std::is_same_v<E, window::Moved>) {
            // Assistive tools read node extents in screen coordinates.
            if (st.a11y) st.a11y->set_window_origin(e.x, e.y);
          } else if constexpr (std::is_same_v<E, window::ModifiersChanged>) {
            st.core.modifiers = modifiers_from(e.modifiers);
          } else if constexpr (std::is_same_v<E, window::CloseRequested>) {
            finish(loop, Ending::Asked);
          } else if constexpr (std::is_same_v<E, window::DroppedFile>) {
            aplicar_file_drop(loop, e.path);
          } else if constexpr (std::is_same_v<E, window::Ime>) {
            if (auto msg = A::on_ime(*st.model, ime_from_window(e.event))) apply(st, std::move(*msg), loop);
          } else if constexpr (std::is_same_v<E, window::KeyboardInput>) {
            handle_keyboard_input(loop, e);
          } else if constexpr (std::is_same_v<E, window::RedrawRequested>) {
            deliver_waiting_wheel(st, loop);
            handle_redraw(st, loop);
            if (state_) {
              MainPointer<A> main = pointer(loop);
              hover_at_frame(main);
            }
            if (state_ && state_->gpu_rebuild_requested) rebuild_gpu_after_device_loss(loop);
          } else if constexpr (std::is_same_v<E, window::Focused>) {
            MainPointer<A> main = pointer(loop);
            if (!e.focused) end_drag_on_focus_loss(main);
          } else if constexpr (std::is_same_v<E, window::CursorMoved>) {
            MainPointer<A> main = pointer(loop);
            handle_cursor_moved(main, e.x, e.y);
          } else if constexpr (std::is_same_v<E, window::CursorLeft>) {
            MainPointer<A> main = pointer(loop);
            handle_cursor_left(main);
          } else if constexpr (std::is_same_v<E, window::CursorEntered>) {
            MainPointer<A> main = pointer(loop);
            handle_cursor_entered(main);
          } else if constexpr (std::is_same_v<E, window::MouseInput>) {
            handle_button(loop, e);
          } else if constexpr (std::is_same_v<E, window::MouseWheel>) {
            MainPointer<A> main = pointer(loop);
            handle_wheel(main, e);
          } else if constexpr (std::is_same_v<E, window::PinchGesture>) {
            MainPointer<A> main = pointer(loop);
            handle_gesture(main, pinch_step(e.phase, e.delta), false);
          } else if constexpr (std::is_same_v<E, window::RotationGesture>) {
            MainPointer<A> main = pointer(loop);
            handle_gesture(main, rotation_step(e.phase, e.delta), true);
          }
        },
        event);
  }

  // A new GPU stack on the same window after a device loss; retried at the next redraw while it
  // fails.
  void rebuild_gpu_after_device_loss(window::EventLoop& loop) {
    if (!state_) return;
    RuntimeState<A>& st = *state_;
    st.gpu_rebuild_requested = false;
    secondaries_.release_surfaces();
    st.over.forget_scratch();  // the rebuild releases the stack's scratch, whatever its outcome
    auto rebuilt = st.gpu->rebuild();
    if (!rebuilt) {
      if (rebuilt.error().stage == "renderer") {
        quorvel_hal::aviso::escribir(
            "quorvel-ui: renderer quorvel-raster no reinicializó tras DeviceLost: {}; reintento al próximo frame",
            rebuilt.error().text);
      } else {
        quorvel_hal::aviso::escribir("quorvel-ui: rebuild de device tras DeviceLost falló: {}; reintento al próximo frame",
                                     rebuilt.error().text);
      }
      st.gpu_rebuild_requested = true;
      loop.request_redraw(st.window.id());
      return;
    }
    invalidar_render(st);
    st.core.frame.forget_summary();
    st.core.frame.shown.reset();
    loop.request_redraw(st.window.id());
    secondaries_.recreate_surfaces(loop);
    quorvel_hal::aviso::escribir(
        "quorvel-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+{} secundaria/s).",
        secondaries_.size());
  }

  void handle_button(window::EventLoop& loop, const window::MouseInput& e) {
    MainPointer<A> main = pointer(loop);
    const bool pressed = e.state == window::ElementState::Pressed;
    switch (e.button.kind) {
      case window::MouseButtonKind::Left:
        pressed ? handle_left_press(main) : handle_left_release(main);
        return;
      case window::MouseButtonKind::Right:
        pressed ? handle_right_press(main) : handle_right_release(main);
        return;
      case window::MouseButtonKind::Middle:
        if (pressed) handle_middle_press(main);
        return;
      default: return;
    }
  }

  // Whether the focused node is a text field that shows no value (a masked field shows none),
  // so the key diagnostic must not print what is typed.
  bool focus_masked(const RuntimeState<A>& st) const {
    auto last = last_frame_nodes(st);
    if (!st.focus || !last) return false;
    for (const auto& node : last->mounted.nodes) {
      if (node.rare_props().focus != st.focus) continue;
      if (!node.semantics || !node.semantics->role) return false;
      auto role = *node.semantics->role;
      if (role != quorvel_compositor::Role::TextInput && role != quorvel_compositor::Role::MultilineTextInput) return false;
      return !node.semantics->value || node.semantics->value->empty();
    }
    return false;
  }

  void handle_keyboard_input(window::EventLoop& loop, const window::KeyboardInput& ev) {
    RuntimeState<A>& st = *state_;
    depurar_tecla(ev, st.core.modifiers, focus_masked(st));
    record_repeat(st.repeat, ev, st.core.modifiers, loop.now());
    if (ev.state == window::ElementState::Pressed) {
      const quorvel_entrada::Key key = tecla_de_ventana(ev.logical_key);
      // Tab cycles the focus through the main tree's focusable nodes, in the order of the
      // current model's tree: after an update in the same batch that is the hit cache mounted
      // from it, so a field the update revealed is in the order.
      if (key == quorvel_entrada::Key(quorvel_entrada::NamedKey::Tab) && st.core.frame.painted_nodes()) {
        build_hit_cache(st, loop.now());
        const RenderCache<Msg>* cache = st.core.frame.current();
        auto order = cache ? quorvel_compositor::render::hit::focus_order(cache->mounted.list(), cache->layout)
                           : std::vector<std::uint64_t> {};
        if (!order.empty()) {
          st.focus = quorvel_compositor::render::hit::next_focus(order, st.focus, st.core.modifiers.shift);
          invalidar_render(st);
          loop.request_redraw(st.window.id());
          return;
        }
      }
      // Ctrl+C or logo+C copies a non-empty selection.
      if ((st.core.modifiers.ctrl || st.core.modifiers.meta) && key_is_char(key, 'c') && st.selection && st.core.frame.current()) {
        if (auto text = texto_de_seleccion(*st.core.frame.current(), *st.selection); text && !text->empty()) {
          copy_to_clipboard(loop.backend(), *text);
          return;
        }
      }
    }
    if (auto msg = A::on_key(*st.model, key_event_from(ev, st.core.modifiers))) apply(st, std::move(*msg), loop);
  }

  // Field order: the handle, the main window's state, the secondary windows (destroyed before
  // the main window's GPU stack), the kept state, the tracked touch.
  Handle<Msg> handle_;
  std::optional<RuntimeState<A>> state_ {};
  SecondaryWindows<A> secondaries_ { [this](Msg m, window::EventLoop& loop, std::source_location site) {
    dispatch_model(std::move(m), loop, site);
  } };
  std::optional<Model> kept_ {};
  std::optional<std::uint64_t> tracked_touch_ {};
  Queue* queue_;
  PresenterFactory factory_;
  a11y::AdapterFactory adapters_;
  std::function<void(int)> end_;
  bool finished_ { false };
  // The kinds of refusal said so far (see `refused`).
  std::vector<window::Refusal> said_refusals_ {};
};

}  // namespace quorvel_ui
