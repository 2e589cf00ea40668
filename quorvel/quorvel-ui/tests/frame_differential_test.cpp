// The runtime on the scripted window system, driven by seeded random sequences of what a user
// does: clicks that update the model (texts that change size, a node that slides, a size that
// eases, a shared element that moves, a row removed from a list), presses that come between an
// update and its frame, keys that update the model (an overlay opened and closed, a row put
// back, texts changed), wheel steps with the pointer moving on before the frame, text
// selections, resizes, a secondary window, accessibility actions, the pointer leaving the
// window (from where it is, or after a last motion at the window's edge, perhaps with an
// update behind it) and coming back (by a motion, or by the window system's word alone), time
// passing while animations run, and frames. After each pass every answer is checked against a
// second way of getting it:
//   1. the frame's layout and pixels against a fresh mount and paint of the same view at the
//      window's size, with the animations at the same values; a secondary window's frame
//      against a fresh mount of its view of the current model;
//   2. the node a press hits against the clickable node whose pixels show at that point in an
//      id buffer of the frame the press saw: the frame shown, or, for a press whose hit tree
//      was mounted afresh, the frame drawn next at the same instant; the overlay's alone while
//      there is one;
//   3. the boxes of the selection highlight against the painted glyphs of the characters the
//      selection names, and what copy takes against what is painted;
//   4. the enter and leave messages against the node the painted frame shows under the
//      pointer, found from the model, after a move on the frame shown and after every frame
//      with the pointer resting: a row of the keyed list by its key (its messages carry a clock
//      that every update changes), a row of the list without keys by its place, and two nodes
//      whose messages are equal by theirs; no node is left and entered again at once, and the
//      node painted lit is the one under the pointer; while the pointer is out of the window
//      no node is entered or lit;
//   5. a wheel step's scroll message against the scroller whose pixels show where the wheel
//      turned, in a scroller id buffer of the frame it saw (the scrollers are keyed, and an
//      update may swap their places);
//   6. an accessibility action's message against the node its id names in the tree published
//      to the tool;
//   7. the focus after Tab, in the same pass as an update that shows or hides a field, against
//      the focus order of the model's views.
//
// A normal run plays a few hundred sequences. FRAME_DIFF_LONG_RUN=<sequences> plays that many
// (FRAME_DIFF_SEED=<n> starts from another seed), for the long run:
//   FRAME_DIFF_LONG_RUN=10000 ./quorvel-ui-tests --gtest_filter='FrameDifferential.*'
// FRAME_DIFF_TRACE=1 prints each step's pointer and the messages it delivered. Each failure
// names its seed and step; seeds that found a fault are kept and played in every
// run, with the generator they were found with (the pointer's exits are drawn apart, and
// left out of the sequences found before there were any).
#include "fake_presenter.hpp"
#include "glyph_boxes.hpp"

#include "quorvel_ui/run.hpp"

#include <accessibility/adapter.hpp>
#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/render/text_layout.hpp>
#include <vector/rasterizer.hpp>
#include <window/scripted.hpp>
#include <window/user_queue.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace qc = quorvel_compositor;
using namespace std::chrono_literals;

constexpr std::uint32_t W = 200;
constexpr std::uint32_t H = 160;
constexpr std::uint64_t SELECTABLE_KEY = 77;
constexpr std::uint64_t SECOND_WINDOW = 5;
constexpr std::uint32_t SECOND_W = 120;
constexpr std::uint32_t SECOND_H = 80;
constexpr int ROWS = 5;
constexpr int ROW_TAP = 40;      // row r clicks ROW_TAP + r in the main window
constexpr int SECOND_TAP = 60;   // and SECOND_TAP + r in the secondary window
constexpr int OVERLAY_TAP = 30;  // 30 and 31: the overlay's nodes
constexpr int SCROLLER = 50;     // 50 and 51: the two scrollers
constexpr int PLAIN_TAP = 70;    // 70 + p: the rows of the list without keys
constexpr std::uint64_t FIELD = 200;  // the focus keys of the fields, 201 to 203
constexpr std::uint64_t EXIT_STREAM = 0x65786974u;  // the exits' generator: the seed, told apart
constexpr std::uint64_t HELD_STREAM = 0x68656c64u;  // the held button's excursions' generator

struct DMsg {
  int tap { 0 };         // the clicked node's id
  float scroll { 0 };    // a wheel step of scroller `scroller`
  int scroller { 0 };
  int enter { 0 };       // a keyed row the pointer entered or left
  int leave { 0 };
  int clock { 0 };       // the number of updates when the keyed row's messages were made
  int plain_enter { 0 }; // 1 + the place of a row of the list without keys
  int plain_leave { 0 };
  int twin { 0 };        // one of the two nodes with equal messages: 1 entered, 2 left
  char key { 0 };        // a key that updates the model
  friend bool operator==(const DMsg&, const DMsg&) = default;
};

// Every message `update` saw since the last check, and what runs once inside the next update
// (an assistive tool asking while a click is handled).
std::vector<DMsg>& delivered() {
  static std::vector<DMsg> log;
  return log;
}
std::function<void()>& during_update() {
  static std::function<void()> f;
  return f;
}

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
  std::array<float, 2> scroll { 0, 0 };
  std::vector<int> rows { 1, 2, 3, 4, 5 };
  int hovered_row { 0 };
  bool overlay { false };
  std::vector<int> plain { 1, 2, 3 };  // the list without keys
  bool swapped { false };              // the scrollers trade places
  bool reveal { false };               // the middle field is shown
};

qc::View<DMsg> tap(qc::View<DMsg> v, int id, vector::Color c) {
  return std::move(v).background(c).on_click(DMsg { id }).aria_label("tap " + std::to_string(id));
}
vector::Color tone(int id) { return { 0.1f + 0.07f * float(id % 9), 0.8f - 0.05f * float(id % 11), 0.3f + 0.04f * float(id % 7), 1 }; }
qc::View<DMsg> at(float x, float y, float w, float h) {
  return qc::View<DMsg> {}.absolute(x, y).width(qc::px(w)).height(qc::px(h));
}

// Where row slot `k` of the list lies: the rows are laid out by their places in the model.
struct Box {
  float x, y, w, h;
};
Box row_box(std::size_t k) { return { 160, 4 + 12.0f * float(k), 36, 10 }; }
Box plain_box(std::size_t k) { return { 4, 72 + 10.0f * float(k), 30, 8 }; }
Box twin_box(int t) { return { 160, 104 + 12.0f * float(t), 30, 10 }; }
Box field_box(int f) { return { 164 + 10.0f * float(f), 130, 8, 8 }; }

// A scroller whose content translates by its offset.
qc::View<DMsg> scroller(int which, Box b, float offset, int content) {
  return at(b.x, b.y, b.w, b.h).clip(true).key(std::uint64_t(1000 + which)).on_scroll([which](float, float dy) -> std::optional<DMsg> {
    return DMsg { .scroll = dy, .scroller = SCROLLER + which };
  }).children({ tap(at(0, 0, b.w, 20), content, tone(content)).transform(vector::Affine::translate(0, offset)) });
}
constexpr std::array<Box, 2> SCROLLERS { Box { 120, 52, 36, 30 }, Box { 160, 70, 36, 30 } };

// Every node the sequences play with. Ids 1–3 are the changing texts, 10 the sliding node, 11
// the eased size, 12 the shared element, 13 the over layer's entry, 14 the translucent one,
// 15 and 16 the scrolled contents, 40 + r the rows.
qc::View<DMsg> diff_view(const DiffModel& m) {
  constexpr vector::Color INK { 0, 0, 0, 1 };
  std::vector<qc::View<DMsg>> children;
  // The rows come first, so removing one moves every later node's index.
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    const int r = m.rows[k];
    const Box b = row_box(k);
    children.push_back(tap(at(b.x, b.y, b.w, b.h), ROW_TAP + r, r == m.hovered_row ? tone(ROW_TAP) : tone(ROW_TAP + r))
                           .key(std::uint64_t(r))
                           .hover_background(vector::Color { 1, 0.9f, 0.2f, 1 })
                           .on_pointer_enter(DMsg { .enter = r, .clock = m.updates })
                           .on_pointer_leave(DMsg { .leave = r, .clock = m.updates }));
  }
  // The list without keys, whose rows are known by their places, and two nodes with equal
  // messages.
  std::vector<qc::View<DMsg>> plain;
  for (std::size_t k = 0; k < m.plain.size(); ++k) {
    const Box b = plain_box(k);
    const int place = int(k) + 1;
    plain.push_back(tap(at(b.x, b.y, b.w, b.h), PLAIN_TAP + m.plain[k], tone(PLAIN_TAP + m.plain[k]))
                        .hover_background(vector::Color { 0.2f, 0.9f, 1, 1 })
                        .on_pointer_enter(DMsg { .plain_enter = place })
                        .on_pointer_leave(DMsg { .plain_leave = place }));
  }
  children.push_back(at(0, 0, 40, 104).children(std::move(plain)));
  for (int t = 0; t < 2; ++t) {
    const Box b = twin_box(t);
    children.push_back(at(b.x, b.y, b.w, b.h)
                           .background(tone(25))
                           .hover_background(vector::Color { 0.9f, 0.3f, 1, 1 })
                           .on_pointer_enter(DMsg { .twin = 1 })
                           .on_pointer_leave(DMsg { .twin = 2 }));
  }
  for (int f = 0; f < 3; ++f) {
    if (f == 1 && !m.reveal) continue;
    const Box b = field_box(f);
    children.push_back(at(b.x, b.y, b.w, b.h).background(tone(26 + f)).focus(FIELD + 1 + std::uint64_t(f)));
  }
  std::vector<qc::View<DMsg>> texts;
  for (int k = 0; k < 3; ++k) texts.push_back(tap(qc::View<DMsg> {}.text(words(m.lengths[k]), 11, INK), k + 1, tone(k + 1)));
  children.push_back(qc::View<DMsg> {}.absolute(0, 0).width(qc::px(156)).row().gap(4).children(std::move(texts)));
  children.push_back(tap(at(4, 30, 24, 16), 10, tone(10))
                         .transform(vector::Affine::translate(36.0 * m.slide, 0))
                         .animate(qc::ImplicitAnim { .key = 1, .duration = qc::Duration::from_millis(300) }));
  children.push_back(tap(at(100, 30, 16 + 18.0f * float(m.slide), 14), 11, tone(11))
                         .size_anim(qc::SizeAnimSpec { .key = 2, .duration = qc::Duration::from_millis(250) }));
  children.push_back(tap(at(m.hero ? 110 : 6, m.hero ? 84 : 52, 30, 14), 12, tone(12))
                         .hero(qc::HeroSpec { .key = 3, .duration = qc::Duration::from_millis(200) }));
  // A clipped panel whose over child reaches past it, a translucent layer, and two scrollers.
  children.push_back(at(40, 52, 40, 20).clip(true).children({ at(0, 10, 40, 30).over(true).children({
    tap(at(0, 0, 40, 30), 13, tone(13)) }) }));
  children.push_back(at(84, 52, 30, 24).alpha(0.5f).children({ tap(at(4, 4, 30, 30), 14, tone(14)) }));
  for (int s = 0; s < 2; ++s) {
    const Box b = SCROLLERS[std::size_t(m.swapped ? 1 - s : s)];
    children.push_back(scroller(s, b, m.scroll[std::size_t(s)], 15 + s));
  }
  // Selectable texts: one of auto width that changes, one centred in a box taller than it.
  children.push_back(qc::View<DMsg> {}.absolute(4, 108).text(words(m.lengths[3] + 1), 11, INK).selectable(SELECTABLE_KEY));
  children.push_back(at(60, 120, 96, 22).text_aligned(words(m.lengths[3]), 10, INK, 1).selectable(SELECTABLE_KEY + 1));
  quorvel_layout::LayoutStyle full;
  full.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
  return qc::View<DMsg> {}.style(full).children(std::move(children));
}

// The overlay, while open: a panel whose two nodes close it.
std::optional<qc::View<DMsg>> diff_overlay(const DiffModel& m) {
  if (!m.overlay) return std::nullopt;
  quorvel_layout::LayoutStyle full;
  full.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
  return qc::View<DMsg> {}.style(full).children({ at(20, 20, 90, 50).background(tone(20)).children({
    tap(at(4, 4, 40, 20), OVERLAY_TAP, tone(OVERLAY_TAP)), tap(at(46, 24, 40, 20), OVERLAY_TAP + 1, tone(OVERLAY_TAP + 1)) }) });
}

// The secondary window shows the rows and the first text.
qc::View<DMsg> diff_window(const DiffModel& m) {
  std::vector<qc::View<DMsg>> children;
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    children.push_back(tap(at(4, 4 + 14.0f * float(k), 50, 12), SECOND_TAP + m.rows[k], tone(SECOND_TAP + m.rows[k])));
  }
  children.push_back(qc::View<DMsg> {}.absolute(60, 4).text(words(m.lengths[0]), 11, vector::Color { 0, 0, 0, 1 }));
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
    delivered().push_back(msg);
    if (auto during = std::exchange(during_update(), {})) during();
    ++m.updates;
    if (msg.scroller != 0) {
      float& s = m.scroll[std::size_t(msg.scroller - SCROLLER)];
      s = std::clamp(s - msg.scroll * 4, -12.0f, 0.0f);
      return m;
    }
    if (msg.enter != 0) {
      m.hovered_row = msg.enter;
      return m;
    }
    if (msg.plain_enter != 0 || msg.plain_leave != 0 || msg.twin != 0) return m;
    if (msg.key == 'w') {
      m.swapped = !m.swapped;
      return m;
    }
    if (msg.key == 'f') {
      m.reveal = !m.reveal;
      return m;
    }
    if (msg.tap > PLAIN_TAP && msg.tap <= PLAIN_TAP + 3) {
      std::erase(m.plain, msg.tap - PLAIN_TAP);
      return m;
    }
    if (msg.leave != 0) {
      if (m.hovered_row == msg.leave) m.hovered_row = 0;
      return m;
    }
    if (msg.key == 'o') {
      m.overlay = !m.overlay;
      return m;
    }
    if (msg.key == 'r') {
      // Puts back the lowest row missing of each list, in its place.
      for (auto [list, count] : { std::pair { &m.rows, ROWS }, std::pair { &m.plain, 3 } }) {
        for (int r = 1; r <= count; ++r) {
          if (std::find(list->begin(), list->end(), r) == list->end()) {
            list->insert(std::lower_bound(list->begin(), list->end(), r), r);
            break;
          }
        }
      }
      return m;
    }
    if (msg.key == 'l') {
      m.lengths[0] = (m.lengths[0] + 2) % 9;
      m.lengths[3] = (m.lengths[3] + 5) % 9;
      return m;
    }
    if (msg.tap >= OVERLAY_TAP && msg.tap <= OVERLAY_TAP + 1) {
      m.overlay = false;
      m.lengths[msg.tap - OVERLAY_TAP] = (m.lengths[msg.tap - OVERLAY_TAP] + 4) % 9;
      return m;
    }
    if (msg.tap > ROW_TAP && msg.tap <= ROW_TAP + ROWS) {
      std::erase(m.rows, msg.tap - ROW_TAP);
      return m;
    }
    if (msg.tap > SECOND_TAP && msg.tap <= SECOND_TAP + ROWS) {
      std::erase(m.rows, msg.tap - SECOND_TAP);
      m.lengths[0] = (m.lengths[0] + 1) % 9;
      return m;
    }
    const int k = msg.tap % 4;
    m.lengths[k] = (m.lengths[k] * 5 + msg.tap + m.updates) % 9;
    if (msg.tap >= 10) m.slide = (m.slide + 1) % 3;
    if (msg.tap % 2 == 0) m.hero = 1 - m.hero;
    return m;
  }
  static qc::View<Msg> view(const Model& m) { return diff_view(m); }
  static std::optional<qc::View<Msg>> view_overlay(const Model& m, float, float) { return diff_overlay(m); }
  static qc::View<Msg> view_window(const Model& m, std::uint64_t) { return diff_window(m); }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent& key) {
    if (key.state != quorvel_entrada::KeyState::Pressed || !key.text || key.text->size() != 1) return std::nullopt;
    return DMsg { .key = (*key.text)[0] };
  }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

using Runtime = quorvel_ui::Runtime<DiffApp>;
using State = quorvel_ui::RuntimeState<DiffApp>;
using Mounted = qc::Mounted<DMsg>;
using Frame = qc::frame::Frame<DMsg>;

// The assistive tool: keeps the last tree published to it and asks for actions.
class Tool final : public accessibility::Adapter {
 public:
  explicit Tool(accessibility::Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
  void update_if_active(const std::function<accessibility::TreeUpdate()>& build) override { last_ = build(); }
  void set_window_origin(int, int) override {}
  void request(accessibility::ActionRequest r) const { callbacks_.action(r); }
  [[nodiscard]] const std::optional<accessibility::TreeUpdate>& last() const { return last_; }

 private:
  accessibility::Callbacks callbacks_;
  std::optional<accessibility::TreeUpdate> last_ {};
};

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == 0) return fallback;
  return std::strtoull(v, nullptr, 10);
}

vector::Pixmap render(const vector::Scene& scene, window::PhysicalSize size) {
  static vector::Rasterizer r;  // the scenes hold no images, whose cache goes by identity
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, vector::RenderParams { { 1, 1, 1, 1 }, size.width, size.height }, out));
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

// The view mounted afresh at `size` with the pointer at `pointer` (none while it is out of the
// window), animated at `now` from copies of the window's registries: those stood where the
// frame left them, and stepping again at the frame's own instant changes no value.
Frame fresh_frame(State& st, window::Instant now, window::PhysicalSize size, std::optional<std::pair<float, float>> pointer) {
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
                                            { .width = float(size.width), .height = float(size.height),
                                              .pointer = pointer },
                                            { tree, overlay_tree, memos, *st.typesetter }, {}, hooks);
  EXPECT_TRUE(built);
  return std::move(*built);
}

// A secondary window's view of the model, mounted afresh at `size`.
Frame fresh_window_frame(const DiffModel& model, quorvel_text::Typesetter& typesetter, window::PhysicalSize size) {
  qc::LayoutTree tree;
  qc::LayoutTree overlay_tree;
  qc::render::memo::MemoRegistry<DMsg> memos;
  auto built = qc::frame::build_frame<DMsg>(quorvel_ui::window_frame_views<DiffApp>(model, SECOND_WINDOW),
                                            { .width = float(size.width), .height = float(size.height) },
                                            { tree, overlay_tree, memos, typesetter });
  EXPECT_TRUE(built);
  return std::move(*built);
}

// ---- 2. and 5. Id buffers.

std::array<std::uint8_t, 3> id_bytes(int id) {
  return { static_cast<std::uint8_t>(37 * id + 20), static_cast<std::uint8_t>(101 * id + 50),
           static_cast<std::uint8_t>(173 * id + 90) };
}

// A frame as an id buffer: each node that `id_of` names fills its rectangle with its id colour
// and nothing else draws; clips, transforms, layers and over layers stay as they are, opaque.
struct IdFrame {
  std::vector<qc::MountedNode<DMsg>> nodes;
  qc::ComputedLayout layout;
  window::PhysicalSize size;
};
IdFrame id_frame(const Mounted& mounted, const qc::ComputedLayout& layout, window::PhysicalSize size,
                 int (*id_of)(const qc::MountedNode<DMsg>&)) {
  IdFrame f { mounted.nodes, layout, size };
  for (auto& n : f.nodes) {
    const int id = id_of(n);
    const auto b = id_bytes(id);
    n.background = id != 0 ? std::optional<vector::Color>(vector::Color { b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, 1 })
                           : std::nullopt;
    n.hover_background.reset();
    n.text.reset();
    if (n.alpha) n.alpha = 1.0f;
  }
  return f;
}
int click_id(const qc::MountedNode<DMsg>& n) { return n.on_click ? n.on_click->tap : 0; }
int scroller_id(const qc::MountedNode<DMsg>& n) {
  const auto& scroll = n.rare().on_scroll;
  return scroll ? (*scroll)(0, 0)->scroller : 0;
}
// What presses hit in a frame: the overlay alone while there is one.
IdFrame hit_ids(const Frame& f, window::PhysicalSize size, int (*id_of)(const qc::MountedNode<DMsg>&) = click_id) {
  if (f.overlay) return id_frame(f.overlay->mounted, f.overlay->layout, size, id_of);
  return id_frame(f.mounted, f.layout, size, id_of);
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
  const vector::Pixmap p = render(scene, f.size);
  const int px = int(x);
  const int py = int(y);
  if (px < 1 || py < 1 || px + 1 >= int(f.size.width) || py + 1 >= int(f.size.height)) return std::nullopt;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (std::memcmp(p.pixel(px + dx, py + dy), p.pixel(px, py), 4) != 0) return std::nullopt;
    }
  }
  const std::uint8_t* c = p.pixel(px, py);
  if (c[3] != 255) return std::nullopt;
  if (c[0] == 255 && c[1] == 255 && c[2] == 255) return 0;
  for (int id = 1; id <= PLAIN_TAP + 3; ++id) {
    const auto b = id_bytes(id);
    if (c[0] == b[0] && c[1] == b[1] && c[2] == b[2]) return id;
  }
  return std::nullopt;
}

// ---- 3. What copy takes against what is painted.

// "" when the selection's highlight and its copy agree: both empty, or the copied text is the
// part of the node's text the highlight names, inside that text.
std::string copy_against_paint(State& st, const Frame& frame) {
  const quorvel_ui::TextSelection& sel = *st.selection;
  const auto boxes = quorvel_ui::selection_boxes(*st.typesetter, sel, frame.mounted, frame.layout);
  const std::optional<std::string> copy = quorvel_ui::texto_de_seleccion(frame, sel);
  const auto node = quorvel_ui::selectable_by_key(frame, sel.key);
  if (!node) return "";
  const text::ByteRange range = sel.range.byte_range();
  const std::string& text = node->spec.text;
  if (range.end > text.size()) {
    return fmt::format("the selection {}..{} is painted past the end of '{}'", range.start, range.end, text);
  }
  const std::string named = quorvel_ui::text_of_range(text, range).value_or("?");
  if (!boxes.empty() && copy != named) {
    return fmt::format("the highlight of {}..{} over '{}' is painted, copy takes '{}'", range.start, range.end, text,
                       copy.value_or("nothing"));
  }
  if (boxes.empty() && copy && !copy->empty()) return fmt::format("nothing is painted, copy takes '{}'", *copy);
  return "";
}

// ---- The sequences.

struct Tally {
  std::uint64_t sequences { 0 };
  std::uint64_t steps { 0 };
  std::uint64_t frames { 0 };
  std::uint64_t hits { 0 };
  std::uint64_t hits_between { 0 };  // presses whose hit tree was mounted afresh
  std::uint64_t selections { 0 };
  std::uint64_t hovers { 0 };
  std::uint64_t frame_hovers { 0 };  // frames whose hover was checked where the pointer rests
  std::uint64_t exits { 0 };         // passes in which the pointer left the main window
  std::uint64_t wheels { 0 };
  std::uint64_t actions { 0 };
  std::uint64_t tabs { 0 };
  std::uint64_t second_frames { 0 };
  std::uint64_t resizes { 0 };
  std::uint64_t held_out { 0 };
};

// What a press that waits for its release expects: where it was, and the id buffer it hits,
// when known at the press (else the frame drawn next).
struct PendingPress {
  float x { 0 };
  float y { 0 };
  bool afresh { false };
  std::optional<IdFrame> shown {};
  bool secondary { false };
};

// A wheel step: where it turned, and the scroller the frame shown then has there.
struct Wheel {
  float x { 0 };
  float y { 0 };
  std::optional<int> shown {};
};

// A Tab: the focus before it, and whether Shift was held.
struct TabPress {
  std::optional<std::uint64_t> before {};
  bool shift { false };
};

class Sequence {
 public:
  // With `exits` the pointer also leaves the window and comes back, and with `held` a held
  // button also carries it beyond the window's edges, each drawn from a generator of their own,
  // so the other draws are those of a sequence without them.
  Sequence(std::uint64_t seed, int steps, Tally& tally, bool exits, bool held = false)
      : seed_(seed), steps_(steps), rng_(seed),
        exit_rng_(exits ? std::optional<std::mt19937_64>(seed ^ EXIT_STREAM) : std::nullopt),
        held_rng_(held ? std::optional<std::mt19937_64>(seed ^ HELD_STREAM) : std::nullopt), tally_(tally) {}

  void play() {
    delivered().clear();
    during_update() = {};
    auto backend = std::make_unique<window::ScriptedBackend>();
    script_ = backend.get();
    window::EventLoop loop(std::move(backend));
    window::UserQueue<quorvel_ui::UserEvent<DMsg>> queue(loop.backend().waker());
    auto log = std::make_shared<fake::PresenterLog>();
    Runtime runtime(queue, fake::factory(log), [this](std::string_view, accessibility::Callbacks callbacks) {
      auto made = std::make_unique<Tool>(std::move(callbacks));
      tool_ = made.get();
      return std::unique_ptr<accessibility::Adapter>(std::move(made));
    });
    runtime_ = &runtime;
    script_->event(window::Resized { W, H });
    script_->call([this] { step(); });
    auto ran = loop.run(runtime);
    queue.close();
    during_update() = {};
    EXPECT_TRUE(ran);
    ++tally_.sequences;
  }

  const std::string& failure() const { return failure_; }

 private:
  window::PhysicalSize size() const { return runtime_->state()->gpu->size(); }
  float coord(float limit) { return std::uniform_real_distribution<float>(1, limit - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void fail(const std::string& what) {
    if (failure_.empty()) failure_ = fmt::format("seed {} step {}: {}", seed_, step_, what);
  }

  // After a pass: check what it left, then script the next one.
  void step() {
    State& st = *runtime_->state();
    check(st);
    delivered().clear();
    during_update() = {};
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

  // The id of the last click message waiting in `core`, 0 for none.
  static int waiting_tap(const quorvel_ui::WindowCore<DMsg>& core) {
    return core.pending_click && core.pending_click->message ? core.pending_click->message->tap : 0;
  }

  const quorvel_ui::SecondaryState<DMsg>* second() const {
    return runtime_->secondaries().size() > 0 ? &runtime_->secondaries().at(0) : nullptr;
  }

  void check_press(State& st) {
    const bool secondary = press_->secondary;
    const quorvel_ui::SecondaryState<DMsg>* sec = second();
    if (secondary && sec == nullptr) return press_.reset();
    const quorvel_ui::RenderCache<DMsg>* frame = secondary ? sec->core.frame.current() : st.core.frame.current();
    const int hit = secondary ? waiting_tap(sec->core) : waiting_tap(st.core);
    std::optional<IdFrame> reference = press_->shown;
    if (press_->afresh && frame != nullptr) {
      reference = hit_ids(*frame, secondary ? window::PhysicalSize { SECOND_W, SECOND_H } : size());
    }
    if (reference) {
      if (const std::optional<int> shown = id_at(*reference, press_->x, press_->y)) {
        ++tally_.hits;
        if (press_->afresh) ++tally_.hits_between;
        if (hit != *shown) {
          fail(fmt::format("press at ({:.1f}, {:.1f}){}{} hit {} where the frame shows {}", press_->x, press_->y,
                           secondary ? " in the secondary window" : "", press_->afresh ? " before the frame" : "", hit,
                           *shown));
        }
      }
    }
    press_.reset();
  }

  // The hover target a message enters or leaves: a keyed row r as r, a row of the list without
  // keys at place p as 100 + p, either of the nodes with equal messages as 200; 0 for none.
  static int entered_by(const DMsg& m) {
    return m.enter != 0 ? m.enter : m.plain_enter != 0 ? 100 + m.plain_enter : m.twin == 1 ? 200 : 0;
  }
  static int left_by(const DMsg& m) {
    return m.leave != 0 ? m.leave : m.plain_leave != 0 ? 100 + m.plain_leave : m.twin == 2 ? 200 : 0;
  }

  // 4. Every leave is of the node entered last. After a move on the frame shown the node entered
  // is the one under the pointer; a move that stays on the node entered before it delivers
  // nothing, however the update before it changed that node's messages.
  void check_hover() {
    bool any = false;
    for (const DMsg& m : delivered()) {
      if (const int in = entered_by(m)) {
        any = true;
        if (entered_ != 0) return fail(fmt::format("node {} entered while node {} was", in, entered_));
        entered_ = in;
      } else if (const int out = left_by(m)) {
        any = true;
        if (out != entered_) return fail(fmt::format("node {} left while node {} was entered", out, entered_));
        entered_ = 0;
      }
    }
    if (!resting_) return;
    ++tally_.hovers;
    // Either of the two nodes with equal messages is 200 here: which one is lit is checked on
    // the frame shown.
    if (resting_->target == resting_->before && resting_->before != 0 && resting_->before != 200 && any) {
      fail(fmt::format("a move to ({:.1f}, {:.1f}) that stays on node {} left and entered", resting_->x, resting_->y,
                       resting_->target));
    } else if (entered_ != resting_->target) {
      fail(fmt::format("after a move to ({:.1f}, {:.1f}) node {} is entered where the frame shows node {}", resting_->x,
                       resting_->y, entered_, resting_->target));
    }
    resting_.reset();
  }

  // 4. After a frame the node entered is the one it shows under the resting pointer: an update
  // that put another node there, or took the entered one away, entered and left with that
  // frame, not at the next move. The overlay, while open, takes the pointer, and has no hover
  // target.
  void check_hover_at_frame(const State& st, bool drew) {
    if (!drew || st.core.drag) return;
    std::optional<int> under = 0;
    if (pointer(st) && !st.model->overlay) {
      under = target_under(*st.model, float(st.core.cursor_x), float(st.core.cursor_y));
    }
    if (!under) return;
    ++tally_.frame_hovers;
    if (entered_ != *under) {
      fail(fmt::format("after the frame node {} is entered where it shows node {} under the pointer at ({:.1f}, {:.1f})",
                       entered_, *under, st.core.cursor_x, st.core.cursor_y));
    }
  }

  // 4. Once the pointer has left the window no node is entered, with a frame or without one.
  void check_out_of_the_window() {
    if (!out_ || entered_ == 0) return;
    fail(fmt::format("node {} is entered while the pointer is out of the window", entered_));
  }

  // 4. What the frame shown paints lit is the hover target under the pointer.
  void check_painted_hover(const State& st) {
    const quorvel_ui::RenderCache<DMsg>* painted = st.core.frame.painted();
    if (painted == nullptr || st.core.drag) return;
    const float x = float(st.core.cursor_x);
    const float y = float(st.core.cursor_y);
    const bool over = painted->overlay.has_value();
    const Mounted& m = over ? painted->overlay->mounted : painted->mounted;
    const qc::ComputedLayout& l = over ? painted->overlay->layout : painted->layout;
    const std::optional<std::size_t> lit = over ? painted->overlay->hover : painted->hovered;
    // Before the pointer's first move, and while it is out of the window, it is over nothing.
    const std::optional<std::size_t> under =
        pointer(st) ? qc::render::hit::hit_test_hover(m.list(), l, x, y) : std::nullopt;
    if (lit != under) {
      fail(fmt::format("the frame shown lights node {} where node {} is under the pointer at ({:.1f}, {:.1f})",
                       lit ? int(*lit) : -1, under ? int(*under) : -1, x, y));
    }
  }

  // 5. The scroll messages of the pass against the scroller that the frame shown when the step
  // was made (what the user saw) has under the wheel.
  void check_wheel(State&) {
    if (!wheel_) return;
    const std::optional<int> under = wheel_->shown;
    std::vector<int> scrolled;
    for (const DMsg& m : delivered()) {
      if (m.scroller != 0) scrolled.push_back(m.scroller);
    }
    if (under) {
      ++tally_.wheels;
      const std::vector<int> expected = *under == 0 ? std::vector<int> {} : std::vector<int> { *under };
      if (scrolled != expected) {
        fail(fmt::format("a wheel step at ({:.1f}, {:.1f}) scrolled [{}] where the frame shows scroller {}", wheel_->x,
                         wheel_->y, fmt::join(scrolled, ", "), *under));
      }
    }
    wheel_.reset();
  }

  // 7. Tab moves the focus along the order of the model's views, as they are after the update
  // before it in the pass.
  void check_tab(State& st) {
    if (!tab_) return;
    ++tally_.tabs;
    const Frame now = fresh_frame(st, script_->now(), size(), pointer(st));
    const std::vector<std::uint64_t> order = qc::render::hit::focus_order(now.mounted.list(), now.layout);
    const std::optional<std::uint64_t> expected =
        order.empty() ? tab_->before : qc::render::hit::next_focus(order, tab_->before, tab_->shift);
    if (st.focus != expected) {
      fail(fmt::format("Tab{} from {} focused {} where the model's order [{}] gives {}", tab_->shift ? " with Shift" : "",
                       tab_->before.value_or(0), st.focus.value_or(0), fmt::join(order, ", "), expected.value_or(0)));
    }
    tab_.reset();
  }

  // 6. The last message of the pass but those of hover (the frame after the action's update
  // may enter and leave) is that of the node the action named.
  void check_action() {
    if (!action_ || !action_->asked) return action_.reset();
    ++tally_.actions;
    const auto last = std::find_if(delivered().rbegin(), delivered().rend(),
                                   [](const DMsg& m) { return entered_by(m) == 0 && left_by(m) == 0; });
    const int got = last == delivered().rend() ? 0 : last->tap;
    if (got != action_->tap) {
      fail(fmt::format("an action on node {}, 'tap {}' in the published tree, delivered tap {}", action_->id,
                       action_->tap, got));
    }
    action_.reset();
  }

  void check(State& st) {
    if (std::getenv("FRAME_DIFF_TRACE")) {
      std::string line;
      for (const DMsg& m : delivered()) {
        line += fmt::format(" [tap {} sc {} e {} l {} pe {} pl {} tw {} k {}]", m.tap, m.scroller, m.enter, m.leave,
                            m.plain_enter, m.plain_leave, m.twin, m.key ? m.key : '-');
      }
      std::fprintf(stderr, "step %d ptr %.1f,%.1f%s:%s\n", step_, st.core.cursor_x, st.core.cursor_y, out_ ? " out" : "",
                   line.c_str());
    }
    const window::Instant now = script_->now();
    const bool drew = st.frames_full != frames_seen_;
    frames_seen_ = st.frames_full;
    const quorvel_ui::RenderCache<DMsg>* frame = st.core.frame.current();
    if (press_) check_press(st);
    check_hover();
    check_hover_at_frame(st, drew);
    check_out_of_the_window();
    check_painted_hover(st);
    check_wheel(st);
    check_action();
    check_tab(st);
    if (!failure_.empty()) return;
    // 1. A secondary window shows the model.
    if (const quorvel_ui::SecondaryState<DMsg>* sec = second(); sec && sec->core.frame.painted()) {
      ++tally_.second_frames;
      const quorvel_ui::RenderCache<DMsg>& shown = *sec->core.frame.painted();
      const Frame fresh = fresh_window_frame(*st.model, *st.typesetter, { SECOND_W, SECOND_H });
      const std::string kept = summary(shown.mounted, shown.layout);
      const std::string afresh = summary(fresh.mounted, fresh.layout);
      if (kept != afresh) return fail("the secondary window shows unlike its view of the model:\n" + kept + "fresh:\n" + afresh);
    }
    if (!drew || frame == nullptr || !st.core.frame.summary()) return;
    ++tally_.frames;
    // 1. The frame against a fresh one, its layout and its pixels.
    const window::PhysicalSize at = size();
    Frame fresh = fresh_frame(st, now, at, pointer(st));
    const std::string kept = summary(frame->mounted, frame->layout);
    const std::string afresh = summary(fresh.mounted, fresh.layout);
    if (kept != afresh) return fail("frame laid out unlike a fresh mount:\n" + kept + "fresh:\n" + afresh);
    vector::Scene scene;
    qc::render::rango::paint_range(scene, fresh.mounted, fresh.layout, *st.typesetter,
                                   fresh.overlay ? std::nullopt : fresh.hovered, std::nullopt, 0, fresh.mounted.nodes.size());
    if (st.selection) {
      const vector::Brush brush { vector::Color { 0.337f, 0.580f, 0.965f, 0.314f } };
      for (const vector::Rect& b : quorvel_ui::selection_boxes(*st.typesetter, *st.selection, fresh.mounted, fresh.layout)) {
        scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), brush, std::nullopt, b);
      }
    }
    if (fresh.overlay) {
      qc::render::rango::paint_range(scene, fresh.overlay->mounted, fresh.overlay->layout, *st.typesetter,
                                     fresh.overlay->hover, std::nullopt, 0, fresh.overlay->mounted.nodes.size());
    }
    if (render(scene, at).data != render(st.scene, at).data) return fail("frame painted unlike a fresh paint");
    // 3. The highlight against the glyphs, and against what copy takes.
    if (st.selection) {
      ++tally_.selections;
      if (const std::string bad = glyph_boxes::highlight_against_glyphs(*st.typesetter, *st.selection, frame->mounted, frame->layout);
          !bad.empty()) {
        return fail(bad);
      }
      if (const std::string bad = copy_against_paint(st, *frame); !bad.empty()) return fail(bad);
    }
  }

  void move(float x, float y, std::size_t window = 0) {
    script_->event(window::CursorMoved { x, y }, window);
    if (window != 0) return;
    moved_ = true;
    out_ = false;
    beyond_ = beyond_after(x, y);
  }
  // Whether a motion to (x, y) leaves the pointer beyond the window: beyond it as it is now, or
  // from beyond onto its outermost pixels, where the window system puts the crossing of a
  // pointer a held button carried out.
  bool beyond_after(float x, float y) const {
    const float w = float(size().width);
    const float h = float(size().height);
    const bool within = x >= 0 && y >= 0 && x < w && y < h;
    const bool edge = x < 1 || y < 1 || x >= w - 1 || y >= h - 1;
    return !within || (beyond_ && edge);
  }
  // The hover target a motion to (x, y) rests on: none beyond the window.
  std::optional<int> resting_on(const State& st, float x, float y) const {
    if (beyond_after(x, y)) return 0;
    return target_under(*st.model, x, y);
  }
  // Where the main window's pointer is as this sequence moved it: none before its first move,
  // while it is out of the window and while its last motion lies beyond it.
  std::optional<std::pair<float, float>> pointer(const State& st) const {
    if (!moved_ || out_ || beyond_) return std::nullopt;
    return std::pair { float(st.core.cursor_x), float(st.core.cursor_y) };
  }
  void button(window::ElementState s, std::size_t window = 0) {
    script_->event(window::MouseInput { window::MouseButton { window::MouseButtonKind::Left }, s }, window);
  }
  void click_at(float x, float y, std::size_t window = 0) {
    move(x, y, window);
    button(window::ElementState::Pressed, window);
    button(window::ElementState::Released, window);
  }
  void key(char c) {
    script_->event(window::KeyboardInput { .logical_key = window::CharacterKey { std::string(1, c) },
                                           .text = std::string(1, c),
                                           .state = window::ElementState::Pressed });
    script_->event(window::KeyboardInput { .logical_key = window::CharacterKey { std::string(1, c) },
                                           .state = window::ElementState::Released });
  }

  // The hover target the frame shows at (x, y) from the model (as `entered_by` numbers it);
  // none within a pixel of a target's edge.
  static std::optional<int> target_under(const DiffModel& m, float x, float y) {
    auto inside = [x, y](Box b) -> std::optional<bool> {
      if (x > b.x - 1 && x < b.x + b.w + 1 && y > b.y - 1 && y < b.y + b.h + 1 &&
          !(x > b.x + 1 && x < b.x + b.w - 1 && y > b.y + 1 && y < b.y + b.h - 1)) {
        return std::nullopt;
      }
      return x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h;
    };
    for (std::size_t k = 0; k < m.rows.size(); ++k) {
      const auto in = inside(row_box(k));
      if (!in) return std::nullopt;
      if (*in) return m.rows[k];
    }
    for (std::size_t k = 0; k < m.plain.size(); ++k) {
      const auto in = inside(plain_box(k));
      if (!in) return std::nullopt;
      if (*in) return 100 + int(k) + 1;
    }
    for (int t = 0; t < 2; ++t) {
      const auto in = inside(twin_box(t));
      if (!in) return std::nullopt;
      if (*in) return 200;
    }
    return 0;
  }

  // Whether a move now is made on the frame shown: it is current and nothing else takes the
  // pointer's motion.
  static bool on_frame_shown(const State& st) {
    const quorvel_ui::RenderCache<DMsg>* frame = st.core.frame.current();
    return frame != nullptr && !frame->overlay && !st.core.drag && !(st.selection && st.selection->dragging);
  }

  // The next pass: one or two of what a user does.
  void plan(State& st) {
    // A press waiting for its release is released first (where it is, or after a drag).
    if (st.core.pending_click || (st.selection && st.selection->dragging)) {
      if (held_rng_ && plan_held_out()) return;
      if (chance(0.3)) move(coord(float(size().width)), coord(float(size().height)));
      button(window::ElementState::Released);
      return;
    }
    const quorvel_ui::SecondaryState<DMsg>* sec = second();
    if (sec && sec->core.pending_click) return button(window::ElementState::Released, 1);
    const float w = float(size().width);
    const float h = float(size().height);
    // After a row was clicked away under the pointer, the pointer rests: a small move.
    if (rest_next_) {
      rest_next_ = false;
      const float x = float(st.core.cursor_x) + coord(3) - 1.5f;
      const float y = float(st.core.cursor_y) + coord(3) - 1.5f;
      if (on_frame_shown(st)) {
        if (auto target = resting_on(st, x, y)) resting_ = Resting { x, y, *target, entered_ };
      }
      return move(x, y);
    }
    if (exit_rng_ && plan_exit(st)) return;
    const int what = pick(19);
    if (what <= 2) {
      // A click: press and release at one point; a click on a row moves the rows under it.
      click_at(coord(w), coord(h));
      rest_next_ = chance(0.5);
    } else if (what <= 4) {
      // A press that waits for its release: after a click or a key in the same pass (so
      // between that update and its frame) or on the frame shown.
      const int before = pick(3);
      if (before == 1) click_at(coord(w), coord(h));
      if (before == 2) key("olrwf"[pick(5)]);
      PendingPress p { coord(w), coord(h) };
      const quorvel_ui::RenderCache<DMsg>* frame = st.core.frame.current();
      // The press hits the frame shown unless its hit tree is mounted afresh: after an update,
      // or when a selection starts or ends.
      p.afresh = before != 0 || frame == nullptr || st.selection.has_value() || on_selectable(*frame, p.x, p.y);
      if (!p.afresh) p.shown = hit_ids(*frame, size());
      move(p.x, p.y);
      button(window::ElementState::Pressed);
      press_ = std::move(p);
    } else if (what == 5) {
      // A selection dragged across a selectable text.
      const float y = chance(0.5) ? coord(12) + 108 : coord(22) + 120;
      move(coord(w), y);
      button(window::ElementState::Pressed);
      move(coord(w), y + coord(6) - 3);
    } else if (what == 6) {
      // A wheel step over a scroller or elsewhere, perhaps after an update, with the pointer
      // moving on before the frame.
      if (chance(0.5)) click_at(coord(w), coord(h));
      const Box b = SCROLLERS[std::size_t(pick(2))];
      if (chance(0.3)) key('w');
      Wheel wheel { chance(0.8) ? b.x + coord(b.w) : coord(w), chance(0.8) ? b.y + coord(b.h) : coord(h) };
      if (const quorvel_ui::RenderCache<DMsg>* shown = st.core.frame.painted_frame()) {
        wheel.shown = id_at(hit_ids(*shown, size(), scroller_id), wheel.x, wheel.y);
      }
      move(wheel.x, wheel.y);
      script_->event(window::MouseWheel { .unit = window::WheelUnit::Lines, .x = 0, .y = chance(0.5) ? 1.0 : -1.0 });
      if (chance(0.7)) {
        const Box other = SCROLLERS[std::size_t(pick(2))];
        move(other.x + coord(other.w), other.y + coord(other.h));
      }
      wheel_ = wheel;
    } else if (what == 7) {
      // The window is resized.
      static constexpr std::array<window::PhysicalSize, 3> sizes { window::PhysicalSize { W, H },
                                                                   window::PhysicalSize { 180, 150 },
                                                                   window::PhysicalSize { 230, 170 } };
      const window::PhysicalSize s = sizes[std::size_t(pick(3))];
      script_->event(window::Resized { s.width, s.height });
      ++tally_.resizes;
    } else if (what == 8) {
      // A key that updates the model: the overlay opens or closes, a row comes back, texts
      // change.
      key("olrwf"[pick(5)]);
    } else if (what == 9) {
      // A row clicked away from under the pointer, which then rests.
      const std::size_t k = std::size_t(pick(ROWS));
      const Box b = row_box(k);
      click_at(b.x + coord(b.w), b.y + coord(b.h));
      rest_next_ = true;
    } else if (what == 10) {
      plan_action();
    } else if (what == 11) {
      plan_second();
    } else if (what == 12) {
      // The pointer goes onto a hover target (a row of either list, one of the nodes with equal
      // messages) or off them.
      const int kind = pick(4);
      Box b { coord(w), coord(h), 1, 1 };
      if (kind == 0 && !st.model->rows.empty()) b = row_box(std::size_t(pick(int(st.model->rows.size()))));
      if (kind == 1 && !st.model->plain.empty()) b = plain_box(std::size_t(pick(int(st.model->plain.size()))));
      if (kind == 2) b = twin_box(pick(2));
      const float x = b.x + coord(b.w + 2) - 1;
      const float y = b.y + coord(b.h + 2) - 1;
      if (on_frame_shown(st)) {
        if (auto target = resting_on(st, x, y)) resting_ = Resting { x, y, *target, entered_ };
      }
      move(x, y);
    } else if (what == 13) {
      // An update that leaves the hovered node where it is (its messages change with the
      // clock), then a small move.
      key('l');
      rest_next_ = true;
    } else if (what == 14) {
      // Tab, perhaps after an update that shows or hides the middle field in the same pass.
      if (!st.core.frame.painted_frame()) return;
      tab_ = TabPress { st.focus, chance(0.3) };
      if (chance(0.6)) key('f');
      if (tab_->shift) script_->event(window::ModifiersChanged { { .shift = true } });
      script_->event(window::KeyboardInput { .logical_key = window::NamedKey { "Tab" } });
      if (tab_->shift) script_->event(window::ModifiersChanged { {} });
    } else {
      // Time passes while the animations run.
      script_->elapse(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng_)));
      script_->pass();
    }
  }

  // The pointer leaves the main window, or comes back, now and then: it leaves from where it is,
  // or after a last motion at the nearest edge pixel (where the window system clamps it),
  // perhaps with an update behind it in the same pass that may put another node where it was;
  // it comes back by a motion, by the window system's word alone, or by both.
  bool plan_exit(const State& st) {
    std::mt19937_64& rng = *exit_rng_;
    auto chance_of = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    const float w = float(size().width);
    const float h = float(size().height);
    if (!out_) {
      if (!chance_of(0.12)) return false;
      ++tally_.exits;
      if (chance_of(0.5)) {
        const float x = float(st.core.cursor_x);
        const float y = float(st.core.cursor_y);
        const std::array<float, 4> gaps { x, w - 1 - x, y, h - 1 - y };
        const auto nearest = std::min_element(gaps.begin(), gaps.end()) - gaps.begin();
        move(nearest == 0 ? 0 : nearest == 1 ? w - 1 : x, nearest == 2 ? 0 : nearest == 3 ? h - 1 : y);
      }
      script_->event(window::CursorLeft {});
      out_ = true;
      if (chance_of(0.5)) key("lrwo"[std::uniform_int_distribution<int>(0, 3)(rng)]);
      return true;
    }
    if (!chance_of(0.3)) return false;
    const int how = std::uniform_int_distribution<int>(0, 2)(rng);
    if (how != 1) {
      script_->event(window::CursorEntered {});
      out_ = !moved_;  // a pointer that never moved has no place to be back at
    }
    if (how != 0) {
      move(std::uniform_real_distribution<float>(1, w - 1)(rng), std::uniform_real_distribution<float>(1, h - 1)(rng));
    }
    return true;
  }

  // A held button carries the pointer beyond an edge, where the window system goes on
  // reporting it, then lets go: there, after which the system reports the crossing clamped to
  // the edge and that the pointer left, or back over the window.
  bool plan_held_out() {
    std::mt19937_64& rng = *held_rng_;
    auto chance_of = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    if (!chance_of(0.4)) return false;
    ++tally_.held_out;
    const float w = float(size().width);
    const float h = float(size().height);
    const float far = std::uniform_real_distribution<float>(0, 80)(rng);
    const float along_x = std::uniform_real_distribution<float>(1, w - 1)(rng);
    const float along_y = std::uniform_real_distribution<float>(1, h - 1)(rng);
    const int side = std::uniform_int_distribution<int>(0, 3)(rng);
    const std::array<std::pair<float, float>, 4> beyond { std::pair { -far - 0.5f, along_y }, std::pair { w + far, along_y },
                                                          std::pair { along_x, -far - 0.5f }, std::pair { along_x, h + far } };
    const std::array<std::pair<float, float>, 4> crossing { std::pair { 0.0f, along_y }, std::pair { w - 1, along_y },
                                                            std::pair { along_x, 0.0f }, std::pair { along_x, h - 1 } };
    move(beyond[std::size_t(side)].first, beyond[std::size_t(side)].second);
    if (chance_of(0.3)) move(beyond[std::size_t(side)].first * 1.5f, beyond[std::size_t(side)].second * 1.5f);
    const int how = std::uniform_int_distribution<int>(0, 2)(rng);
    if (how == 2) move(std::uniform_real_distribution<float>(1, w - 1)(rng), std::uniform_real_distribution<float>(1, h - 1)(rng));
    button(window::ElementState::Released);
    if (how == 0) {
      move(crossing[std::size_t(side)].first, crossing[std::size_t(side)].second);
      script_->event(window::CursorLeft {});
      out_ = true;
    }
    return true;
  }

  // An accessibility action on a node of the published tree: at once, or asked while a click
  // is handled and served after a press that follows it in the same pass.
  void plan_action() {
    if (tool_ == nullptr || !tool_->last()) return;
    std::vector<std::pair<accessibility::NodeId, int>> targets;
    for (const auto& [id, node] : tool_->last()->nodes) {
      if (node.actions.has(accessibility::Action::Click) && node.label && node.label->starts_with("tap ")) {
        targets.emplace_back(id, std::atoi(node.label->c_str() + 4));
      }
    }
    if (targets.empty()) return;
    const auto [id, expected] = targets[std::size_t(pick(int(targets.size())))];
    action_ = Action { id, expected, false };
    auto ask = [this, id] {
      action_->asked = true;
      tool_->request({ .target = id, .action = accessibility::Action::Click });
    };
    if (chance(0.4)) {
      script_->call(ask);
      return;
    }
    during_update() = ask;
    click_at(coord(float(size().width)), coord(float(size().height)));
    move(coord(float(size().width)), coord(float(size().height)));
    button(window::ElementState::Pressed);
    button(window::ElementState::Released);
  }

  // The secondary window: opened, or clicked, perhaps after a click in the main window in the
  // same pass.
  void plan_second() {
    const quorvel_ui::SecondaryState<DMsg>* sec = second();
    if (sec == nullptr) {
      script_->call([this] {
        (void)runtime_->handle().sender().send(quorvel_ui::user_event::OpenWindow { SECOND_WINDOW, "segunda", SECOND_W, SECOND_H });
      });
      return;
    }
    const bool after_click = chance(0.5);
    if (after_click) click_at(coord(float(size().width)), coord(float(size().height)));
    PendingPress p { coord(float(SECOND_W)), coord(float(SECOND_H)) };
    p.secondary = true;
    const quorvel_ui::RenderCache<DMsg>* frame = sec->core.frame.current();
    p.afresh = after_click || frame == nullptr;
    if (!p.afresh) p.shown = hit_ids(*frame, { SECOND_W, SECOND_H });
    move(p.x, p.y, 1);
    button(window::ElementState::Pressed, 1);
    press_ = std::move(p);
  }

  static bool on_selectable(const quorvel_ui::RenderCache<DMsg>& frame, float x, float y) {
    return qc::render::hit::hit_test_selectable(frame.mounted.list(), frame.layout, x, y).has_value();
  }

  struct Resting {
    float x { 0 };
    float y { 0 };
    int target { 0 };  // as `entered_by` numbers it; 0: none
    int before { 0 };  // the node entered before the move
  };
  struct Action {
    accessibility::NodeId id { 0 };
    int tap { 0 };
    bool asked { false };
  };

  std::uint64_t seed_;
  int steps_;
  std::mt19937_64 rng_;
  std::optional<std::mt19937_64> exit_rng_;  // the pointer's exits, when the sequence plays them
  std::optional<std::mt19937_64> held_rng_;  // the held button's excursions, when it plays them
  Tally& tally_;
  window::ScriptedBackend* script_ { nullptr };
  Runtime* runtime_ { nullptr };
  Tool* tool_ { nullptr };
  int step_ { 0 };
  std::uint64_t frames_seen_ { 0 };
  std::optional<PendingPress> press_ {};
  std::optional<Wheel> wheel_ {};
  std::optional<Resting> resting_ {};
  std::optional<Action> action_ {};
  std::optional<TabPress> tab_ {};
  bool rest_next_ { false };
  bool moved_ { false };  // the main window's pointer has moved
  bool out_ { false };    // and has left the window since
  bool beyond_ { false };  // its last motion lies beyond the window's edges
  int entered_ { 0 };  // the hover target entered last and not left since (`entered_by`)
  std::string failure_ {};
};

// Plays the sequences of `seeds` until one fails; with `exits` the pointer leaves the window
// and comes back among the rest, and with `held` a held button carries it beyond the edges.
Tally play_seeds(const std::vector<std::uint64_t>& seeds, bool exits, bool held = false) {
  Tally tally;
  for (std::uint64_t seed : seeds) {
    Sequence s(seed, 16, tally, exits, held);
    s.play();
    EXPECT_EQ(s.failure(), "");
    if (!s.failure().empty()) break;
  }
  return tally;
}

}  // namespace

TEST(FrameDifferential, FramesHitsAndSelectionsAgreeWithTheirSecondWay) {
  const std::uint64_t first = env_number("FRAME_DIFF_SEED", 1);
  std::vector<std::uint64_t> seeds(env_number("FRAME_DIFF_LONG_RUN", 300));
  std::iota(seeds.begin(), seeds.end(), first);
  const Tally tally = play_seeds(seeds, true, true);
  std::printf("[frame differential] %llu sequences, %llu steps, %llu frames, %llu hits (%llu before a frame), %llu "
              "selections, %llu hovers (%llu at a frame), %llu exits, %llu held out, %llu wheel steps, %llu actions, %llu tabs, %llu secondary frames, %llu resizes\n",
              (unsigned long long)tally.sequences, (unsigned long long)tally.steps, (unsigned long long)tally.frames,
              (unsigned long long)tally.hits, (unsigned long long)tally.hits_between, (unsigned long long)tally.selections,
              (unsigned long long)tally.hovers, (unsigned long long)tally.frame_hovers, (unsigned long long)tally.exits, (unsigned long long)tally.held_out, (unsigned long long)tally.wheels, (unsigned long long)tally.actions,
              (unsigned long long)tally.tabs,
              (unsigned long long)tally.second_frames, (unsigned long long)tally.resizes);
}

// Sequences that found a fault, kept whatever the count of a run: a row removed under the
// resting pointer not entered (1), a secondary window left on the older model (8), a wheel step
// carried to the scroller the pointer moved on to (2), an accessibility action on the node of a
// newer mount (106), a selection painted past the end of a shortened text (227); and, with the
// pointer's exits, a row that an update put under the last position of a pointer out of the
// window entered with the frame (14).
TEST(FrameDifferential, KeptSequencesAgreeWithTheirSecondWay) {
  play_seeds({ 1, 8, 2, 106, 227 }, false);
  play_seeds({ 14 }, true);
}
