// The accessibility adapter in the running runtime, on the scripted window system: created
// before the window is shown, fed the tree of each full frame, and its requests (the initial
// tree, clicks, focus) served on the loop's thread.
#include "semantic_app.hpp"

#include "quorvel_ui/geometria.hpp"

using namespace semantic_app;

namespace {

TEST_F(A11yRuntime, TheAdapterExistsBeforeTheWindowIsShownAndGetsEachFullFramesTree) {
  script().pass();
  run(Client::Listening, [&](Runtime& rt) {
    ASSERT_TRUE(rt.state());
    EXPECT_EQ(rt.state()->a11y.get(), adapter);
    const auto updates = adapter->updates();
    ASSERT_EQ(updates.size(), 1u);  // the first frame's
    const TreeUpdate& t = updates.back();
    EXPECT_EQ(t.tree_id, static_cast<std::uint64_t>(rt.state()->window.id()));
    ASSERT_FALSE(t.nodes.empty());
    EXPECT_EQ(t.nodes.front().first, 1u);
    EXPECT_EQ(t.nodes.front().second.role, accessibility::Role::Window);
    EXPECT_EQ(t.nodes.front().second.label, "accesible");
    EXPECT_EQ(t.nodes.front().second.children, (std::vector<NodeId> { 1000 }));
    const auto* button = find(t, BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role, accessibility::Role::Button);
    EXPECT_EQ(button->label, "Aceptar");
    EXPECT_TRUE(button->actions.has(Action::Click));
    EXPECT_TRUE(button->actions.has(Action::Focus));
    EXPECT_EQ(button->bounds, (accessibility::Bounds { 10, 20, 110, 60 }));
    EXPECT_EQ(t.focus, 1u);  // no keyboard focus yet
  });
  EXPECT_EQ(titles, (std::vector<std::string> { "accesible" }));
  EXPECT_EQ(visible_at_creation, (std::vector<bool> { false }));
}

TEST_F(A11yRuntime, AClickReachesUpdateAndTheNextFramePublishesTheChangedTree) {
  script().pass();
  request(BUTTON, Action::Click);
  request(SCORE, Action::Click);  // the label offers no click: nothing
  request(1, Action::Click);      // the root: ignored
  request(5000, Action::Click);   // past the list: ignored
  run(Client::Listening, [&](Runtime& rt) {
    EXPECT_EQ(rt.state()->model->clicks, 1);
    const auto updates = adapter->updates();
    ASSERT_EQ(updates.size(), 2u);
    ASSERT_NE(find(updates.back(), SCORE), nullptr);
    EXPECT_EQ(find(updates.back(), SCORE)->label, "Cuenta 1");
  });
  EXPECT_EQ(journal().got, (std::vector<std::string> { "aceptar" }));
}

TEST_F(A11yRuntime, AFocusRequestMovesTheKeyboardFocusAndRedraws) {
  script().pass();
  request(BUTTON, Action::Focus);
  run(Client::Listening, [&](Runtime& rt) {
    EXPECT_EQ(rt.state()->focus, std::optional<std::uint64_t>(BUTTON_FOCUS));
    EXPECT_EQ(rt.state()->frames_full, 2u);
    const auto updates = adapter->updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates.back().focus, BUTTON);
  });
  EXPECT_TRUE(journal().got.empty());
}

TEST_F(A11yRuntime, AFocusRequestOnANodeWithoutAFocusKeyClearsTheFocus) {
  script().pass();
  request(BUTTON, Action::Focus);
  request(SCORE, Action::Focus);
  run(Client::Listening, [&](Runtime& rt) {
    EXPECT_FALSE(rt.state()->focus.has_value());
    EXPECT_EQ(adapter->updates().back().focus, 1u);
  });
}

// Requests that reach the loop in one batch behind an event that marked the last frame stale
// are each resolved against that frame's node list: none is dropped after the bridge told the
// tool it succeeded.
TEST_F(A11yRuntime, EveryActionOfOneBatchIsServed) {
  struct Case {
    const char* name;
    bool tick_first;  // an application message ahead of the requests
    std::vector<Action> actions;
    int clicks;
    bool focused;
  };
  const Case cases[] = {
    { "focus then click", false, { Action::Focus, Action::Click }, 1, true },
    { "two clicks", false, { Action::Click, Action::Click }, 2, false },
    { "a tick then a click", true, { Action::Click }, 2, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_script();
    script().pass();
    script().call([this, &c] {
      if (c.tick_first) {
        ASSERT_TRUE(journal().handle);
        ASSERT_TRUE(journal().handle->sender().send(quorvel_ui::user_event::App<AMsg> { AMsg { "tic" } }));
      }
      for (Action a : c.actions) adapter->request({ .target = BUTTON, .action = a });
    });
    script().pass();
    run(Client::Listening, [&](Runtime& rt) {
      EXPECT_EQ(rt.state()->model->clicks, c.clicks);
      EXPECT_EQ(rt.state()->focus.has_value(), c.focused);
    });
  }
}

// An update that removes a row and a press in the same batch mount the new model for the
// press; an action the tool asks meanwhile names a node by the id it was given, which is
// resolved against the tree published to it, not against that newer mount.
TEST_F(A11yRuntime, AnActionAfterAnUpdateAndAPressActsOnTheNodeOfThePublishedTree) {
  journal().rows = true;
  // The tool asks while the update is handled: the request is served after the press.
  journal().during_update = [this] { adapter->request({ .target = ROW_2, .action = Action::Click }); };
  const window::MouseButton left { window::MouseButtonKind::Left };
  script().pass();
  script().event(window::CursorMoved { 350, 320 }).event(window::MouseInput { left, window::ElementState::Pressed });
  script().event(window::MouseInput { left, window::ElementState::Released });  // "quitar"
  script().event(window::CursorMoved { 500, 500 }).event(window::MouseInput { left, window::ElementState::Pressed });
  script().event(window::MouseInput { left, window::ElementState::Released });
  run(Client::Listening);
  EXPECT_EQ(journal().got, (std::vector<std::string> { "quitar", "fila 2" }));
}

std::optional<NodeId> id_labelled(const TreeUpdate& t, std::string_view label) {
  for (const auto& [id, n] : t.nodes) {
    if (n.label == label) return id;
  }
  return std::nullopt;
}
// What the ids that name the nodes labelled `labels` in `before` name in `after`: "id: label →
// other label" for each that names a node of another label there, "id: label → gone" for each
// that names none.
std::vector<std::string> held(const TreeUpdate& before, const TreeUpdate& after, const std::vector<std::string>& labels) {
  std::vector<std::string> out;
  for (const std::string& label : labels) {
    const std::optional<NodeId> id = id_labelled(before, label);
    if (!id) {
      out.push_back(label + " not shown");
      continue;
    }
    const accessibility::Node* now = find(after, *id);
    out.push_back(fmt::format("{}: {} → {}", *id, label, now == nullptr ? "gone" : now->label.value_or("-")));
  }
  return out;
}
// `held` over the labels of `expected`, each a label and what its id in `before` should name in
// `after`, against "id: label → that".
void expect_held(const TreeUpdate& before, const TreeUpdate& after,
                 const std::vector<std::pair<std::string, std::string>>& expected) {
  std::vector<std::string> labels;
  std::vector<std::string> want;
  for (const auto& [label, now] : expected) {
    labels.push_back(label);
    want.push_back(fmt::format("{}: {} → {}", id_labelled(before, label).value_or(0), label, now));
  }
  EXPECT_EQ(held(before, after, labels), want);
}

// An id names one node for its life: after a tab switched through the tool changes the tree's
// shape, no id the tool held names another node; the last tab's nodes are gone, and the tabs
// keep theirs.
TEST_F(A11yRuntime, AfterATabSwitchedThroughTheToolNoHeldIdNamesAnotherNode) {
  journal().tabs = true;
  script().pass();
  script().call([this] {
    const auto tab = id_labelled(adapter->updates().back(), "Los mundos");
    ASSERT_TRUE(tab);
    adapter->request({ .target = *tab, .action = Action::Click });
  });
  script().pass();
  run(Client::Listening, [&](Runtime&) {
    const auto updates = adapter->updates();
    ASSERT_EQ(updates.size(), 2u);
    expect_held(updates[0], updates[1],
                { { "La jugada", "La jugada" }, { "Los mundos", "Los mundos" }, { "la corrida", "gone" },
                  { "turnos 3", "gone" } });
  });
  EXPECT_EQ(journal().got, (std::vector<std::string> { "tab 1" }));
}

// A keyed row keeps its id when the row before it goes; the removed row's id names nothing
// afterwards, and an action on it does nothing.
TEST_F(A11yRuntime, AKeyedRowKeepsItsIdAndARemovedOnesIdNamesNothing) {
  journal().rows = true;
  journal().keyed_rows = true;
  script().pass();
  std::optional<NodeId> first;
  script().call([&] {
    first = id_labelled(adapter->updates().back(), "Fila 1");
    ASSERT_TRUE(journal().handle);
    ASSERT_TRUE(journal().handle->sender().send(quorvel_ui::user_event::App<AMsg> { AMsg { "quitar" } }));
  });
  script().pass();
  script().call([&] {
    ASSERT_TRUE(first);
    adapter->request({ .target = *first, .action = Action::Click });
  });
  script().pass();
  run(Client::Listening, [&](Runtime&) {
    const auto updates = adapter->updates();
    ASSERT_GE(updates.size(), 2u);
    expect_held(updates[0], updates[1], { { "Fila 1", "gone" }, { "Fila 2", "Fila 2" }, { "Fila 3", "Fila 3" } });
  });
  EXPECT_EQ(journal().got, (std::vector<std::string> { "quitar" }));
}

// Tab moves the focus one focusable node at a time, also with two presses in one batch (the
// second still finds the last frame's focus order), and Shift+Tab goes back; each frame
// publishes where the focus is.
TEST_F(A11yRuntime, TabCyclesTheFocusStepByStep) {
  const window::KeyboardInput tab { .logical_key = window::NamedKey { "Tab" } };
  std::vector<NodeId> seen;
  auto record = [this, &seen] { seen.push_back(adapter->updates().back().focus); };
  script().pass().call(record);
  script().event(tab).pass().call(record);
  script().event(tab).pass().call(record);
  script().event(tab).event(tab).pass().call(record);
  script().event(window::ModifiersChanged { { .shift = true } }).event(tab).pass().call(record);
  run(Client::Listening);
  EXPECT_EQ(seen, (std::vector<NodeId> { 1, BUTTON, SECOND, SECOND, BUTTON }));
}

// The adapter's three callbacks post their requests, tagged with the window, in the order
// they are called.
TEST_F(A11yRuntime, TheAdaptersCallbacksPostTheirEvents) {
  window::UserQueue<quorvel_ui::UserEvent<AMsg>> queue(script().waker());
  auto callbacks = quorvel_ui::a11y::callbacks_posting_to<AMsg>(queue.sender(), 42);
  callbacks.tree_wanted();
  callbacks.action({ .target = BUTTON, .action = Action::Click });
  callbacks.deactivated();
  std::vector<std::size_t> kinds;
  while (auto event = queue.try_receive()) {
    auto* a = std::get_if<quorvel_ui::user_event::Accessibility>(&*event);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->event.window, 42u);
    kinds.push_back(a->event.request.index());
  }
  EXPECT_EQ(kinds, (std::vector<std::size_t> { 0, 1, 2 }));
}

TEST_F(A11yRuntime, WithoutAListeningClientNoTreeIsBuiltUntilOneArrives) {
  script().pass();
  script().pass();
  script().call([this] { EXPECT_EQ(adapter->update_count(), 0u); });
  // A client arrives: the last frame's tree is pushed without a new frame.
  script().call([this] { adapter->set_active(true); }).pass();
  run(Client::Absent, [&](Runtime& rt) {
    EXPECT_EQ(adapter->update_count(), 1u);
    EXPECT_EQ(rt.state()->frames_full, 1u);
  });
}

TEST_F(A11yRuntime, AnInitialTreeRequestBeforeTheFirstFrameIsAnsweredByThatFrame) {
  script().pass();
  run(Client::Arriving, [&](Runtime& rt) {
    EXPECT_EQ(rt.state()->frames_full, 1u);
    EXPECT_EQ(adapter->update_count(), 1u);  // published by the frame, nothing before it
  });
}

TEST_F(A11yRuntime, TheWindowsScreenOriginFollowsItsMoves) {
  script().pass();
  script().event(window::Moved { 300, 200 }).pass();
  run(Client::Listening, [&](Runtime&) { EXPECT_EQ(adapter->window_origin(), (std::pair<int, int> { 300, 200 })); });
}

TEST_F(A11yRuntime, ResumingAfterASuspensionMakesANewAdapter) {
  script().pass();
  script().then(window::Suspended {}).pass();
  script().then(window::Resumed {}).pass();
  run(Client::Listening, [&](Runtime& rt) {
    EXPECT_EQ(rt.state()->a11y.get(), adapter);
    EXPECT_EQ(adapter->update_count(), 1u);  // the new window's first frame
  });
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_EQ(visible_at_creation, (std::vector<bool> { false, false }));
}

TEST_F(A11yRuntime, EachFullFramePublishesTheKeyedGeometry) {
  script().pass();
  run();
  auto g = quorvel_ui::geometria::geometria();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rect(SCORE_KEY), (std::optional<quorvel_compositor::Rect>(quorvel_compositor::Rect { 10, 80, 200, 30 })));
}

}  // namespace
