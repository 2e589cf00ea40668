/*
 * Checks how a tree of views is read for accessibility: what names a node, which nodes count as
 * its children and which nodes answer a click. The helpers turn a `View` tree into a flat
 * pre-order list, where a node's subtree runs from its index up to its `subtree_end`, and the
 * queries work on that list by index. Other lists are written by hand or filled at random, so that
 * ends which fit no real tree are covered too. The last test puts the same questions to mounted
 * nodes.
 */
#include "quorvel_compositor/accesible.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
using test_msg::Msg;
using test_msg::Tap;
using View = qc::View<Msg>;

namespace {

constexpr vector::Color INK { 0, 0, 0, 1 };

// The facts of `tree` in pre-order with each node's subtree end, as a mounted list has them.
// The facts borrow from `tree`, which must outlive them.
void flatten(const View& v, std::vector<qc::AccessibleFacts>& out) {
  // The slot is kept as an index, not a reference, because the pushes made for the children can
  // reallocate `out`.
  const std::size_t at = out.size();
  out.push_back({});
  for (const View& child : v.children()) flatten(child, out);
  // By now the descendants are in, so the size is one past the last of them: a leaf at index 8
  // gets 9.
  out[at] = qc::accessible_facts(v, out.size());
}

std::vector<qc::AccessibleFacts> flat(const View& tree) {
  std::vector<qc::AccessibleFacts> out;
  flatten(tree, out);
  return out;
}

// The cases depend on this handler being set, not on the message it returns.
std::optional<Msg> tap4(float, float, float, float) { return Tap {}; }

}  // namespace

// The order is label, then text, then alt text, and alt text counts only on a node that has
// semantics. A label that is set but empty still wins over the text, so an empty name differs from
// no name (`nullopt`).
TEST(Etiqueta, NameComesFromLabelTextOrAltText) {
  const std::string long_label(200, 'x');
  struct Case {
    const char* name;
    View view;
    std::optional<std::string> want;
  };
  const Case cases[] = {
    { "text, no semantics", View {}.text("hola", 12, INK), "hola" },
    { "text and label", View {}.text("hola", 12, INK).aria_label("saludo"), "saludo" },
    { "semantics without label, text", View {}.text("hola", 12, INK).role(qc::Role::Button), "hola" },
    { "role only, alt text", View {}.role(qc::Role::Image).alt_text("un gato"), "un gato" },
    { "role only, no alt text", View {}.role(qc::Role::Image), std::nullopt },
    { "alt text without semantics", View {}.alt_text("un gato"), std::nullopt },
    { "label wins over alt text", View {}.alt_text("a").aria_label("b"), "b" },
    { "text wins over alt text", View {}.text("t", 12, INK).aria_pressed(true).alt_text("a"), "t" },
    { "empty label is a name", View {}.text("t", 12, INK).aria_label(""), "" },
    { "long label whole", View {}.aria_label(long_label), long_label },
    { "nothing", View {}, std::nullopt },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qc::etiqueta(qc::accessible_facts(c.view, 1)), c.want) << c.name;
  }
}

// Stepping from one `subtree_end` to the next visits 1, 3, 6 and 8 under the root. Node 3 is
// dropped with its whole range, while node 6, whose `hidden` is set to false, stays.
TEST(DirectChildren, SkipsHiddenSubtreesAndGrandchildren) {
  qc::SemanticsSpec hidden;
  hidden.hidden = true;
  qc::SemanticsSpec shown;
  shown.hidden = false;
  View hidden_child = View {}.children({ View {}, View {} });
  hidden_child.semantics() = hidden;
  View shown_child = View {}.children({ View {} });
  shown_child.semantics() = shown;
  // 0 root, 1 plain (with grandchild 2), 3 hidden (4, 5), 6 shown-false (7), 8 leaf.
  const View tree = View {}.children({
      View {}.children({ View {} }),
      std::move(hidden_child),
      std::move(shown_child),
      View {},
  });
  const auto nodes = flat(tree);
  ASSERT_EQ(nodes.size(), 9u);
  struct Case {
    std::size_t i;
    std::vector<std::size_t> want;
  };
  const Case cases[] = {
    { 0, { 1, 6, 8 } },  // the hidden child and its descendants are not promoted
    { 1, { 2 } },
    { 3, { 4, 5 } },     // a hidden node's own children are still its children
    { 6, { 7 } },
    { 8, {} },
    { 9, {} },           // past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qc::direct_children(nodes, c.i), c.want) << c.i;
  }
}

// An end is held to the list's size, and a step goes forward by at least one: following node 1's
// end of 0 literally would lead back to the root and round again.
TEST(DirectChildren, DamagedSubtreeEndsNeitherOverrunNorLoop) {
  std::vector<qc::AccessibleFacts> nodes(4);
  nodes[0].subtree_end = 99;  // past the list
  nodes[1].subtree_end = 0;   // behind itself
  nodes[2].subtree_end = 3;
  nodes[3].subtree_end = 4;
  EXPECT_EQ(qc::direct_children(nodes, 0), (std::vector<std::size_t> { 1, 2, 3 }));
}

// A node is a target when it has `on_click` or `on_click_at` itself, or when it has a role and
// exactly one clickable node without a role lies below it at some depth. Two such nodes make the
// answer no, and so does a lone one that has its own role.
TEST(ClickTarget, ClickableNodesAndLabelledComposites) {
  struct Case {
    const char* name;
    View view;
    std::size_t index;
    bool want;
  };
  const Case cases[] = {
    { "on_click", View {}.on_click(Tap {}), 0, true },
    { "on_click_at", View {}.on_click_at(tap4), 0, true },
    { "on_click_screen alone is not a click", View {}.on_click_screen(tap4), 0, false },
    { "plain container with a clickable child", View {}.children({ View {}.on_click(Tap {}) }), 0, false },
    { "button with one clickable plain child", View {}.role(qc::Role::Button).children({ View {}.on_click(Tap {}) }), 0, true },
    { "button with one clickable grandchild",
      View {}.role(qc::Role::Button).children({ View {}.children({ View {}.on_click_at(tap4) }) }), 0, true },
    { "button with two clickable plain children",
      View {}.role(qc::Role::Button).children({ View {}.on_click(Tap {}), View {}.on_click_at(tap4) }), 0, false },
    { "button whose clickable child has a role",
      View {}.role(qc::Role::Button).children({ View {}.on_click(Tap {}).role(qc::Role::Link) }), 0, false },
    { "that child is a target itself",
      View {}.role(qc::Role::Button).children({ View {}.on_click(Tap {}).role(qc::Role::Link) }), 1, true },
    { "a role inside is passed over, not its subtree",
      View {}.role(qc::Role::Group).children({ View {}.role(qc::Role::Label).children({ View {}.on_click(Tap {}) }) }), 0,
      true },
    { "semantics without role is not a composite",
      View {}.aria_label("x").children({ View {}.on_click(Tap {}) }), 0, false },
    { "button with no clickable descendant", View {}.role(qc::Role::Button).children({ View {} }), 0, false },
    { "sibling clicks do not count",
      View {}.children({ View {}.role(qc::Role::Button), View {}.on_click(Tap {}) }), 1, false },
    { "index past the end", View {}.on_click(Tap {}), 1, false },
  };
  for (const Case& c : cases) {
    const std::vector<qc::AccessibleFacts> nodes = flat(c.view);
    EXPECT_EQ(qc::click_target(nodes, c.index), c.want) << c.name;
    // The list of answers has one entry per node, so an index past the end can be put to the
    // single query alone.
    if (c.index < nodes.size()) {
      EXPECT_EQ(qc::click_targets(nodes)[c.index], c.want) << c.name << ", all at once";
    }
  }
}

// The answer for every node at once agrees with asking each node alone, over seeded random
// lists: nested composites and clicks, and damaged subtree ends among them.
TEST(ClickTarget, AllAtOnceAgreesWithEachAlone) {
  // Both specs are declared outside the loop because the nodes hold pointers to them.
  const qc::SemanticsSpec with_role { .role = qc::Role::Group };
  const qc::SemanticsSpec without_role {};
  // The seed differs from run to run, so the failure message carries it along with the round and
  // node.
  const std::uint32_t seed = std::random_device {}();
  std::mt19937 rng(seed);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    std::vector<qc::AccessibleFacts> nodes(n);
    // A random pre-order shape: each node's subtree ends somewhere within its parent's.
    std::vector<std::size_t> open_ends;
    for (std::size_t i = 0; i < n; ++i) {
      while (!open_ends.empty() && open_ends.back() <= i) open_ends.pop_back();
      // Ends at or before `i` were just popped, so `limit` is at least `i + 1` and the range below
      // is valid, even when a damaged end is on the stack.
      const std::size_t limit = open_ends.empty() ? n : open_ends.back();
      nodes[i].subtree_end = std::uniform_int_distribution<std::size_t>(i + 1, limit)(rng);
      // About one in twenty, from 0 to n + 2: with five nodes, 0 points back to the root and 7
      // lies two past the list.
      if (rng() % 20 == 0) nodes[i].subtree_end = rng() % (n + 3);  // damaged
      open_ends.push_back(nodes[i].subtree_end);
      const unsigned kind = rng() % 4;
      nodes[i].semantics = kind == 0 ? &with_role : kind == 1 ? &without_role : nullptr;
      nodes[i].clickable = rng() % 3 == 0;
    }
    const std::vector<bool> all = qc::click_targets(nodes);
    ASSERT_EQ(all.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(all[i], qc::click_target(nodes, i)) << "seed " << seed << ", round " << round << ", node " << i;
    }
  }
}

// The root has a role and its one clickable descendant, node 1, has none, so the root is a target.
// Index 9 lies past the four mounted nodes.
TEST(Accesible, MountedNodesAnswerTheSameQuestions) {
  const quorvel_compositor::testing::TestMount<Msg> m(
      View {}.role(qc::Role::Button).children({ View {}.text("Go", 12, {}).on_click(Tap {}),
                                                View {}.aria_label("x").children({ View {} }) }), 200, 200);
  const qc::NodeList nodes = m.mounted().list();
  EXPECT_EQ(qc::accesible::direct_children(nodes, 0), (std::vector<std::size_t> { 1, 2 }));
  EXPECT_TRUE(qc::accesible::click_target(nodes, 0));
  EXPECT_EQ(qc::accesible::etiqueta(m.mounted().nodes[1]), std::optional<std::string>("Go"));
  EXPECT_FALSE(qc::accesible::click_target(nodes, 9));
}
