/*
 * Checks the route from a file change to a callback in pieces: the channel by itself, the waiting
 * loop, and the file handler that sends into the channel. The loop tests run debounce_loop in the
 * calling thread against a scripted Guion, so a 60 s limit is recorded rather than waited for. In
 * a script, Message stands for a change, while Timeout means a settled burst or a timed wake-up,
 * depending on the limit the loop had just asked for. A used-up script answers Disconnected, which
 * is what makes the loop return.
 */
#include "log/log.hpp"
#include "watch/channel.hpp"
#include "watch/debounce.hpp"
#include "watch/layer_watcher.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace pyrn_config::detail {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(Canal, MessagesDisconnectAndTimeouts) {
  auto [emisor, receptor] = channel();
  EXPECT_EQ(receptor.receive(0ns), Received::Timeout);
  {
    // A copied sender feeds the same queue, and its end at the brace does not disconnect while
    // emisor lives. The two sends stay two messages: the next two receives take one each and the
    // third times out.
    const Sender otro = emisor;
    EXPECT_TRUE(otro.send());
    EXPECT_TRUE(emisor.send());
  }
  EXPECT_EQ(receptor.receive(nanoseconds::max()), Received::Message);  // no overflow
  EXPECT_EQ(receptor.receive(std::nullopt), Received::Message);
  EXPECT_EQ(receptor.receive(1ms), Received::Timeout);

  // A sender on another thread wakes a receiver that waits without a limit.
  std::thread tarde([e = Sender(emisor)] {
    std::this_thread::sleep_for(20ms);
    (void)e.send();
  });
  EXPECT_EQ(receptor.receive(std::nullopt), Received::Message);
  // Once joined, the thread's copy of the sender is gone too, leaving emisor as the last one for
  // the disconnect check below.
  tarde.join();

  // Queued messages come before the disconnect.
  (void)emisor.send();
  { [[maybe_unused]] const Sender ultimo = std::move(emisor); }
  // The block above moved the last sender into a local and destroyed it, yet the message sent
  // before that is still delivered.
  EXPECT_EQ(receptor.receive(std::nullopt), Received::Message);
  EXPECT_EQ(receptor.receive(nanoseconds::max()), Received::Disconnected);

  // The opposite end: once the receiver is gone, send reports false instead of queuing.
  auto [huerfano, sin_receptor] = channel();
  { [[maybe_unused]] const Receiver ido = std::move(sin_receptor); }
  EXPECT_FALSE(huerfano.send());
}

TEST(Debounce, WaitLimits) {
  struct Case {
    const char* name;
    bool drift;
    const char* accent;
    std::uint32_t speed;
    std::uint32_t hours;
    bool recording;
    double recording_speed;
    // Empty means the loop may wait without a limit, as no timed wake-up is needed.
    std::optional<nanoseconds> limit;
  };
  // The gradient rows fit 1500 ms * 100 / speed, held between 250 and 1500 ms: speed 300 gives
  // 500, speed 1000 would give 150 and is raised to 250, speed 50 would give 3000 and is cut to
  // 1500. A recording clock counts only while recording, and only when it asks for a shorter wait:
  // speed 6 gives 1500 / 6 = 250 ms, but speed 1 leaves the desktop's 500 ms.
  const Case cases[] = {
      {"drift off", false, "gradient", 100, 24, false, 0, std::nullopt},
      {"gradient at speed 100", true, "gradient", 100, 24, false, 0, 1500ms},
      {"gradient at speed 300", true, "gradient", 300, 24, false, 0, 500ms},
      {"gradient at speed 1000", true, "gradient", 1000, 24, false, 0, 250ms},
      {"gradient at speed 5000", true, "gradient", 5000, 24, false, 0, 250ms},
      {"gradient at speed 50", true, "gradient", 50, 24, false, 0, 1500ms},
      {"recording faster than the desktop", true, "gradient", 100, 24, true, 6, 250ms},
      {"idle clock's speed is not used", true, "gradient", 100, 24, false, 6, 1500ms},
      {"recording slower than the desktop", true, "gradient", 300, 24, true, 1, 500ms},
      {"clock drift, 24 hours", true, "velmoran", 100, 24, false, 0, 60s},
      {"clock drift, 1 hour", true, "velmoran", 100, 1, false, 0, 2s},
      {"clock drift, 0 hours", true, "velmoran", 100, 0, false, 0, 2s},
      {"clock drift, longest cycle: cut to a day", true, "velmoran", 100, 4294967295u, false, 0,
       24h},
  };
  for (const Case& c : cases) {
    PyrnConfig config;
    config.theme_drift = c.drift;
    config.accent = c.accent;
    config.accent_gradient_speed = c.speed;
    config.theme_drift_hours = c.hours;
    reloj::RelojDeGrabacion estado;
    estado.grabando = c.recording;
    estado.velocidad = c.recording_speed;
    EXPECT_EQ(wait_limit(config, [&] { return estado; }), c.limit) << c.name;
  }
}

// A scripted receiver and drift step, recording the limits the loop asked for.
struct Guion {
  std::deque<Received> respuestas;
  std::deque<std::optional<std::uint32_t>> pasos;
  std::vector<std::optional<nanoseconds>> limites;
  int cargas{0};
  std::vector<PyrnConfig> llamadas;

  // The lambdas hold this, so the Guion must outlive the loop and must not be moved while it runs.
  LoopSources fuentes() {
    return {.receive =
                [this](std::optional<nanoseconds> limite) {
                  // Recorded before the script is checked, so the last wait, answered by
                  // Disconnected, is in the list as well.
                  limites.push_back(limite);
                  if (respuestas.empty()) return Received::Disconnected;
                  const Received r = respuestas.front();
                  respuestas.pop_front();
                  return r;
                },
            .load =
                [this] {
                  PyrnConfig c;
                  c.accent = "velmoran";  // clock drift: a 60 s limit
                  // The load number travels in lang, starting at "1", so a test can tell which
                  // load a callback's record came from.
                  c.lang = std::to_string(++cargas);
                  return c;
                },
            .step =
                [this](const PyrnConfig&) {
                  // Spelled out as an optional because both returns of the lambda must deduce the
                  // same type; a bare std::nullopt would not compile.
                  if (pasos.empty()) return std::optional<std::uint32_t>{};
                  const auto p = pasos.front();
                  pasos.pop_front();
                  return p;
                },
            .clock = [] { return reloj::RelojDeGrabacion{}; }};
  }

  std::function<void(PyrnConfig)> callback() {
    return [this](PyrnConfig c) { llamadas.push_back(std::move(c)); };
  }
};

using R = Received;
constexpr nanoseconds CALMA = SETTLE_PERIOD;

TEST(Debounce, OneReloadPerSettledBurst) {
  Guion g;
  // Three messages and a quiet period make the first burst, one message and a quiet period the
  // second. Each further message restarts the settling wait, hence three CALMA limits and then
  // one, with 60 s waits before, between and after the bursts: seven limits for six replies.
  g.respuestas = {R::Message, R::Message, R::Message, R::Timeout, R::Message, R::Timeout};
  g.pasos = {7, 7, 7};
  debounce_loop(g.fuentes(), g.callback());
  ASSERT_EQ(g.llamadas.size(), 2u);
  // Load 1 is the one made at the start, which is not passed to the callback.
  EXPECT_EQ(g.llamadas[0].lang, "2");  // loaded afresh after each burst
  EXPECT_EQ(g.llamadas[1].lang, "3");
  EXPECT_EQ(g.limites, (std::vector<std::optional<nanoseconds>>{60s, CALMA, CALMA, CALMA, 60s,
                                                                 CALMA, 60s}));
}

TEST(Debounce, TimedWakeUpsCallBackWhenTheStepMoves) {
  Guion g;
  // start 5; same; moved to 6; battery (none); back on mains: called although equal to 6.
  g.respuestas = {R::Timeout, R::Timeout, R::Timeout, R::Timeout};
  // The first value is the starting step and the other four answer one timeout each. The callback
  // runs at the first 6 and again at the last, since the step of none in between replaced the
  // remembered 6.
  g.pasos = {5, 5, 6, std::nullopt, 6};
  debounce_loop(g.fuentes(), g.callback());
  ASSERT_EQ(g.llamadas.size(), 2u);
  // A timed wake-up does not read the configuration again; the single load is the one at the
  // start.
  EXPECT_EQ(g.cargas, 1);
  EXPECT_EQ(g.llamadas[0].lang, "1");  // the record already held
}

TEST(Debounce, DisconnectEndsWithoutAFurtherCallback) {
  Guion g;
  g.respuestas = {R::Message, R::Message};  // then disconnected while settling
  debounce_loop(g.fuentes(), g.callback());
  EXPECT_TRUE(g.llamadas.empty());
  // Only the starting load took place: the burst never settled, so nothing was reloaded.
  EXPECT_EQ(g.cargas, 1);
}

TEST(Debounce, AThrowingCallbackDoesNotStopTheLoop) {
  Guion g;
  g.respuestas = {R::Message, R::Timeout, R::Message, R::Timeout};
  int llamadas = 0;
  EXPECT_NO_THROW(debounce_loop(g.fuentes(), [&](PyrnConfig) {
    ++llamadas;
    throw std::runtime_error("callback failed");
  }));
  // The second call shows that the loop went on to the next burst after the first throw.
  EXPECT_EQ(llamadas, 2);
}

TEST(LayerWatcher, HandlerLetsThroughChangesOfItsFile) {
  using fswatch::Event;
  using fswatch::EventKind;
  auto [emisor, receptor] = channel();
  const fswatch::Handler handler = file_handler(std::filesystem::path("config.json"), emisor);
  struct Case {
    Event event;
    bool sends;
  };
  // The name must match a path's last component exactly, and one match among several paths is
  // enough. Access and Other events are dropped even for the right file, whereas Rescan passes
  // without any path.
  const Case cases[] = {
      {{EventKind::Create, {"/c/config.json"}}, true},
      {{EventKind::Modify, {"/c/config.json.tmp", "/c/config.json"}}, true},
      {{EventKind::Remove, {"/c/config.json"}}, true},
      {{EventKind::Access, {"/c/config.json"}}, false},
      {{EventKind::Other, {"/c/config.json"}}, false},
      {{EventKind::Modify, {"/c/credenciales.json"}}, false},
      {{EventKind::Modify, {"/c/config.jsonx"}}, false},
      {{EventKind::Modify, {}}, false},
      {{EventKind::Rescan, {}}, true},  // the queue overflowed: the file may have changed
  };
  for (const Case& c : cases) {
    handler(c.event);
    // The zero wait also takes the message out, so each row starts with an empty channel.
    EXPECT_EQ(receptor.receive(0ns) == Received::Message, c.sends) << c.event.paths.size();
  }

  // Must exist before the handler is called, so that the warning is captured. An error is logged
  // and sends no message.
  logging::Capture capture;
  handler(tl::unexpected(fswatch::Error{"read: boom"}));
  EXPECT_EQ(receptor.receive(0ns), Received::Timeout);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::Level::Warn);
  EXPECT_EQ(records[0].target, "pyrn_config");
  EXPECT_EQ(records[0].message, "pyrn-config: watcher error");
  EXPECT_EQ(records[0].field("error"), "read: boom");

  // Without a name every counted event goes through.
  const fswatch::Handler todos = file_handler(std::nullopt, emisor);
  todos(Event{EventKind::Modify, {"/c/otro"}});
  EXPECT_EQ(receptor.receive(0ns), Received::Message);
}

TEST(LayerWatcher, SetUpFailures) {
  auto [emisor, receptor] = channel();
  // A bare file name has no parent folder to watch, so even CreateFolder::Yes cannot help.
  const auto sin_padre = spawn_layer_watcher("config.json", emisor, CreateFolder::Yes);
  ASSERT_FALSE(sin_padre);
  EXPECT_EQ(sin_padre.error().kind, ConfigErrorKind::Io);
  EXPECT_EQ(sin_padre.error().text(), "io: config path sin parent");

  // With CreateFolder::No a missing folder is reported as an error, with a code the caller can
  // compare to std::errc.
  const auto ausente =
      spawn_layer_watcher("/nonexistent-pyrn-test/x/config.json", emisor, CreateFolder::No);
  ASSERT_FALSE(ausente);
  EXPECT_EQ(ausente.error().text(), "io: directorio de capa de sistema ausente");
  EXPECT_EQ(ausente.error().io, std::errc::no_such_file_or_directory);

  // A folder that cannot be made (its parent is a file).
  const auto bajo_archivo = spawn_layer_watcher("/dev/null/pyrn/config.json", emisor, CreateFolder::Yes);
  ASSERT_FALSE(bajo_archivo);
  EXPECT_EQ(bajo_archivo.error().kind, ConfigErrorKind::Io);
}

}  // namespace
}  // namespace pyrn_config::detail
