// Pointer input on the scripted window system: clicks, focus, double taps, long presses,
// right and middle clicks, hover, drags, drops, the wheel and selection.
#include "pointer_fixture.hpp"

#include <algorithm>
#include <regex>
#include <set>

namespace {

using namespace pointer_fixture;

TEST_F(Pointer, AClickIsDeliveredOnReleaseAndARightClickToo) {
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(10, 10, 100, 50)).on_click(PMsg { "click" }).on_right_click(PMsg { "right" }) });
  };
  move(20, 20);
  press();
  script().pass();
  release();
  script().pass();
  press(RIGHT);
  release(RIGHT);
  script().pass();
  move(300, 300);  // outside: nothing
  press();
  release();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "right" }));
}

// The diagnostic's lines among what the run wrote on standard error.
std::vector<std::string> click_diag_lines(const std::string& err) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("[click-diag]", 0) == 0) lines.push_back(line);
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return lines;
}

// Gives the switch back to the environment when the test ends, however it ends.
struct ClickDiagSwitched {
  explicit ClickDiagSwitched(bool on) { quorvel_ui::override_click_diag(on); }
  ~ClickDiagSwitched() { quorvel_ui::override_click_diag(std::nullopt); }
};

TEST_F(Pointer, TheClickDiagnosticWritesItsLinesOnEveryLeftPress) {
  ClickDiagSwitched on(true);
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(10, 10, 100, 50)).on_click(PMsg { "click" }),
                  View<PMsg> {}.style(boxed(0, 0, 50, 50)).over(true) });
  };
  move(20, 20);
  press();
  release();  // the click invalidates the hit cache: the next press rebuilds it
  press();
  release();
  script().pass();
  move(300.4, 300);
  press();
  release();
  ::testing::internal::CaptureStderr();
  run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> lines = click_diag_lines(err);
  const std::string winner = "[click-diag] cursor=(20,20) GANA idx=1 rect=Some(Rect { x: 10, y: 10, w: 100, h: 50 }) "
                             "on_click=true on_click_screen=false over_layer=false";
  const std::string over = "[click-diag]   over idx=2 subtree_end=3 rect=(0,0,50,50) → contiene el cursor";
  EXPECT_EQ(lines, (std::vector<std::string> {
                       "[click-diag] handle_left_press cursor=(20,20) cache=vigente", winner, over,
                       "[click-diag] handle_left_press cursor=(20,20) cache=frío→reconstruido", winner, over,
                       "[click-diag] handle_left_press cursor=(300,300) cache=vigente",
                       "[click-diag] cursor=(300,300) sin hit" }))
      << err;
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "click" }));
}

// Switched off, the presses write nothing, whatever the environment says.
TEST_F(Pointer, TheClickDiagnosticSwitchedOffWritesNothing) {
  ::setenv("MEDIA_CLICK_DIAG", "", 1);
  ClickDiagSwitched off(false);
  journal().view = [](int) { return root({ View<PMsg> {}.style(boxed(10, 10, 100, 50)).on_click(PMsg { "click" }) }); };
  move(20, 20);
  press();
  release();
  ::testing::internal::CaptureStderr();
  run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("MEDIA_CLICK_DIAG");
  EXPECT_EQ(click_diag_lines(err), std::vector<std::string> {}) << err;
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click" }));
}

TEST_F(Pointer, APendingClickIsCancelledBeyondSixPixels) {
  journal().view = [](int) { return root({ View<PMsg> {}.style(boxed(0, 0, 200, 200)).on_click(PMsg { "click" }) }); };
  move(50, 50);
  press();
  move(56, 50);  // exactly 6: kept
  release();
  script().pass();
  move(50, 50);
  press();
  move(56.01, 50);
  release();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click" }));
}

TEST_F(Pointer, DoubleTapWithinFourHundredMillisecondsAndSixteenPixelsDropsTheHeldClick) {
  journal().view = [](int) {
    return root({ View<PMsg> {}
                      .style(boxed(0, 0, 300, 300))
                      .on_click(PMsg { "click" })
                      .on_double_tap(PMsg { "double" })
                      .double_tap_exclusive() });
  };
  // A double tap.
  move(50, 50);
  press();
  release();
  script().advance(100ms);
  move(60, 50);
  press();
  release();
  script().advance(1s);
  // Two taps 401 ms apart: two single clicks, each after its own 400 ms.
  press();
  release();
  script().advance(401ms);
  press();
  release();
  script().advance(1s);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "double", "click", "click" }));
}

TEST_F(Pointer, LongPressAfterFiveHundredMillisecondsUnlessReleasedOrMoved) {
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(0, 0, 300, 300)).on_long_press(PMsg { "long" }) });
  };
  move(50, 50);
  press();
  script().advance(499ms);
  release();  // too early
  script().advance(1s);
  press();
  move(58, 50);  // 8 px: kept
  script().advance(600ms);
  release();
  move(50, 50);
  press();
  move(58.5, 50);  // beyond 8 px: cancelled
  script().advance(600ms);
  release();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "long" }));
}

// A box that lights while hovered, with its enter and leave messages, keyed when `key` is set.
View<PMsg> hover_box(float x, float y, float w, float h, std::string enter, std::string leave,
                     std::optional<std::uint64_t> key = std::nullopt) {
  View<PMsg> v = View<PMsg> {}.style(boxed(x, y, w, h)).hover_background(vector::Color { 1, 1, 1, 1 }).on_pointer_enter(
      PMsg { std::move(enter) }).on_pointer_leave(PMsg { std::move(leave) });
  if (key) v = std::move(v).key(*key);
  return v;
}

// After the first update two boxes swap places in the list. Keyed, hover follows the boxes;
// without keys it follows the places: the frame after the swap leaves the node at the first
// place, whatever it shows now, and enters the one at the second, under the pointer.
void swap_boxes(bool keyed) {
  journal().view = [keyed](int updates) {
    auto key = [keyed](std::uint64_t k) { return keyed ? std::optional<std::uint64_t>(k) : std::nullopt; };
    View<PMsg> a = hover_box(0, 0, 100, 100, "enter a", "leave a", key(1));
    View<PMsg> b = hover_box(200, 0, 100, 100, "enter b", "leave b", key(2));
    if (updates == 0) return root({ std::move(a), std::move(b) });
    return root({ std::move(b), std::move(a) });
  };
}
TEST_F(Pointer, HoverFollowsKeyedBoxesThroughAReorder) {
  swap_boxes(true);
  move(50, 50);
  script().pass();  // the frame after "enter a" has b where a was in the list
  move(500, 500);   // off both: the leave is a's
  script().pass();
  move(250, 50);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter a", "leave a", "enter b" }));
}
TEST_F(Pointer, HoverFollowsUnkeyedBoxesByTheirPlaces) {
  swap_boxes(false);
  move(50, 50);
  script().pass();
  move(500, 500);
  script().pass();
  move(250, 50);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter a", "leave b", "enter a", "leave a", "enter b" }));
}

// A column of rows 40 pixels high from the top, one for each number n of `rows`, entered and
// left as "enter n" and "leave n", keyed by n when `keyed`; a click on one sends `click(n)`.
View<PMsg> hover_rows(const std::vector<int>& rows, bool keyed,
                      const std::function<std::string(const std::string&)>& click) {
  std::vector<View<PMsg>> out;
  for (int row : rows) {
    const std::string n = std::to_string(row);
    const float y = 40.0f * static_cast<float>(out.size());
    out.push_back(hover_box(0, y, 100, 40, "enter " + n, "leave " + n,
                            keyed ? std::optional<std::uint64_t>(row) : std::nullopt)
                      .on_click(PMsg { click(n) }));
  }
  return root(std::move(out));
}

// Three rows; a click on one removes it, which moves the next row under the resting pointer.
View<PMsg> deletable_rows(bool keyed) {
  const std::vector<std::string>& got = journal().got;
  const bool first_gone = std::find(got.begin(), got.end(), "del 1") != got.end();
  return hover_rows(first_gone ? std::vector<int> { 2, 3 } : std::vector<int> { 1, 2, 3 }, keyed,
                    [](const std::string& n) { return "del " + n; });
}

// Keyed, the removed row is left and the one the update put under the resting pointer entered,
// whose leave comes when the pointer goes; without keys the pointer stays on the node at that
// place, and leaves it as the row it now shows.
TEST_F(Pointer, AKeyedRowAnUpdatePutsUnderTheRestingPointerIsEnteredAndTheRemovedOneLeft) {
  journal().view = [](int) { return deletable_rows(true); };
  click_where_resting(50, 20);  // row 2 takes row 1's place under the pointer
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter 1", "del 1", "leave 1", "enter 2", "leave 2" }));
}
TEST_F(Pointer, AnUnkeyedRowAnUpdatePutsUnderTheRestingPointerIsTheNodeAtThatPlace) {
  journal().view = [](int) { return deletable_rows(false); };
  click_where_resting(50, 20);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter 1", "del 1", "leave 2" }));
}

// An update under a pointer that does not move, then the pointer leaves: what the frame after
// the update delivers, before any move, and what the leave adds. Rows are 40 pixels high from
// the top in list order; boxes stand where they are put, whatever their order in the list.
struct UnderTheRestingPointer {
  const char* name;
  double y;  // where the pointer rests, at x = 50
  std::function<View<PMsg>(int)> view;
  std::vector<std::string> at_frame;
  std::vector<std::string> after_leaving;
};
void PrintTo(const UnderTheRestingPointer& c, std::ostream* os) { *os << c.name; }
// Whether the update of the click under the pointer has come.
bool changed() {
  const std::vector<std::string>& got = journal().got;
  return std::find(got.begin(), got.end(), "change") != got.end();
}
std::function<View<PMsg>(int)> rows_before_after(std::vector<int> before, std::vector<int> after, bool keyed) {
  return [=](int) {
    return hover_rows(changed() ? after : before, keyed, [](const std::string&) { return "change"; });
  };
}
// Box a under the pointer and box b beside it trade places in the list, not on the screen.
std::function<View<PMsg>(int)> boxes_reordered(bool keyed) {
  return [keyed](int) {
    auto box = [keyed](float x, const std::string& n, std::uint64_t k) {
      return hover_box(x, 0, 100, 100, "enter " + n, "leave " + n, keyed ? std::optional<std::uint64_t>(k) : std::nullopt)
          .on_click(PMsg { "change" });
    };
    if (!changed()) return root({ box(0, "a", 1), box(200, "b", 2) });
    return root({ box(200, "b", 2), box(0, "a", 1) });
  };
}
using Strings = std::vector<std::string>;
const UnderTheRestingPointer UNDER_THE_RESTING_POINTER[] = {
  { "KeyedRowInsertedAbove", 20, rows_before_after({ 1, 2 }, { 9, 1, 2 }, true),
    Strings { "enter 1", "change", "leave 1", "enter 9" }, Strings { "leave 9" } },
  { "KeyedRowRemoved", 20, rows_before_after({ 1, 2, 3 }, { 2, 3 }, true),
    Strings { "enter 1", "change", "leave 1", "enter 2" }, Strings { "leave 2" } },
  { "KeyedLastRowRemovedWithNothingInItsPlace", 100, rows_before_after({ 1, 2, 3 }, { 1, 2 }, true),
    Strings { "enter 3", "change", "leave 3" }, Strings {} },
  { "KeyedNodeMovedInTheListOnly", 20, boxes_reordered(true), Strings { "enter a", "change" }, Strings { "leave a" } },
  // Without keys the node at that place is the node there.
  { "UnkeyedRowInsertedAbove", 20, rows_before_after({ 1, 2 }, { 9, 1, 2 }, false), Strings { "enter 1", "change" },
    Strings { "leave 9" } },
  { "UnkeyedRowRemoved", 20, rows_before_after({ 1, 2, 3 }, { 2, 3 }, false), Strings { "enter 1", "change" },
    Strings { "leave 2" } },
  { "UnkeyedNodeMovedToAnotherPlaceInTheList", 20, boxes_reordered(false),
    Strings { "enter a", "change", "leave b", "enter a" }, Strings { "leave a" } },
  { "MessagesChangedOnTheSameNode", 20,
    [](int) {
      const std::string t = changed() ? "after" : "before";
      return root({ hover_box(0, 0, 100, 100, "enter " + t, "leave " + t).on_click(PMsg { "change" }) });
    },
    Strings { "enter before", "change" }, Strings { "leave after" } },
};
class PointerAtTheFrame : public Pointer, public ::testing::WithParamInterface<UnderTheRestingPointer> {};
TEST_P(PointerAtTheFrame, AnUpdateUnderTheRestingPointerEntersAndLeavesWithItsFrame) {
  const UnderTheRestingPointer& c = GetParam();
  journal().view = c.view;
  move(50, c.y);
  script().pass();
  press();  // the click's update
  release();
  script().pass();  // its frame
  Strings at_frame;
  script().call([&] { at_frame = journal().got; });
  script().pass();
  move(500, 500);
  run();
  EXPECT_EQ(at_frame, c.at_frame);
  Strings all = c.at_frame;
  all.insert(all.end(), c.after_leaving.begin(), c.after_leaving.end());
  EXPECT_EQ(journal().got, all);
}
INSTANTIATE_TEST_SUITE_P(Cases, PointerAtTheFrame, ::testing::ValuesIn(UNDER_THE_RESTING_POINTER),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer leaving the window across one of its edges, from a node flush with that edge (a
// dock rail, a tool bar, a tab strip): the window system clamps its last motion to the edge
// pixel, still on the node, then says the pointer left. Each of the four nodes, keyed, has
// another in its place, under another key, once a message posted from outside (a timer's tick)
// has come.
struct Edge {
  const char* name;
  float x, y, w, h;  // the node
  std::pair<double, double> on;     // a point inside it
  std::pair<double, double> pixel;  // the edge pixel the last motion is clamped to
};
constexpr float WIDE = static_cast<float>(quorvel_ui::MAIN_WINDOW_WIDTH);
constexpr float HIGH = static_cast<float>(quorvel_ui::MAIN_WINDOW_HEIGHT);
const Edge EDGES[] = {
  { "Left", 0, 100, 40, HIGH - 200, { 20, 380 }, { 0, 380 } },
  { "Right", WIDE - 40, 100, 40, HIGH - 200, { WIDE - 20, 380 }, { WIDE - 1, 380 } },
  { "Top", 100, 0, WIDE - 200, 40, { 540, 20 }, { 540, 0 } },
  { "Bottom", 100, HIGH - 40, WIDE - 200, 40, { 540, HIGH - 20 }, { 540, HIGH - 1 } },
};
void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }
View<PMsg> edge_nodes() {
  const std::vector<std::string>& got = journal().got;
  const bool ticked = std::find(got.begin(), got.end(), "tick") != got.end();
  std::vector<View<PMsg>> nodes;
  std::uint64_t key = ticked ? 10 : 0;
  for (const Edge& e : EDGES) {
    const std::string n = std::string(e.name) + (ticked ? " 2" : "");
    nodes.push_back(hover_box(e.x, e.y, e.w, e.h, "enter " + n, "leave " + n, ++key));
  }
  return root(std::move(nodes));
}

// What the pointer does, each step in a pass of its own: on the node, at the edge pixel, out
// of the window, back into it without a motion, and a tick posted from outside.
enum class Does : std::uint8_t { On, AtEdge, Leaves, Enters, Tick };
struct PointerExit {
  const char* name;
  std::vector<Does> steps;
  std::vector<std::string> want;  // "*" stands for the edge's name
  std::optional<std::string> lit;  // the enter message of the node the last frame lights
};
void PrintTo(const PointerExit& c, std::ostream* os) { *os << c.name; }
std::string on_edge(std::string pattern, const Edge& e) {
  if (const std::size_t at = pattern.find('*'); at != std::string::npos) pattern.replace(at, 1, e.name);
  return pattern;
}
// Leaving, the node gets its leave and nothing is lit; while the pointer is out an update that
// puts another node under its last position neither enters nor lights it; a motion, or the
// window system's word that the pointer is back, works out hover again there.
const PointerExit POINTER_EXITS[] = {
  { "ClampedMotionThenLeave", { Does::On, Does::AtEdge, Does::Leaves }, Strings { "enter *", "leave *" }, std::nullopt },
  { "LeaveAlone", { Does::On, Does::Leaves }, Strings { "enter *", "leave *" }, std::nullopt },
  { "UpdateAfterLeaving", { Does::On, Does::AtEdge, Does::Leaves, Does::Tick }, Strings { "enter *", "leave *", "tick" },
    std::nullopt },
  { "BackByAMotion", { Does::On, Does::AtEdge, Does::Leaves, Does::Tick, Does::AtEdge },
    Strings { "enter *", "leave *", "tick", "enter * 2" }, "enter * 2" },
  { "BackWithoutAMotion", { Does::On, Does::AtEdge, Does::Leaves, Does::Tick, Does::Enters },
    Strings { "enter *", "leave *", "tick", "enter * 2" }, "enter * 2" },
  { "OutBackAndOutAgain", { Does::On, Does::AtEdge, Does::Leaves, Does::AtEdge, Does::Leaves },
    Strings { "enter *", "leave *", "enter *", "leave *" }, std::nullopt },
};
class PointerLeavingTheWindow : public Pointer, public ::testing::WithParamInterface<std::tuple<Edge, PointerExit>> {};
TEST_P(PointerLeavingTheWindow, LeavesTheNodeAtTheEdgeAndLightsNothingUntilItComesBack) {
  const auto& [edge, exit] = GetParam();
  journal().view = [](int) { return edge_nodes(); };
  for (const Does step : exit.steps) {
    switch (step) {
      case Does::On: move(edge.on.first, edge.on.second); break;
      case Does::AtEdge: move(edge.pixel.first, edge.pixel.second); break;
      case Does::Leaves: script().event(window::CursorLeft {}); break;
      case Does::Enters: script().event(window::CursorEntered {}); break;
      case Does::Tick: post("tick"); break;
    }
    script().pass();
  }
  std::optional<std::string> lit;
  look_at_what_is_lit(lit);
  run();
  Strings want;
  for (const std::string& w : exit.want) want.push_back(on_edge(w, edge));
  EXPECT_EQ(journal().got, want);
  EXPECT_EQ(lit, exit.lit ? std::optional<std::string>(on_edge(*exit.lit, edge)) : std::nullopt);
}
INSTANTIATE_TEST_SUITE_P(Edges, PointerLeavingTheWindow,
                         ::testing::Combine(::testing::ValuesIn(EDGES), ::testing::ValuesIn(POINTER_EXITS)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// With a button held the window system goes on reporting the pointer beyond the window's edges,
// where nothing of the window is under it: a node that runs past an edge is left there and not
// lit, the clamped crossing point the system reports when the button is let go enters nothing,
// and a motion back over the window works hover out again. The pressed node is in the middle;
// another is flush with the right edge; a third runs past the bottom edge.
enum class Held : std::uint8_t { At, Press, Release, Leaves, Enters };
struct HeldStep {
  Held what;
  double x { 0 }, y { 0 };  // where the pointer moves, for At
};
struct HeldOut {
  const char* name;
  std::vector<HeldStep> steps;  // each in a pass of its own
  Strings want;
  std::optional<std::string> lit;  // the enter message of the node the last frame lights
};
void PrintTo(const HeldOut& c, std::ostream* os) { *os << c.name; }
View<PMsg> held_out_nodes() {
  return root({ hover_box(400, 300, 200, 100, "enter middle", "leave middle"),
                hover_box(WIDE - 40, 100, 40, HIGH - 200, "enter edge", "leave edge"),
                hover_box(100, HIGH - 60, 200, 400, "enter past", "leave past") });
}
HeldStep at(double x, double y) { return { Held::At, x, y }; }
const HeldStep PRESS { Held::Press };
const HeldStep RELEASE { Held::Release };
const HeldStep LEAVES { Held::Leaves };
const HeldStep ENTERS { Held::Enters };
const HeldOut HELD_OUT[] = {
  { "ANodeRunningPastTheEdgeIsLeftBeyondIt", { at(150, HIGH - 30), PRESS, at(150, HIGH + 100), at(160, HIGH + 200) },
    Strings { "enter past", "leave past" }, std::nullopt },
  { "ReleasedBeyondItStaysOffTheNode", { at(150, HIGH - 30), PRESS, at(150, HIGH + 100), RELEASE, LEAVES },
    Strings { "enter past", "leave past" }, std::nullopt },
  { "AJumpOutPastAnEdgeNodeEntersNothingAtTheClampedCrossing",
    { at(500, 350), PRESS, at(WIDE + 200, 380), RELEASE, at(WIDE - 1, 380), LEAVES },
    Strings { "enter middle", "leave middle" }, std::nullopt },
  { "CarriedBackOverTheWindowItHoversAgain",
    { at(500, 350), PRESS, at(WIDE + 200, 380), at(WIDE - 1, 380), at(WIDE - 20, 380) },
    Strings { "enter middle", "leave middle", "enter edge" }, "enter edge" },
  { "EnteringAfterTheClampedCrossingHoversThere",
    { at(500, 350), PRESS, at(WIDE + 200, 380), RELEASE, at(WIDE - 1, 380), LEAVES, ENTERS, at(WIDE - 10, 380) },
    Strings { "enter middle", "leave middle", "enter edge" }, "enter edge" },
};
class PointerHeldOutOfTheWindow : public Pointer, public ::testing::WithParamInterface<HeldOut> {};
TEST_P(PointerHeldOutOfTheWindow, LightsNothingBeyondTheWindow) {
  const HeldOut& c = GetParam();
  journal().view = [](int) { return held_out_nodes(); };
  for (const HeldStep& step : c.steps) {
    switch (step.what) {
      case Held::At: move(step.x, step.y); break;
      case Held::Press: press(); break;
      case Held::Release: release(); break;
      case Held::Leaves: script().event(window::CursorLeft {}); break;
      case Held::Enters: script().event(window::CursorEntered {}); break;
    }
    script().pass();
  }
  std::optional<std::string> lit;
  look_at_what_is_lit(lit);
  run();
  EXPECT_EQ(journal().got, c.want);
  EXPECT_EQ(lit, c.lit);
}
INSTANTIATE_TEST_SUITE_P(Cases, PointerHeldOutOfTheWindow, ::testing::ValuesIn(HELD_OUT),
                         [](const auto& info) { return std::string(info.param.name); });

// A message type without `==` (as many applications' are) gets the same rule.
struct BareMsg {
  std::string what;
};
struct BareApp {
  struct Model {};
  using Msg = BareMsg;
  static constexpr std::string_view title = "bare";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    journal().got.push_back(msg.what);
    return m;
  }
  static View<Msg> view(const Model&) {
    const std::vector<std::string>& got = journal().got;
    const bool first_gone = std::find(got.begin(), got.end(), "del 1") != got.end();
    std::vector<View<Msg>> rows;
    for (int row = first_gone ? 2 : 1; row <= 3; ++row) {
      const std::string n = std::to_string(row);
      rows.push_back(View<Msg> {}
                         .style(boxed(0, 40.0f * static_cast<float>(rows.size()), 100, 40))
                         .hover_background(vector::Color { 1, 1, 1, 1 })
                         .on_pointer_enter(Msg { "enter " + n })
                         .on_pointer_leave(Msg { "leave " + n })
                         .on_click(Msg { "del " + n })
                         .key(static_cast<std::uint64_t>(row)));
    }
    quorvel_layout::LayoutStyle s;
    s.size = { Dimension::percent(100), Dimension::percent(100) };
    return View<Msg> {}.style(s).children(std::move(rows));
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};
static_assert(!std::equality_comparable<BareMsg>);
TEST_F(Pointer, HoverFollowsKeysWhateverTheMessageType) {
  click_where_resting(50, 20);
  run_as<BareApp>([](auto&) {});
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter 1", "del 1", "leave 1", "enter 2", "leave 2" }));
}

// Two nodes with equal messages are two nodes: moving from one to the other leaves the first
// and enters the second, and the frame drawn lights the second.
TEST_F(Pointer, MovingBetweenTwoNodesWithEqualMessagesLeavesOneAndEntersTheOther) {
  journal().view = [](int) {
    return root({ hover_box(0, 0, 100, 100, "enter", "leave"), hover_box(200, 0, 100, 100, "enter", "leave") });
  };
  move(50, 50);
  script().pass();
  move(250, 50);
  script().pass();
  std::optional<std::size_t> lit;
  inspect = [&](auto& rt) {
    if (const auto* painted = rt.state()->core.frame.painted()) lit = painted->hovered;
  };
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter", "leave", "enter" }));
  EXPECT_EQ(lit, std::optional<std::size_t>(2));  // the second box, after the root and the first
}

// A node whose messages carry a value that unrelated updates change (a clock) stays entered:
// a pointer that never left it gets no leave and enter again, and the leave that comes when it
// goes carries the value of then.
TEST_F(Pointer, AnUnrelatedUpdateDoesNotLeaveANodeWhoseMessagesChange) {
  journal().view = [](int updates) {
    const std::string t = std::to_string(updates);
    return root({ hover_box(0, 0, 100, 100, "enter " + t, "leave " + t).on_click(PMsg { "tick" }) });
  };
  click_where_resting(50, 50);
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "enter 0", "tick", "leave 2" }));
}

// Tab in the same batch as an update steps through the focus order of the model the update
// left: the field it revealed is next.
TEST_F(Pointer, TabAfterAnUpdateInTheSameBatchReachesTheFieldItRevealed) {
  journal().view = [](int updates) {
    std::vector<View<PMsg>> children;
    children.push_back(View<PMsg> {}.style(boxed(0, 0, 50, 50)).focus(1));
    if (updates > 0) children.push_back(View<PMsg> {}.style(boxed(100, 0, 50, 50)).focus(2));
    children.push_back(View<PMsg> {}.style(boxed(200, 0, 50, 50)).on_click(PMsg { "reveal" }));
    return root(std::move(children));
  };
  tab();
  move(220, 20);
  press();
  release();
  script().event(window::KeyboardInput { .logical_key = window::NamedKey { "Tab" } });
  std::optional<std::uint64_t> focus;
  inspect = [&](auto& rt) { focus = rt.state()->focus; };
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "reveal" }));
  EXPECT_EQ(focus, std::optional<std::uint64_t>(2));
}

TEST_F(Pointer, ADragWithAKeyDropsOnTheTargetAndEnds) {
  journal().view = [](int) {
    auto drag = [](quorvel_compositor::DragPhase phase, float dx, float dy) -> std::optional<PMsg> {
      if (phase == quorvel_compositor::DragPhase::End) return PMsg { "end" };
      return PMsg { "move " + std::to_string(static_cast<int>(dx)) + "," + std::to_string(static_cast<int>(dy)) };
    };
    return root({
        View<PMsg> {}.style(boxed(0, 0, 100, 100)).draggable(drag).drag_payload(7),
        View<PMsg> {}.style(boxed(200, 0, 100, 100)).on_drop([](std::uint64_t id) -> std::optional<PMsg> {
          return PMsg { "drop " + std::to_string(id) };
        }),
    });
  };
  move(50, 50);
  press();
  move(150, 50);
  move(250, 60);
  release();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "move 100,0", "move 100,10", "drop 7", "end" }));
}

// A draggable node that also has a click (message or position handler) clicks when the
// pointer stays within the slop, and only drags when it moves further.
TEST_F(Pointer, ADraggableNodeStillClicksUntilThePointerMovesPastTheSlop) {
  journal().view = [](int) {
    auto drag = [](quorvel_compositor::DragPhase phase, float, float) -> std::optional<PMsg> {
      if (phase == quorvel_compositor::DragPhase::End) return std::nullopt;
      return PMsg { "move" };
    };
    return root({
        View<PMsg> {}.style(boxed(0, 0, 100, 100)).draggable(drag).drag_payload(3).on_click(PMsg { "tab" }),
        View<PMsg> {}.style(boxed(200, 0, 100, 100)).draggable(drag).on_click_at(
            [](float x, float y, float, float) -> std::optional<PMsg> {
              return PMsg { "at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) };
            }),
    });
  };
  move(50, 50);
  press();
  release();
  script().pass();
  move(230, 40);
  press();
  move(233, 40);  // within the slop: still a click
  release();
  script().pass();
  move(50, 50);
  press();
  move(80, 50);  // past the slop: a drag, no click
  release();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "tab", "move", "at 30,40", "move" }));
}

TEST_F(Pointer, FocusLossMidDragEndsItWithZerosAndRestoresTheCursor) {
  journal().view = [](int) {
    auto drag = [](quorvel_compositor::DragPhase phase, float dx, float) -> std::optional<PMsg> {
      return PMsg { phase == quorvel_compositor::DragPhase::End ? "end " + std::to_string(static_cast<int>(dx)) : "move" };
    };
    return root({ View<PMsg> {}.style(boxed(0, 0, 100, 100)).draggable(drag).drag_payload(1) });
  };
  move(50, 50);
  press();
  move(500, 50);  // over no target: the no-drop shape
  std::optional<window::CursorIcon> while_dragging;
  script().pass().call([&] { while_dragging = script().windows().at(0).cursor; });
  script().event(window::Focused { false });
  std::optional<window::CursorIcon> after;
  inspect = [&](auto&) { after = script().windows().at(0).cursor; };
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "move", "end 0" }));
  EXPECT_EQ(while_dragging, window::CursorIcon::NoDrop);
  EXPECT_EQ(after, window::CursorIcon::Default);  // the shape of what lies under the pointer
}

TEST_F(Pointer, WheelScrollsTheChainAndCtrlWheelScales) {
  journal().view = [](int) {
    return root({ View<PMsg> {}
                      .style(boxed(0, 0, 300, 300))
                      .on_scroll([](float, float dy) -> std::optional<PMsg> {
                        return PMsg { "scroll " + std::to_string(static_cast<int>(dy)) };
                      })
                      .on_scale([](quorvel_compositor::GesturePhase, float f, float, float) -> std::optional<PMsg> {
                        return PMsg { f > 1.05f ? "zoom in" : "zoom out" };
                      }) });
  };
  move(50, 50);
  script().pass();
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  script().pass();
  script().event(window::ModifiersChanged { { .ctrl = true } });
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  script().pass();
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, -1 });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "scroll -1", "zoom in", "zoom out" }));
}

// A wheel step between an update and its frame scrolls what was under the pointer when the
// wheel turned, not what lies there once the frame is drawn.
TEST_F(Pointer, AWheelStepBeforeTheFrameScrollsWhereTheWheelTurned) {
  journal().view = [](int) {
    auto scroller = [](float x, std::string name) {
      return View<PMsg> {}.style(boxed(x, 0, 100, 100)).on_scroll([name](float, float) -> std::optional<PMsg> {
        return PMsg { "scroll " + name };
      });
    };
    return root({ scroller(0, "left"), scroller(200, "right"),
                  View<PMsg> {}.style(boxed(0, 150, 100, 40)).on_click(PMsg { "click" }) });
  };
  move(50, 160);
  press();
  release();  // the update: the frame that shows it is drawn after this pass
  move(50, 50);
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  move(250, 50);
  script().pass();
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });  // on the frame
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "scroll left", "scroll right" }));
}

// A wheel step after an update is aimed at the scroller the frame shows under the pointer: one
// the update took away takes nothing, and the scroller the update put there is not scrolled
// for a step it never saw. On the next frame it is.
TEST_F(Pointer, AWheelStepAfterAnUpdateGoesToTheScrollerThatWasShown) {
  journal().view = [](int updates) {
    auto scroller = [](std::string name, std::uint64_t key) {
      return View<PMsg> {}.style(boxed(0, 0, 100, 100)).key(key).on_scroll([name](float, float) -> std::optional<PMsg> {
        return PMsg { "scroll " + name };
      });
    };
    return root({ updates == 0 ? scroller("a", 1) : scroller("b", 2),
                  View<PMsg> {}.style(boxed(0, 150, 100, 40)).on_click(PMsg { "click" }) });
  };
  move(50, 160);
  press();
  release();  // a is gone from the model; the frame still shows it
  move(50, 50);
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  script().pass();
  script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "scroll b" }));
}

// Wheel steps between two frames over one scroll chain cost one mount of the views between
// them: the first step scrolls the frame shown, the rest wait for the next frame, summed.
TEST_F(Pointer, FortyWheelStepsBeforeAFrameAskForTheViewsAtMostTwice) {
  int views = 0;
  journal().view = [&views](int) {
    ++views;
    return root({ View<PMsg> {}.style(boxed(0, 0, 300, 300)).on_scroll([](float, float dy) -> std::optional<PMsg> {
      return PMsg { "scroll " + std::to_string(static_cast<int>(dy)) };
    }) });
  };
  move(50, 50);
  script().pass();
  int before = 0;
  script().call([&] { before = views; });
  for (int i = 0; i < 40; ++i) script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "scroll -1", "scroll -39" }));
  EXPECT_LE(views - before, 2);
}

// The frame that follows a burst of wheel steps after an update shows the burst: the steps
// that waited for it are delivered before it is built, and no further frame is needed.
TEST_F(Pointer, TheFrameAfterABurstOfWheelStepsShowsIt) {
  int viewed = -1;  // the update count of the views last asked for
  journal().view = [&viewed](int updates) {
    viewed = updates;
    return root({ View<PMsg> {}.style(boxed(0, 0, 300, 100)).on_scroll([](float, float dy) -> std::optional<PMsg> {
                    return PMsg { "scroll " + std::to_string(static_cast<int>(dy)) };
                  }),
                  View<PMsg> {}.style(boxed(0, 150, 100, 40)).on_click(PMsg { "click" }) });
  };
  std::vector<int> presented;  // the update count each presented frame was built from
  presenter_log().on_present = [&] { presented.push_back(viewed); };
  move(50, 160);
  press();
  release();  // the update: the frame shown is stale
  move(50, 50);
  for (int i = 0; i < 40; ++i) script().event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 });
  script().pass();
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "scroll -40" }));
  EXPECT_EQ(presented, (std::vector<int> { 0, 2 }));  // the first frame, then the burst's
}

TEST_F(Pointer, TabCyclesFocusAndAPressFocuses) {
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(0, 0, 50, 50)).focus(1), View<PMsg> {}.style(boxed(100, 0, 50, 50)).focus(2) });
  };
  std::vector<std::optional<std::uint64_t>> focus;
  tab(false);
  tab(false);
  tab(false);
  tab(true);
  move(120, 10);
  press();
  release();
  inspect = [&](auto& rt) { focus.push_back(rt.state()->focus); };
  run();
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0], std::optional<std::uint64_t>(2));
}

// Tab and Shift+Tab step through the focus order without a press to set the focus at the end:
// forward twice from none, then back once, ends on the first node.
TEST_F(Pointer, TabAndShiftTabStepThroughTheFocusOrder) {
  journal().view = [](int) {
    return root({ View<PMsg> {}.style(boxed(0, 0, 50, 50)).focus(1), View<PMsg> {}.style(boxed(100, 0, 50, 50)).focus(2),
                  View<PMsg> {}.style(boxed(200, 0, 50, 50)).focus(3) });
  };
  tab(false);
  tab(false);
  tab(true);
  std::optional<std::uint64_t> focus;
  inspect = [&](auto& rt) { focus = rt.state()->focus; };
  run();
  EXPECT_EQ(focus, std::optional<std::uint64_t>(1));
}

// Slow updates that different pointer handlers caused are reported at their own call sites,
// each the first time at its site.
TEST_F(Pointer, EachHandlersUpdateReportsItsOwnCallSite) {
  if (quorvel_ui::vigia::umbral_ms() != quorvel_ui::vigia::DEFAULT_THRESHOLD_MS) GTEST_SKIP() << "QUORVEL_UI_SLOW_MS set";
  journal().slow = true;
  journal().view = [](int) {
    return root({ View<PMsg> {}
                      .style(boxed(10, 10, 100, 50))
                      .on_click(PMsg { "click" })
                      .on_right_click(PMsg { "right" })
                      .on_middle_click(PMsg { "middle" }) });
  };
  move(20, 20);
  script().pass();
  press();
  release();
  script().pass();
  press(window::MouseButton { window::MouseButtonKind::Middle });
  script().pass();
  press(RIGHT);
  release(RIGHT);
  testing::internal::CaptureStderr();
  run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "middle", "right" }));
  std::set<std::string> sites;
  const std::regex line(R"(update bloqueó el hilo de UI \d+ ms \(([^)]*)\))");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it) {
    sites.insert((*it)[1].str());
  }
  EXPECT_EQ(sites.size(), 3u) << err;
}

}  // namespace
