/*
 * Checks that a flat pre-order list of mounted nodes turns into the accessibility tree a client
 * reads, and that a client's request turns back into an application message or a focus change.
 * Most tests build a small MountedList, then compare what tree() produces with what request()
 * answers, since an offered action and its resolution have to agree. Identifiers join the two
 * directions: 1 is the window, 1000 plus position a mounted node, and a separate high range the
 * nodes of a hosted external subtree. Later tests cover stable ids across frames, the order of
 * focus sources, and publication of keyed rectangles, which runs in its own process because that
 * snapshot is shared process-wide.
 */
#include "quorvel_ui/a11y.hpp"
#include "quorvel_ui/geometria.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace quorvel_ui::a11y;
using accessibility::Actions;
using accessibility::Role;
using accessibility::TreeUpdate;
using quorvel_compositor::Handlers;
using quorvel_compositor::HandlerMask;
using quorvel_compositor::Rect;
using quorvel_compositor::SemanticsSpec;
using quorvel_wire_escena::accesible::NodoAccesible;

// Carries only a string, so a test can see which handler answered and with what arguments; the
// defaulted equality lets EXPECT_EQ compare it inside an optional.
struct Msg {
  std::string s;
  bool operator==(const Msg&) const = default;
};

using MNode = quorvel_compositor::MountedNode<Msg>;

// A hand-built mounted list: node i has layout node i + 1; `rect` gives it a rectangle.
struct MountedList {
  MountedNodes<Msg> nodes;
  quorvel_compositor::ComputedLayout layout;

  // `subtree_end` is the index one past the last descendant, so a leaf at index i passes i + 1. It
  // is stored unchecked, so a wrong value silently changes the shape of the tree. Use the returned
  // reference before the next add, since growing the list may move the nodes.
  MNode& add(std::size_t subtree_end, std::optional<Rect> rect = Rect { 0, 0, 10, 10 }) {
    MNode& n = nodes.emplace_back();
    n.layout = quorvel_compositor::LayoutNodeId { nodes.size() };
    n.subtree_end = subtree_end;
    // With nullopt the layout gets no entry at all, which is how the tests express a node that was
    // not measured.
    if (rect) layout.insert_or_assign(n.layout, *rect);
    return n;
  }
  // No id span is passed here, so ids follow from position: node 3 is 1003. The title and the tree
  // id 7 are fixed and checked in the empty-list test.
  [[nodiscard]] TreeUpdate tree(std::optional<std::size_t> runtime_focus = std::nullopt) const {
    return build_tree(nodes, layout, runtime_focus, "Ventana", 7);
  }
  // Resolving only returns the outcome; the list is const and nothing is dispatched, so one list
  // can answer many requests in a row.
  [[nodiscard]] ActionOutcome<Msg> request(NodeId id, Action a) const {
    return resolve_action(nodes, layout, { .target = id, .action = a });
  }
};

// The message and the handler bits are separate state on the node, so both are set together here.
// The bits are added with |=, keeping those already there.
void on_click(MNode& n, std::string s) {
  n.on_click = Msg { std::move(s) };
  n.handlers |= static_cast<HandlerMask>(Handlers::Click) | static_cast<HandlerMask>(Handlers::Clickable);
}

void on_click_at(MNode& n, std::string s) {
  // The callable writes its arguments into the message, point first and size after: "fila" called
  // with 20, 10, 40, 20 gives "fila@20,10/40x20". The int casts drop fractions, so expected values
  // must be whole numbers.
  n.rare_mut().on_click_at = std::make_shared<const std::function<std::optional<Msg>(float, float, float, float)>>(
      [s](float x, float y, float w, float h) { return Msg { s + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)) + "/" + std::to_string(int(w)) + "x" + std::to_string(int(h)) }; });
  n.handlers |= static_cast<HandlerMask>(Handlers::Click) | static_cast<HandlerMask>(Handlers::Clickable);
}

SemanticsSpec with_role(quorvel_compositor::Role r) { return SemanticsSpec { .role = r }; }

SemanticsSpec hidden() { return SemanticsSpec { .hidden = true }; }

// Keeps the order of the update, so comparisons against this list check the order of emission as
// well as which nodes are present.
std::vector<NodeId> ids(const TreeUpdate& t) {
  std::vector<NodeId> out;
  for (const auto& [id, n] : t.nodes) out.push_back(id);
  return out;
}

// The result refers into `t`. Passing a temporary tree works only while the reference is used
// within the same full expression, as in node(l.tree(), 1000).actions.
const accessibility::Node& node(const TreeUpdate& t, NodeId id) {
  for (const auto& [i, n] : t.nodes) {
    if (i == id) return n;
  }
  // Static, so the reference stays valid after return. ADD_FAILURE does not stop the test, which
  // goes on with this blank node instead of a dangling one.
  static const accessibility::Node none {};
  ADD_FAILURE() << "no node " << id;
  return none;
}

// Builds the whole expected set, so comparing with it also fails on an action that should not have
// been offered.
Actions actions(std::initializer_list<Action> list) {
  Actions a;
  for (Action x : list) a.add(x);
  return a;
}

TEST(A11yIds, ConversionsAndRange) {
  EXPECT_EQ(node_id_for(0), 1000u);
  EXPECT_EQ(mounted_idx_for(1000), std::optional<std::size_t>(0));
  EXPECT_EQ(mounted_idx_for(1005), std::optional<std::size_t>(5));
  EXPECT_EQ(mounted_idx_for(1), std::nullopt);
  EXPECT_EQ(mounted_idx_for(999), std::nullopt);
  // Identifiers from EXTERNAL_BASE upwards belong to hosted subtrees and have no position in the
  // mounted list, just like those below 1000.
  EXPECT_EQ(mounted_idx_for(EXTERNAL_BASE), std::nullopt);
  // Each host position owns a block of 2^24 ids above 2^40, so position 3 with index 2 lands two
  // past the start of the fourth block.
  EXPECT_EQ(external_id_for(3, 2), (NodeId { 1 } << 40) + 3 * (NodeId { 1 } << 24) + 2);
}

NodeList list_of(const MountedList& l);

// A root over keyed children, one per key.
MountedList keyed_children(std::initializer_list<std::uint64_t> keys) {
  MountedList l;
  // The root's subtree ends after itself and all its children: three keys give 4.
  l.add(keys.size() + 1);
  std::size_t at = 1;
  // The increment comes first, so the child at index 1 gets end 2, the next 3, and so on: every
  // child is a leaf.
  for (std::uint64_t k : keys) l.add(++at).rare_mut().key = k;
  return l;
}

// A node keeps its id while its identity stays in the tree; an id given up is never given to
// another node, and an id that names no node of the tree has no position.
TEST(A11yIds, ABookKeepsANodesIdForItsLifeAndNeverGivesItAgain) {
  IdBook book;
  const MountedList first = keyed_children({ 1, 2, 3 });
  // The first assignment numbers from 1000 in list order: the root, then keys 1, 2 and 3 as 1001
  // to 1003. The second argument is the frame number that frame() reports back.
  book.assign(list_of(first), 1);
  EXPECT_EQ(std::vector<NodeId>(book.ids().begin(), book.ids().end()), (std::vector<NodeId> { 1000, 1001, 1002, 1003 }));
  const MountedList second = keyed_children({ 2, 3, 4 });
  book.assign(list_of(second), 2);
  // Keys 2 and 3 moved up one position but keep 1002 and 1003; key 4 takes the next unused number,
  // and 1001 is retired with key 1.
  EXPECT_EQ(std::vector<NodeId>(book.ids().begin(), book.ids().end()), (std::vector<NodeId> { 1000, 1002, 1003, 1004 }));
  EXPECT_EQ(book.position_of(1001), std::nullopt);
  EXPECT_EQ(book.position_of(1003), std::optional<std::size_t>(2));
  EXPECT_EQ(book.frame(), 2u);
  const MountedList third = keyed_children({ 1, 2 });  // key 1 again: a new node
  book.assign(list_of(third), 3);
  // Key 2 was present in the frame before and keeps 1002, while key 1 had left and so gets 1005.
  // Ids therefore need not rise along the list.
  EXPECT_EQ(std::vector<NodeId>(book.ids().begin(), book.ids().end()), (std::vector<NodeId> { 1000, 1005, 1002 }));
  // The tree and an action use the book's ids.
  const TreeUpdate t = build_tree(third.nodes, third.layout, std::nullopt, "Ventana", 7, book.ids());
  // The leading 1 is the window, which the tree adds itself; the book holds ids for mounted nodes
  // only.
  EXPECT_EQ(ids(t), (std::vector<NodeId> { 1, 1000, 1005, 1002 }));
  EXPECT_EQ(node(t, 1000).children, (std::vector<NodeId> { 1005, 1002 }));
}

TEST(A11yRoles, MappingAndTextEntryRoles) {
  EXPECT_EQ(role_for(std::nullopt), Role::GenericContainer);
  EXPECT_EQ(role_for(0), Role::Button);
  EXPECT_EQ(role_for(3), Role::CheckBox);
  EXPECT_EQ(role_for(17), Role::Tree);
  EXPECT_EQ(role_for(29), Role::MultilineTextInput);
  EXPECT_EQ(role_for(31), Role::Splitter);
  // Numbers without a mapping, such as 32 and 200, fall back to the generic container, the same
  // result as having no role.
  EXPECT_EQ(role_for(32), Role::GenericContainer);
  EXPECT_EQ(role_for(200), Role::GenericContainer);
  // Both conditions are needed: roles 1 and 29 pass with the flag set, role 1 fails without it,
  // and role 0, a button, fails even with it.
  EXPECT_TRUE(es_campo(true, 1));
  EXPECT_TRUE(es_campo(true, 29));
  EXPECT_FALSE(es_campo(false, 1));
  EXPECT_FALSE(es_campo(true, 0));
}

// The window node is emitted even when there is nothing under it, and it takes the focus when no
// other node does, so the focus always names a node of the update in these cases.
TEST(A11yTree, EmptyListAndHiddenRoot) {
  MountedList empty;
  TreeUpdate t = empty.tree();
  EXPECT_EQ(ids(t), (std::vector<NodeId> { 1 }));
  EXPECT_TRUE(node(t, 1).children.empty());
  EXPECT_EQ(node(t, 1).role, Role::Window);
  EXPECT_EQ(node(t, 1).label, "Ventana");
  EXPECT_EQ(t.focus, 1u);
  EXPECT_EQ(t.tree_id, 7u);

  MountedList h;
  // The hidden root spans both nodes, so its child goes with it and only the window is left.
  h.add(2).semantics = hidden();
  h.add(2);
  t = h.tree();
  EXPECT_EQ(ids(t), (std::vector<NodeId> { 1 }));
  EXPECT_TRUE(node(t, 1).children.empty());
}

TEST(A11yTree, HiddenNodeRemovesExactlyItsSubtree) {
  MountedList l;
  l.add(5);                          // 0
  // The hidden node covers indices 1 and 2, so the walk resumes at 3. The survivors keep the ids
  // of their positions, 1003 and 1004, instead of closing the gap.
  l.add(3).semantics = hidden();     // 1
  l.add(3);                          // 2, inside 1
  l.add(4).text = quorvel_compositor::TextSpec { .text = "Hola" };  // 3
  l.add(5, Rect { 5, 6, 20, 10 });   // 4
  const TreeUpdate t = l.tree();
  EXPECT_EQ(ids(t), (std::vector<NodeId> { 1, 1000, 1003, 1004 }));
  EXPECT_EQ(node(t, 1).children, (std::vector<NodeId> { 1000 }));
  EXPECT_EQ(node(t, 1000).children, (std::vector<NodeId> { 1003, 1004 }));
  EXPECT_EQ(node(t, 1003).label, "Hola");
  // Bounds hold edges, not a size: x 5 plus width 20 gives 25, y 6 plus height 10 gives 16.
  EXPECT_EQ(node(t, 1004).bounds, (accessibility::Bounds { 5, 6, 25, 16 }));
  EXPECT_EQ(node(t, 1004).role, Role::GenericContainer);
}

TEST(A11yTree, NodeContentFromSemantics) {
  MountedList l;
  MNode& n = l.add(1, std::nullopt);
  n.semantics = SemanticsSpec { .checked = false, .pressed = true, .disabled = true, .required = true,
                                .label = std::make_shared<const std::string>("Sonido"),
                                .description = std::make_shared<const std::string>("Activa el sonido"),
                                .value = std::make_shared<const std::string>("no"),
                                .role = quorvel_compositor::Role::Switch };
  n.text = quorvel_compositor::TextSpec { .text = "ignored: the label wins" };
  const TreeUpdate t = l.tree();
  const accessibility::Node& a = node(t, 1000);
  EXPECT_EQ(a.role, Role::Switch);
  EXPECT_EQ(a.label, "Sonido");
  EXPECT_EQ(a.description, "Activa el sonido");
  EXPECT_EQ(a.value, "no");
  EXPECT_EQ(a.toggled, false);  // checked wins over pressed
  EXPECT_TRUE(a.disabled);
  // Disabled does not imply read-only; the two are reported separately.
  EXPECT_FALSE(a.read_only);
  EXPECT_TRUE(a.required);
  EXPECT_FALSE(a.bounds.has_value());

  accessibility::Node b;
  // With `checked` absent, `pressed` decides the toggled state.
  apply_semantics(b, SemanticsSpec { .pressed = true });
  EXPECT_EQ(b.toggled, true);
  accessibility::Node c;
  apply_semantics(c, SemanticsSpec {});
  // Absent states stay nullopt rather than false, since false would present a plain node as
  // something that can be toggled or expanded.
  EXPECT_EQ(c.toggled, std::nullopt);
  EXPECT_EQ(c.expanded, std::nullopt);
}

TEST(A11yTree, ClickThroughTheSinglePlainDescendant) {
  // A button without a handler whose one clickable descendant has no semantics.
  MountedList one;
  one.add(3).semantics = with_role(quorvel_compositor::Role::Button);
  on_click(one.add(3), "jugar");
  one.add(3).semantics = with_role(quorvel_compositor::Role::Label);
  // The borrowed click has to appear in the offered actions and also resolve to the descendant's
  // message, so both directions are checked.
  EXPECT_EQ(node(one.tree(), 1000).actions, actions({ Action::Click }));
  EXPECT_EQ(one.request(1000, Action::Click).message, Msg { "jugar" });

  // A descendant with a role of its own does not count; two plain ones make none.
  MountedList two;
  two.add(4).semantics = with_role(quorvel_compositor::Role::Button);
  on_click(two.add(2), "a");
  on_click(two.add(3), "b");
  on_click(two.add(4), "c");
  // The role makes this third clickable node a target in its own right. The two plain ones left
  // over are ambiguous, so the button offers nothing, while the link still answers its own click.
  two.nodes[3].semantics = with_role(quorvel_compositor::Role::Link);
  EXPECT_TRUE(node(two.tree(), 1000).actions.empty());
  EXPECT_EQ(two.request(1000, Action::Click).message, std::nullopt);
  EXPECT_EQ(two.request(1003, Action::Click).message, Msg { "c" });

  // Without semantics the node never borrows a descendant's click.
  MountedList plain;
  plain.add(2);
  on_click(plain.add(2), "x");
  EXPECT_TRUE(node(plain.tree(), 1000).actions.empty());
  EXPECT_EQ(plain.request(1000, Action::Click).message, std::nullopt);
}

TEST(A11yActions, ExpandCollapseAndTheClickCallable) {
  MountedList l;
  MNode& n = l.add(1, Rect { 100, 50, 40, 20 });
  // With `expanded` false only Expand is offered, and Collapse answers nothing. Expanding has no
  // handler of its own: it goes through the click callable.
  n.semantics = SemanticsSpec { .expanded = false, .role = quorvel_compositor::Role::TreeItem };
  on_click_at(n, "fila");
  EXPECT_EQ(node(l.tree(), 1000).actions, actions({ Action::Click, Action::Expand }));
  EXPECT_EQ(l.request(1000, Action::Collapse).message, std::nullopt);
  // The callable gets the centre in node-local coordinates and the node's size.
  EXPECT_EQ(l.request(1000, Action::Expand).message, Msg { "fila@20,10/40x20" });
  EXPECT_EQ(l.request(1000, Action::Click).message, Msg { "fila@20,10/40x20" });
  EXPECT_EQ(l.request(1000, Action::ScrollIntoView).message, std::nullopt);

  // A callable without a rectangle answers none, even beside a message.
  MountedList norect;
  // The callable takes precedence over the plain message, and without a rectangle there is no
  // centre to give it, so the answer is none rather than "msg".
  MNode& m = norect.add(1, std::nullopt);
  on_click(m, "msg");
  on_click_at(m, "at");
  EXPECT_EQ(norect.request(1000, Action::Click).message, std::nullopt);

  // The root, unknown identifiers and positions past the list are ignored.
  EXPECT_EQ(l.request(1, Action::Click).message, std::nullopt);
  EXPECT_EQ(l.request(1001, Action::Click).message, std::nullopt);
  EXPECT_EQ(l.request(500, Action::Click).message, std::nullopt);
}

TEST(A11yActions, FocusRequestsSetOrClearTheKeyboardFocus) {
  MountedList l;
  l.add(2);
  l.add(2).rare_mut().focus = 42;
  EXPECT_EQ(node(l.tree(), 1001).actions, actions({ Action::Focus }));
  // The outer optional says whether the request touches the focus, the inner one which key it
  // sets. Node 1001 gives 42, node 1000 has no key and gives an empty inner value that clears the
  // focus, and the window leaves the outer one empty.
  EXPECT_EQ(l.request(1001, Action::Focus).focus, std::optional<std::optional<std::uint64_t>>(42));
  const auto cleared = l.request(1000, Action::Focus).focus;
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(*cleared, std::nullopt);
  EXPECT_FALSE(l.request(1, Action::Focus).focus.has_value());
}

// The position is relative to the host's rectangle, and every node measures 10 by 4, which the
// expected bounds and centres below rely on.
NodoAccesible ext(std::vector<std::uint32_t> children, float x = 0, float y = 0) {
  NodoAccesible n;
  n.children = std::move(children);
  n.x = x;
  n.y = y;
  n.width = 10;
  n.height = 4;
  return n;
}

// A child counts only if its index is greater than its parent's and inside the list, so 99 is
// dropped too. Indices that can only grow rule out cycles.
TEST(A11yExternal, ReachabilityFollowsForwardReferencesOnly) {
  auto tree = std::make_shared<quorvel_wire_escena::accesible::ArbolAccesible>();
  // 0 → 2, 3 (and 0 itself, ignored); 3 → 1 (backwards: ignored); 4 is listed by nobody.
  tree->nodos = { ext({ 2, 3, 0, 99 }), ext({}), ext({}, 5, 6), ext({ 1 }), ext({}) };
  tree->nodos[2].label = "dos";
  tree->nodos[2].clickable = true;
  tree->nodos[2].expanded = true;
  tree->nodos[3].role = 1;  // a text field can take the focus
  MountedList l;
  l.add(2, Rect { 0, 0, 100, 100 });
  l.add(2, Rect { 100, 200, 50, 40 }).rare_mut().accessible_tree = tree;
  const TreeUpdate t = l.tree();
  const NodeId e0 = external_id_for(1, 0), e2 = external_id_for(1, 2), e3 = external_id_for(1, 3);
  // The external nodes come before their host 1001 in the update, and nodes 1 and 4, which nothing
  // reaches, are left out.
  EXPECT_EQ(ids(t), (std::vector<NodeId> { 1, 1000, e0, e2, e3, 1001 }));
  EXPECT_EQ(node(t, 1001).children, (std::vector<NodeId> { e0 }));
  EXPECT_EQ(node(t, e0).children, (std::vector<NodeId> { e2, e3 }));
  EXPECT_TRUE(node(t, e3).children.empty());
  // The host's origin is added to the node's: 100 + 5 and 200 + 6 give the near corner, and the 10
  // by 4 size gives 115, 210.
  EXPECT_EQ(node(t, e2).bounds, (accessibility::Bounds { 105, 206, 115, 210 }));
  EXPECT_EQ(node(t, e2).label, "dos");
  EXPECT_EQ(node(t, e2).actions, actions({ Action::Click, Action::Collapse }));
  EXPECT_EQ(node(t, e3).role, Role::TextInput);
  EXPECT_EQ(node(t, e3).actions, actions({ Action::Focus }));
  EXPECT_EQ(t.focus, 1u);  // the subtree names no focus
}

TEST(A11yExternal, ActionsGoThroughTheHost) {
  auto tree = std::make_shared<quorvel_wire_escena::accesible::ArbolAccesible>();
  // Centres are x + 5, y + 2. Node 1 at 30, 10 gives 35, 12; node 2 at -50, 0 gives -45, 2, whose
  // x is clamped to the host's edge at 0.
  tree->nodos = { ext({ 1, 2 }), ext({}, 30, 10), ext({}, -50, 0) };
  tree->nodos[1].clickable = true;
  tree->nodos[1].expanded = false;
  tree->nodos[2].clickable = true;
  MountedList l;
  MNode& host = l.add(1, Rect { 10, 10, 40, 20 });
  host.rare_mut().accessible_tree = tree;
  on_click_at(host, "host");
  // Receives the index within the subtree, not the accessibility id. Its presence is what makes
  // external nodes offer ScrollIntoView; the previous test, without it, sees only Click and
  // Collapse.
  host.rare_mut().on_accessible_action = std::make_shared<const std::function<std::optional<Msg>(std::uint32_t)>>(
      [](std::uint32_t k) { return Msg { "scroll " + std::to_string(k) }; });
  const TreeUpdate t = l.tree();
  EXPECT_TRUE(node(t, external_id_for(0, 0)).actions.has(Action::ScrollIntoView));

  // The external node's centre in host coordinates, clamped into the host.
  EXPECT_EQ(l.request(external_id_for(0, 1), Action::Click).message, Msg { "host@35,12/40x20" });
  EXPECT_EQ(l.request(external_id_for(0, 2), Action::Click).message, Msg { "host@0,2/40x20" });
  EXPECT_EQ(l.request(external_id_for(0, 1), Action::Expand).message, Msg { "host@35,12/40x20" });
  EXPECT_EQ(l.request(external_id_for(0, 1), Action::Collapse).message, std::nullopt);
  EXPECT_EQ(l.request(external_id_for(0, 0), Action::Click).message, std::nullopt);  // not clickable
  EXPECT_EQ(l.request(external_id_for(0, 2), Action::Focus).message, std::nullopt);
  EXPECT_EQ(l.request(external_id_for(0, 2), Action::ScrollIntoView).message, Msg { "scroll 2" });
  EXPECT_EQ(l.request(external_id_for(0, 3), Action::Click).message, std::nullopt);  // past the subtree
  EXPECT_EQ(l.request(external_id_for(1, 0), Action::Click).message, std::nullopt);  // past the list
}

TEST(A11yFocus, Precedence) {
  auto focused_tree = [](std::optional<std::uint32_t> focus) {
    auto tree = std::make_shared<quorvel_wire_escena::accesible::ArbolAccesible>();
    // Node 0 lists only node 1, so node 2 exists but is unreachable, which the case with focus
    // index 2 depends on.
    tree->nodos = { ext({ 1 }), ext({}), ext({}) };
    tree->focused = focus;
    return tree;
  };
  // One row per situation. `runtime` is a position in the mounted list and `focus` the id expected
  // in the update.
  struct Case {
    const char* what;
    std::optional<std::size_t> runtime;
    std::optional<std::uint32_t> external;  // focus index of the subtree hosted by node 2
    bool semantic_focus_on_1;
    bool hide_1;
    NodeId focus;
  };
  const Case cases[] = {
    { "nothing", std::nullopt, std::nullopt, false, false, 1 },
    { "runtime first", 3, 1, true, false, 1003 },
    { "semantics next", std::nullopt, 1, true, false, 1001 },
    { "external last", std::nullopt, 1, false, false, external_id_for(2, 1) },
    { "external index out of range", std::nullopt, 7, false, false, 1 },
    { "external index unreachable", std::nullopt, 2, false, false, 1 },
    { "runtime on the host takes the external focus", 2, 1, true, false, external_id_for(2, 1) },
    { "runtime on a hidden node gives way", 1, std::nullopt, false, true, 1 },
  };
  for (const Case& c : cases) {
    MountedList l;
    l.add(4);
    MNode& one = l.add(2);
    if (c.semantic_focus_on_1) one.semantics = SemanticsSpec { .focused = true };
    // Replaces the whole semantics, so a row setting both flags would lose the semantic focus; no
    // row does.
    if (c.hide_1) one.semantics = hidden();
    l.add(3).rare_mut().accessible_tree = focused_tree(c.external);
    l.add(4);
    // The sources are tried in the order runtime, semantics, external, then the window. A runtime
    // focus on the host is refined to the subtree's focused node, even though node 1 claims the
    // focus through its semantics.
    EXPECT_EQ(l.tree(c.runtime).focus, c.focus) << c.what;
  }
}

TEST(A11yPush, BuildsOnlyWhileAClientListens) {
  MountedList l;
  l.add(1).rare_mut().focus = 9;
  accessibility::RecordingAdapter adapter({}, false);
  IdBook book;
  push_a11y_tree<Msg>(adapter, book, 1, &l.nodes, &l.layout, 9, "Ventana", 1);
  EXPECT_EQ(adapter.update_count(), 0u);
  adapter.set_active(true);
  // The explicit template argument matters here, as two null pointers give nothing to deduce the
  // message type from.
  push_a11y_tree<Msg>(adapter, book, 1, nullptr, nullptr, 9, "Ventana", 1);  // no frame yet
  EXPECT_EQ(adapter.update_count(), 0u);
  push_a11y_tree<Msg>(adapter, book, 1, &l.nodes, &l.layout, 9, "Ventana", 1);
  // Exactly one update shows that neither the inactive call nor the one without a frame was queued
  // for later.
  ASSERT_EQ(adapter.update_count(), 1u);
  EXPECT_EQ(adapter.updates()[0].focus, 1000u);  // the node with the runtime's focus key
}

NodeList list_of(const MountedList& l) { return NodeList(std::span<const MNode>(l.nodes)); }

// The snapshot is process-wide and the runtime's tests publish too, so this runs in a fresh
// process where nothing has been published yet.
void publishes_keyed_rectangles() {
  using namespace quorvel_ui::geometria;
  // Before any publication, a list without keyed nodes publishes nothing, so the snapshot stays
  // null.
  MountedList none;
  none.add(1);
  publicar_de(list_of(none), none.layout);
  EXPECT_EQ(geometria(), nullptr);

  MountedList keyed;
  keyed.add(4);
  keyed.add(2, Rect { 1, 2, 3, 4 }).rare_mut().geometry_key = 5;
  keyed.add(3, std::nullopt).rare_mut().geometry_key = 6;  // no rectangle: not measured
  keyed.add(4, Rect { 9, 9, 9, 9 }).rare_mut().geometry_key = 5;
  publicar_de(list_of(keyed), keyed.layout);
  const std::shared_ptr<const Geometria> first = geometria();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cuadro, 1u);
  // Entries hold the key, the rectangle and the node's position. Both nodes with key 5 are kept,
  // at positions 1 and 3, and rect(5) picks the earlier one.
  EXPECT_EQ(first->medidos, (std::vector<Medido> { { 5, Rect { 1, 2, 3, 4 }, 1 }, { 5, Rect { 9, 9, 9, 9 }, 3 } }));
  EXPECT_EQ(first->rect(5), (Rect { 1, 2, 3, 4 }));  // the first in pre-order
  EXPECT_EQ(first->rect(6), std::nullopt);

  // Once something has been published, the same keyless list does produce a snapshot: an empty one
  // with the next frame number, which replaces the old rectangles.
  publicar_de(list_of(none), none.layout);
  const std::shared_ptr<const Geometria> second = geometria();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->cuadro, 2u);
  EXPECT_TRUE(second->medidos.empty());
  EXPECT_EQ(first->medidos.size(), 2u);  // a reader keeps the snapshot it took
}

TEST(Geometria, PublishesKeyedRectanglesOnceSomethingWasPublished) {
  // This style runs the test binary again for the child instead of continuing from a fork, so the
  // child starts without whatever earlier tests published.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations that fail in the child are not recorded in the parent, so the child turns them
  // into exit code 1, and the parent accepts only 0.
  EXPECT_EXIT(
      {
        publishes_keyed_rectangles();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
