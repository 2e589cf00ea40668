/*
 * Drives a recording adapter through one client's visit, from inactive to active and back, with
 * counters and a request list captured by its callbacks showing what fired. A second test checks
 * the `Actions` set by itself.
 */
#include "accessibility/adapter.hpp"

#include <gtest/gtest.h>

namespace {

using namespace accessibility;

TEST(RecordingAdapter, BuildsOnlyWhileActiveAndPlaysTheClient) {
  int wanted = 0;
  int left = 0;
  std::vector<ActionRequest> requests;
  // The callbacks hold references to the locals above, which therefore must be declared before the
  // adapter and outlive it.
  RecordingAdapter adapter({ .action = [&](ActionRequest r) { requests.push_back(r); },
                             .tree_wanted = [&] { ++wanted; },
                             .deactivated = [&] { ++left; } },
                           false);
  int built = 0;
  const auto build = [&] {
    ++built;
    return TreeUpdate { .nodes = { { 1, Node { .role = Role::Window } } } };
  };
  adapter.update_if_active(build);
  EXPECT_EQ(built, 0);

  adapter.set_active(true);  // a client arrives and asks for the tree
  EXPECT_EQ(wanted, 1);
  adapter.set_active(true);
  EXPECT_EQ(wanted, 1);
  adapter.update_if_active(build);
  EXPECT_EQ(built, 1);
  // ASSERT, not EXPECT: with no update recorded, the `updates()[0]` below would read past the end.
  ASSERT_EQ(adapter.update_count(), 1u);
  EXPECT_EQ(adapter.updates()[0].nodes[0].second.role, Role::Window);

  adapter.request({ .target = 1000, .action = Action::Expand });
  EXPECT_EQ(requests, (std::vector<ActionRequest> { { 1000, Action::Expand } }));
  adapter.set_window_origin(3, 4);
  EXPECT_EQ(adapter.window_origin(), (std::pair<int, int> { 3, 4 }));

  adapter.set_active(false);  // the client leaves
  // Repeated on purpose: a callback fired per call instead of per change would make `left` 2.
  adapter.set_active(false);
  EXPECT_EQ(left, 1);
  adapter.update_if_active(build);
  EXPECT_EQ(built, 1);
}

TEST(Actions, SetOfActions) {
  Actions a;
  EXPECT_TRUE(a.empty());
  a.add(Action::Collapse);
  // With two actions added, a set keeping only the latest would fail the `Collapse` check.
  a.add(Action::ScrollIntoView);
  EXPECT_TRUE(a.has(Action::Collapse));
  EXPECT_TRUE(a.has(Action::ScrollIntoView));
  EXPECT_FALSE(a.has(Action::Click));
  EXPECT_FALSE(a.empty());
}

}  // namespace
