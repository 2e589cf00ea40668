// A burst of wheel steps in a real window on the software GPU (run under a display server):
// 300 steps given to the runtime at once over a scroller of 2,000 text rows, and the same
// burst over 20 rows beside it, each timed from the first step until a frame shows the last,
// with the time and the frames from the last step to that frame beside it; and one full frame
// of each, the unit the burst is counted in. Wheel steps that come while the frame is stale
// wait, summed, and are delivered before the next frame is built, so a burst costs a frame and
// a mount of the views whatever the size of the view, not a mount for every step, and the
// frame that follows the last step shows it.
#include "quorvel_ui/testing/window_stage.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <variant>

namespace {

using quorvel_compositor::View;
using layout::Dimension;

struct SetRows {
  int rows { 0 };
};
struct Scroll {
  float lines { 0 };
};
struct Tick {};
using WMsg = std::variant<SetRows, Scroll, Tick>;

int views_asked = 0;
float lines_viewed = 0;  // the scrolled lines of the model the views were last asked for

// A clipped scroller the size of the window over a column of text rows.
struct Rows {
  struct Model {
    int rows { 20 };
    float lines { 0 };  // every line the wheel has scrolled
    int ticks { 0 };
  };
  using Msg = WMsg;
  static constexpr std::string_view title = "bench · wheel";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    if (const auto* r = std::get_if<SetRows>(&msg)) m.rows = r->rows;
    if (const auto* s = std::get_if<Scroll>(&msg)) m.lines += s->lines;
    if (std::holds_alternative<Tick>(msg)) ++m.ticks;
    return m;
  }
  static View<Msg> view(const Model& m) {
    ++views_asked;
    lines_viewed = m.lines;
    std::vector<View<Msg>> rows;
    rows.reserve(static_cast<std::size_t>(m.rows));
    for (int r = 0; r < m.rows; ++r) {
      rows.push_back(View<Msg> {}
                         .height(quorvel_compositor::px(18))
                         .text_aligned("fila " + std::to_string(r) + " · " + std::to_string(m.ticks % 7), 13,
                                       vector::Color { 1, 1, 1, 1 }, 0));
    }
    const float offset = -std::fmod(m.lines * 18.0f, 18.0f * static_cast<float>(m.rows));
    View<Msg> column = View<Msg> {}.column().width(quorvel_compositor::pct(100)).transform(
        vector::Affine::translate(0, offset)).children(std::move(rows));
    quorvel_layout::LayoutStyle whole;
    whole.size = { Dimension::percent(100), Dimension::percent(100) };
    return View<Msg> {}
        .style(whole)
        .clip(true)
        .background(vector::Color { 0.05f, 0.05f, 0.08f, 1 })
        .on_scroll([](float, float dy) -> std::optional<Msg> { return Msg { Scroll { -dy } }; })
        .children({ std::move(column) });
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

// The stage, with the pointer resting over the scroller.
struct Stage : quorvel_ui::testing::WindowStage<Rows> {
  explicit Stage(std::unique_ptr<window::Backend> b) : WindowStage(std::move(b)) {
    runtime.window_event(loop, id, window::CursorMoved { 300, 300 });
  }
  [[nodiscard]] const Rows::Model& model() const { return *runtime.state()->model; }
  void set_rows(int rows) {
    runtime.dispatch_model(SetRows { rows }, loop);
    redraw();
  }
};

Stage* stage() { return quorvel_ui::testing::stage<Stage>(); }

constexpr int BURST = 300;

// The burst: 300 wheel steps after an update (the frame shown is stale, as while the wheel
// spins), then frames until one shows the last step: a redraw whose frame, the last thing it
// asks the views for, is built from a model that has every step.
void BM_WheelBurst(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Stage* s = stage();
  if (s == nullptr) return state.SkipWithError("no display");
  s->set_rows(static_cast<int>(state.range(0)));
  int frames = 0;
  int views = 0;
  int redraws_after_last = 0;
  double ms_after_last = 0;
  for (auto _ : state) {
    s->runtime.dispatch_model(Tick {}, s->loop);
    const float target = s->model().lines + BURST;
    const std::uint64_t frames_before = s->runtime.state()->frames_full;
    const int views_before = views_asked;
    for (int i = 0; i < BURST; ++i) {
      s->runtime.window_event(s->loop, s->id, window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
    }
    const Clock::time_point last_step = Clock::now();
    for (int guard = 0; guard < 4 * BURST && lines_viewed < target; ++guard) {
      s->redraw();
      ++redraws_after_last;
    }
    ms_after_last += std::chrono::duration<double, std::milli>(Clock::now() - last_step).count();
    if (lines_viewed < target) state.SkipWithError("the burst was not shown");
    frames += static_cast<int>(s->runtime.state()->frames_full - frames_before);
    views += views_asked - views_before;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["frames_per_burst"] = frames / n;
  state.counters["views_per_burst"] = views / n;
  state.counters["frames_after_last"] = redraws_after_last / n;
  state.counters["ms_after_last"] = ms_after_last / n;
}
BENCHMARK(BM_WheelBurst)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One full frame of the same view: the unit the burst is counted in.
void BM_RowsFullFrame(benchmark::State& state) {
  Stage* s = stage();
  if (s == nullptr) return state.SkipWithError("no display");
  s->set_rows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s->runtime.dispatch_model(Tick {}, s->loop);
    s->redraw();
  }
}
BENCHMARK(BM_RowsFullFrame)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
