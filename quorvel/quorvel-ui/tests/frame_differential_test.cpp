// The runtime on the scripted window system, driven by seeded random sequences of what a user
// does: clicks that update the model (texts that change size, a node that slides, a size that
// eases, a shared element that moves), presses that come between an update and its frame,
// wheel steps, text selections, time passing while animations run, and frames. After each
// pass three answers are checked against a second way of getting them:
//   1. the frame's layout and pixels against a fresh mount and paint of the same view with the
//      animations at the same values;
//   2. the node a press hits against the clickable node whose pixels show at that point in an
//      id buffer of the frame the window shows (or, for a press whose hit tree was mounted
//      afresh, of the frame drawn next at the same instant, which the press saw);
//   3. the boxes of the selection highlight against the painted glyphs of the characters the
//      selection names.
//
// A normal run plays a few hundred sequences. FRAME_DIFF_LONG_RUN=<sequences> plays that many
// (FRAME_DIFF_SEED=<n> starts from another seed), for the long run:
//   FRAME_DIFF_LONG_RUN=20000 ./quorvel-ui-tests --gtest_filter='FrameDifferential.*'
// Each failure names its seed and step.
#include "fake_presenter.hpp"
#include "glyph_boxes.hpp"

#include "quorvel_ui/run.hpp"

#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/render/text_layout.hpp>
#include <vector/rasterizer.hpp>
#include <window/scripted.hpp>
#include <window/user_queue.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace qc = quorvel_compositor;
using namespace std::chrono_literals;

constexpr std::uint32_t W = 160;
constexpr std::uint32_t H = 120;
constexpr std::uint64_t SELECTABLE_KEY = 77;

struct DMsg {
  int tap { 0 };        // the clicked node's id
  float scroll { 0 };   // a wheel step, when `tap` is 0
};

// The words of the texts that change size; `n` picks how many and which.
std::string words(int n) {
  static const char* const pool[] = { "sol", "mar", "viento", "nube", "luz", "bosque", "rio", "campo", "noche" };
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += ' ';
    s += pool[(n * 3 + i) % 9];
  }
  return s.empty() ? std::string("x") : s;
}

struct DiffModel {
  int updates { 0 };
  std::array<int, 4> lengths { 1, 2, 1, 3 };
  int slide { 0 };
  int hero { 0 };
  float scroll { 0 };
};

qc::View<DMsg> tap(qc::View<DMsg> v, int id, vector::Color c) { return std::move(v).background(c).on_click(DMsg { id }); }
vector::Color tone(int id) { return { 0.1f + 0.07f * float(id % 9), 0.8f - 0.05f * float(id % 11), 0.3f + 0.04f * float(id % 7), 1 }; }
qc::View<DMsg> at(float x, float y, float w, float h) {
  return qc::View<DMsg> {}.absolute(x, y).width(qc::px(w)).height(qc::px(h));
}

// Every node the sequences play with. Ids 1–3 are the changing texts, 10 the sliding node, 11
// the eased size, 12 the shared element, 13 the over layer's entry, 14 the translucent one,
// 15 the scrolled content.
qc::View<DMsg> diff_view(const DiffModel& m) {
  constexpr vector::Color INK { 0, 0, 0, 1 };
  std::vector<qc::View<DMsg>> texts;
  for (int k = 0; k < 3; ++k) texts.push_back(tap(qc::View<DMsg> {}.text(words(m.lengths[k]), 11, INK), k + 1, tone(k + 1)));
  std::vector<qc::View<DMsg>> children;
  children.push_back(qc::View<DMsg> {}.absolute(0, 0).width(qc::px(W)).row().gap(4).children(std::move(texts)));
  children.push_back(tap(at(4, 30, 24, 16), 10, tone(10))
                         .transform(vector::Affine::translate(36.0 * m.slide, 0))
                         .animate(qc::ImplicitAnim { .key = 1, .duration = qc::Duration::from_millis(300) }));
  children.push_back(tap(at(100, 30, 16 + 18.0f * float(m.slide), 14), 11, tone(11))
                         .size_anim(qc::SizeAnimSpec { .key = 2, .duration = qc::Duration::from_millis(250) }));
  children.push_back(tap(at(m.hero ? 110 : 6, m.hero ? 84 : 52, 30, 14), 12, tone(12))
                         .hero(qc::HeroSpec { .key = 3, .duration = qc::Duration::from_millis(200) }));
  // A clipped panel whose over child reaches past it, a translucent layer, and a scroller.
  children.push_back(at(40, 52, 40, 20).clip(true).children({ at(0, 10, 40, 30).over(true).children({
    tap(at(0, 0, 40, 30), 13, tone(13)) }) }));
  children.push_back(at(84, 52, 30, 24).alpha(0.5f).children({ tap(at(4, 4, 30, 30), 14, tone(14)) }));
  children.push_back(at(120, 52, 36, 30).clip(true).on_scroll([](float, float dy) -> std::optional<DMsg> {
    return DMsg { 0, dy };
  }).children({ tap(at(0, 0, 36, 20), 15, tone(15)).transform(vector::Affine::translate(0, m.scroll)) }));
  // Selectable texts: one of auto width that changes, one centred in a box taller than it.
  children.push_back(qc::View<DMsg> {}.absolute(4, 88).text(words(m.lengths[3] + 1), 11, INK).selectable(SELECTABLE_KEY));
  children.push_back(at(60, 96, 96, 22).text_aligned(words(m.lengths[3]), 10, INK, 1).selectable(SELECTABLE_KEY + 1));
  quorvel_layout::LayoutStyle full;
  full.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
  return qc::View<DMsg> {}.style(full).children(std::move(children));
}

struct DiffApp {
  using Model = DiffModel;
  using Msg = DMsg;
  static constexpr std::string_view title = "diff";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    ++m.updates;
    if (msg.tap == 0) {
      m.scroll = std::clamp(m.scroll - msg.scroll * 4, -12.0f, 0.0f);
      return m;
    }
    const int k = msg.tap % 4;
    m.lengths[k] = (m.lengths[k] * 5 + msg.tap + m.updates) % 9;
    if (msg.tap >= 10) m.slide = (m.slide + 1) % 3;
    if (msg.tap % 2 == 0) m.hero = 1 - m.hero;
    return m;
  }
  static qc::View<Msg> view(const Model& m) { return diff_view(m); }
  static std::optional<qc::View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

using Runtime = quorvel_ui::Runtime<DiffApp>;
using State = quorvel_ui::RuntimeState<DiffApp>;
using Mounted = qc::Mounted<DMsg>;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == 0) return fallback;
  return std::strtoull(v, nullptr, 10);
}

vector::Pixmap render(const vector::Scene& scene) {
  static vector::Rasterizer r;  // the scenes hold no images, whose cache goes by identity
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, vector::RenderParams { { 1, 1, 1, 1 }, W, H }, out));
  return out;
}

// ---- 1. The frame against a fresh one.

// The frame's nodes and rectangles as a comparable text.
std::string summary(const Mounted& m, const qc::ComputedLayout& layout) {
  std::string s;
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    const auto& n = m.nodes[i];
    const std::optional<qc::Rect> r = layout.get(n.layout);
    const auto& t = n.rare_props().transform;
    s += fmt::format("{} click {} text '{}' rect {} xf {}\n", i, n.on_click ? n.on_click->tap : 0, n.text ? n.text->text : "",
                     r ? fmt::format("{} {} {} {}", r->x, r->y, r->w, r->h) : std::string("none"),
                     t ? fmt::format("{} {} {} {} {} {}", t->m[0], t->m[1], t->m[2], t->m[3], t->m[4], t->m[5]) : "-");
  }
  return s;
}

// The view mounted afresh, animated at `now` from copies of the window's registries: those
// stood where the frame left them, and stepping again at the frame's own instant changes no
// value.
qc::frame::Frame<DMsg> fresh_frame(State& st, window::Instant now) {
  qc::anim::AnimRegistry anims = st.anims;
  qc::anim::SizeAnimRegistry sizes = st.size_anims;
  qc::hero::HeroRegistry heroes = st.heroes;
  const quorvel_ui::FrameAnimations animations { anims, sizes, heroes };
  quorvel_ui::AnimationsMoving moving;
  const qc::frame::FrameHooks<DMsg> hooks {
    .view_built = [&](qc::View<DMsg>& view) { quorvel_ui::animate_view(animations, view, now, moving); },
    .layout_done = [&](Mounted& laid, const qc::ComputedLayout& layout) {
      quorvel_ui::animate_laid_out(animations, laid, layout, now, moving);
    },
  };
  qc::LayoutTree tree;
  qc::LayoutTree overlay_tree;
  qc::render::memo::MemoRegistry<DMsg> memos;
  auto built = qc::frame::build_frame<DMsg>(quorvel_ui::main_frame_views<DiffApp>(*st.model),
                                            { .width = float(W), .height = float(H) },
                                            { tree, overlay_tree, memos, *st.typesetter }, {}, hooks);
  EXPECT_TRUE(built);
  return std::move(*built);
}

// ---- 2. The id buffer.

std::array<std::uint8_t, 3> id_bytes(int id) {
  return { static_cast<std::uint8_t>(37 * id + 20), static_cast<std::uint8_t>(101 * id + 50),
           static_cast<std::uint8_t>(173 * id + 90) };
}

// The frame as an id buffer: each clickable node fills its rectangle with its id colour and
// nothing else draws; clips, transforms, layers and over layers stay as they are, opaque.
struct IdFrame {
  std::vector<qc::MountedNode<DMsg>> nodes;
  qc::ComputedLayout layout;
};
IdFrame id_frame(const Mounted& mounted, const qc::ComputedLayout& layout) {
  IdFrame f { mounted.nodes, layout };
  for (auto& n : f.nodes) {
    const auto b = id_bytes(n.on_click ? n.on_click->tap : 0);
    n.background = n.on_click ? std::optional<vector::Color>(vector::Color { b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, 1 })
                              : std::nullopt;
    n.hover_background.reset();
    n.text.reset();
    if (n.alpha) n.alpha = 1.0f;
  }
  return f;
}

// The id shown at (x, y), 0 for the page, when the 3 × 3 pixels around agree (away from any
// edge's antialiasing); none where no id can be read.
std::optional<int> id_at(const IdFrame& f, float x, float y) {
  const qc::NodeList list { std::span<const qc::MountedNode<DMsg>>(f.nodes) };
  vector::Scene scene;
  auto& ts = quorvel_compositor::testing::shared_typesetter();
  qc::render::rango::paint_range(scene, list, f.layout, ts, std::nullopt, std::nullopt, 0, list.size(),
                                 vector::Affine::identity());
  qc::render::capas::paint_over_layers_at(scene, list, f.layout, ts, std::nullopt, std::nullopt, 0, 0);
  const vector::Pixmap p = render(scene);
  const int px = int(x);
  const int py = int(y);
  if (px < 1 || py < 1 || px + 1 >= int(W) || py + 1 >= int(H)) return std::nullopt;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (std::memcmp(p.pixel(px + dx, py + dy), p.pixel(px, py), 4) != 0) return std::nullopt;
    }
  }
  const std::uint8_t* c = p.pixel(px, py);
  if (c[3] != 255) return std::nullopt;
  if (c[0] == 255 && c[1] == 255 && c[2] == 255) return 0;
  for (int id = 1; id <= 15; ++id) {
    const auto b = id_bytes(id);
    if (c[0] == b[0] && c[1] == b[1] && c[2] == b[2]) return id;
  }
  return std::nullopt;
}

// ---- The sequences.

struct Tally {
  std::uint64_t sequences { 0 };
  std::uint64_t steps { 0 };
  std::uint64_t frames { 0 };
  std::uint64_t hits { 0 };
  std::uint64_t hits_between { 0 };  // presses whose hit tree was mounted afresh
  std::uint64_t selections { 0 };
};

// What a press that waits for its release expects: where it was, and the id buffer it hits,
// when known at the press (else the frame drawn next).
struct PendingPress {
  float x { 0 };
  float y { 0 };
  bool afresh { false };
  std::optional<IdFrame> shown {};
};

class Sequence {
 public:
  Sequence(std::uint64_t seed, int steps, Tally& tally) : seed_(seed), steps_(steps), rng_(seed), tally_(tally) {}

  void play() {
    auto backend = std::make_unique<window::ScriptedBackend>();
    script_ = backend.get();
    window::EventLoop loop(std::move(backend));
    window::UserQueue<quorvel_ui::UserEvent<DMsg>> queue(loop.backend().waker());
    auto log = std::make_shared<fake::PresenterLog>();
    Runtime runtime(queue, fake::factory(log));
    runtime_ = &runtime;
    script_->event(window::Resized { W, H });
    script_->call([this] { step(); });
    auto ran = loop.run(runtime);
    queue.close();
    EXPECT_TRUE(ran);
    ++tally_.sequences;
  }

  const std::string& failure() const { return failure_; }

 private:
  float coord(float limit) { return std::uniform_real_distribution<float>(1, limit - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  void fail(const std::string& what) {
    if (failure_.empty()) failure_ = fmt::format("seed {} step {}: {}", seed_, step_, what);
  }

  // After a pass: check what it left, then script the next one.
  void step() {
    State& st = *runtime_->state();
    check(st);
    if (!failure_.empty() || step_ >= steps_) {
      // Running animations would draw frames at this instant for ever: close the window.
      script_->event(window::CloseRequested {});
      return;
    }
    ++step_;
    ++tally_.steps;
    plan(st);
    script_->call([this] { step(); });
  }

  void check(State& st) {
    const window::Instant now = script_->now();
    const bool drew = st.frames_full != frames_seen_;
    frames_seen_ = st.frames_full;
    const quorvel_ui::RenderCache<DMsg>* frame = st.core.frame.current();
    // 2. The press of the last pass, against the frame it saw.
    if (press_) {
      // The id of the click waiting for the release, 0 for none.
      const int hit = st.core.pending_click && st.core.pending_click->message ? st.core.pending_click->message->tap : 0;
      std::optional<IdFrame> reference = press_->shown;
      if (press_->afresh && frame != nullptr) reference = id_frame(frame->mounted, frame->layout);
      if (reference) {
        if (const std::optional<int> shown = id_at(*reference, press_->x, press_->y)) {
          ++tally_.hits;
          if (press_->afresh) ++tally_.hits_between;
          if (hit != *shown) {
            fail(fmt::format("press at ({:.1f}, {:.1f}){} hit {} where the frame shows {}", press_->x, press_->y,
                             press_->afresh ? " before the frame" : "", hit, *shown));
          }
        }
      }
      press_.reset();
    }
    if (!drew || frame == nullptr || !st.core.frame.summary()) return;
    ++tally_.frames;
    // 1. The frame against a fresh one, its layout and its pixels.
    qc::frame::Frame<DMsg> fresh = fresh_frame(st, now);
    const std::string kept = summary(frame->mounted, frame->layout);
    const std::string afresh = summary(fresh.mounted, fresh.layout);
    if (kept != afresh) return fail("frame laid out unlike a fresh mount:\n" + kept + "fresh:\n" + afresh);
    vector::Scene scene;
    qc::render::rango::paint_range(scene, fresh.mounted, fresh.layout, *st.typesetter, fresh.hovered, std::nullopt, 0,
                                   fresh.mounted.nodes.size());
    if (st.selection) {
      const vector::Brush brush { vector::Color { 0.337f, 0.580f, 0.965f, 0.314f } };
      for (const vector::Rect& b : quorvel_ui::selection_boxes(*st.typesetter, *st.selection, fresh.mounted, fresh.layout)) {
        scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), brush, std::nullopt, b);
      }
    }
    if (render(scene).data != render(st.scene).data) return fail("frame painted unlike a fresh paint");
    // 3. The highlight against the glyphs.
    if (st.selection) {
      ++tally_.selections;
      if (const std::string bad = glyph_boxes::highlight_against_glyphs(*st.typesetter, *st.selection, frame->mounted, frame->layout);
          !bad.empty()) {
        return fail(bad);
      }
    }
  }

  void move(float x, float y) { script_->event(window::CursorMoved { x, y }); }
  void button(window::ElementState s) {
    script_->event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, s });
  }

  // The next pass: one or two of what a user does.
  void plan(State& st) {
    // A press waiting for its release is released first (where it is, or after a drag).
    if (st.core.pending_click || (st.selection && st.selection->dragging)) {
      if (chance(0.3)) move(coord(W), coord(H));
      button(window::ElementState::Released);
      return;
    }
    const int what = std::uniform_int_distribution<int>(0, 9)(rng_);
    if (what <= 2) {
      // A click: press and release at one point.
      const float x = coord(W), y = coord(H);
      move(x, y);
      button(window::ElementState::Pressed);
      button(window::ElementState::Released);
    } else if (what <= 4) {
      // A press that waits for its release: after a click in the same pass (so between that
      // click's update and its frame) or on the frame shown.
      const bool after_click = chance(0.6);
      if (after_click) {
        move(coord(W), coord(H));
        button(window::ElementState::Pressed);
        button(window::ElementState::Released);
      }
      PendingPress p { coord(W), coord(H) };
      const quorvel_ui::RenderCache<DMsg>* frame = st.core.frame.current();
      // The press hits the frame shown unless its hit tree is mounted afresh: after an update,
      // or when a selection starts or ends.
      p.afresh = after_click || frame == nullptr || st.selection.has_value() || on_selectable(*frame, p.x, p.y);
      if (!p.afresh) p.shown = id_frame(frame->mounted, frame->layout);
      move(p.x, p.y);
      button(window::ElementState::Pressed);
      press_ = std::move(p);
    } else if (what == 5) {
      // A selection dragged across a selectable text.
      const float y = chance(0.5) ? coord(12) + 88 : coord(22) + 96;
      move(coord(W), y);
      button(window::ElementState::Pressed);
      move(coord(W), y + coord(6) - 3);
    } else if (what == 6) {
      // Wheel steps over the scroller or elsewhere.
      move(chance(0.7) ? 120 + coord(36) : coord(W), chance(0.7) ? 52 + coord(30) : coord(H));
      script_->event(window::MouseWheel { .unit = window::WheelUnit::Lines, .x = 0, .y = chance(0.5) ? 1.0 : -1.0 });
    } else {
      // Time passes while the animations run.
      script_->elapse(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng_)));
      script_->pass();
    }
  }

  static bool on_selectable(const quorvel_ui::RenderCache<DMsg>& frame, float x, float y) {
    return qc::render::hit::hit_test_selectable(frame.mounted.list(), frame.layout, x, y).has_value();
  }

  std::uint64_t seed_;
  int steps_;
  std::mt19937_64 rng_;
  Tally& tally_;
  window::ScriptedBackend* script_ { nullptr };
  Runtime* runtime_ { nullptr };
  int step_ { 0 };
  std::uint64_t frames_seen_ { 0 };
  std::optional<PendingPress> press_ {};
  std::string failure_ {};
};

}  // namespace

TEST(FrameDifferential, FramesHitsAndSelectionsAgreeWithTheirSecondWay) {
  const std::uint64_t count = env_number("FRAME_DIFF_LONG_RUN", 300);
  const std::uint64_t first = env_number("FRAME_DIFF_SEED", 1);
  Tally tally;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    Sequence s(seed, 16, tally);
    s.play();
    ASSERT_EQ(s.failure(), "");
  }
  std::printf("[frame differential] %llu sequences, %llu steps, %llu frames, %llu hits (%llu before a frame), %llu "
              "selections\n",
              (unsigned long long)tally.sequences, (unsigned long long)tally.steps, (unsigned long long)tally.frames,
              (unsigned long long)tally.hits, (unsigned long long)tally.hits_between, (unsigned long long)tally.selections);
}
