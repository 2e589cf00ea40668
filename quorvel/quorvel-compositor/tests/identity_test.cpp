// Node identity across frames: keyed nodes by key among their siblings, the rest by place.
#include "quorvel_compositor/frame.hpp"
#include "quorvel_compositor/identity.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace qc = quorvel_compositor;
namespace id = quorvel_compositor::identity;
using View = qc::View<test_msg::Msg>;

// A tree written as text: each node a letter, a key as "#n", children in brackets:
// "r[a#1 b#2[c] d]". Letters only name nodes for the test.
struct Parsed {
  std::vector<std::string> names;  // in pre-order
  View view;
};
View parse_node(const std::string& s, std::size_t& at, std::vector<std::string>& names) {
  std::string name;
  while (at < s.size() && std::isalpha(static_cast<unsigned char>(s[at]))) name += s[at++];
  names.push_back(name);
  View v;
  if (at < s.size() && s[at] == '#') {
    std::uint64_t k = 0;
    for (++at; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at) k = k * 10 + (s[at] - '0');
    v = std::move(v).key(k);
  }
  if (at < s.size() && s[at] == '[') {
    ++at;
    std::vector<View> children;
    while (at < s.size() && s[at] != ']') {
      if (s[at] == ' ') {
        ++at;
        continue;
      }
      children.push_back(parse_node(s, at, names));
    }
    ++at;
    v = std::move(v).children(std::move(children));
  }
  return v;
}

struct Tree {
  qc::LayoutTree layout;
  qc::Mounted<test_msg::Msg> mounted;
  std::vector<std::string> names;
  std::vector<id::NodeIdentity> ids;

  explicit Tree(const std::string& text) {
    std::size_t at = 0;
    View v = parse_node(text, at, names);
    mounted = qc::render::montaje::mount(layout, std::move(v));
    ids = id::identities(mounted.list());
  }
  [[nodiscard]] id::NodeIdentity of(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return ids[i];
    }
    ADD_FAILURE() << "no node " << name;
    return 0;
  }
};

// Which nodes of the first tree are which of the second: pairs of names that must share an
// identity, and names of the second that must be new.
struct Case {
  const char* what;
  const char* before;
  const char* after;
  std::vector<std::pair<const char*, const char*>> same;
  std::vector<const char*> new_in_after;
};

TEST(Identity, KeyedNodesAreKnownByKeyAndTheRestByPlace) {
  const std::vector<Case> cases {
      { "a keyed row removed: the next keeps its identity", "r[a#1 b#2 c#3]", "r[y#2 z#3]",
        { { "b", "y" }, { "c", "z" } }, {} },
      { "an unkeyed row removed: the next takes its place", "r[a b c]", "r[y z]", { { "a", "y" }, { "b", "z" } }, {} },
      { "keyed rows reordered", "r[a#1 b#2]", "r[y#2 z#1]", { { "a", "z" }, { "b", "y" } }, {} },
      { "a keyed row carries its unkeyed children", "r[a#1[p q] b#2[s]]", "r[y#2[t] z#1[u v]]",
        { { "p", "u" }, { "q", "v" }, { "s", "t" } }, {} },
      { "keyed siblings leave unkeyed places alone", "r[a x#5 b]", "r[y z]", { { "a", "y" }, { "b", "z" } }, {} },
      { "a new key is a new node", "r[a#1]", "r[y#1 z#2]", { { "a", "y" } }, { "z" } },
      { "the same key under another parent is another node", "r[p[a#1] q]", "r[s t[y#1]]", { { "p", "s" } }, { "y" } },
      { "a repeated key: the later is told apart by its count", "r[a#1 b#1]", "r[y#1 z#1]",
        { { "a", "y" }, { "b", "z" } }, {} },
      { "a keyed root", "r#9[a]", "s#9[b]", { { "r", "s" }, { "a", "b" } }, {} },
      { "a root given a key is another root", "r[a]", "s#9[b]", {}, { "s", "b" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree before(c.before);
    const Tree after(c.after);
    for (const auto& [b, a] : c.same) EXPECT_EQ(before.of(b), after.of(a)) << b << " and " << a;
    for (const char* a : c.new_in_after) {
      EXPECT_EQ(std::find(before.ids.begin(), before.ids.end(), after.of(a)), before.ids.end()) << a;
    }
    // No two nodes of one tree share an identity.
    std::vector<id::NodeIdentity> sorted = after.ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  }
}

// A key repeated among siblings is the view's fault: it is named on standard error once a run,
// as the first frame that has it is mounted, whether or not anything takes identities; the same
// key under two parents is no repeat. Each case plays in a process of its own, which no earlier
// repeat has told: the frames of `clean` tell nothing, those of `repeats` one line between
// them, the one `told` begins.
TEST(IdentityDeathTest, ARepeatedKeyIsReportedOnceARunWhenItsFrameIsMounted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace frame = qc::frame;
  // A memoised subtree is spliced into its frame after layout.
  auto memo_of = [](std::string text) {
    return View {}.memo({ std::make_shared<const std::function<View()>>([text] {
                            std::size_t at = 0;
                            std::vector<std::string> names;
                            return parse_node(text, at, names);
                          }),
                          1, 0 });
  };
  auto mount = [&](const std::string& main, const std::string& overlay = "", const std::string& memo = "") {
    qc::LayoutTree tree;
    qc::LayoutTree overlay_tree;
    qc::render::memo::MemoRegistry<test_msg::Msg> memos;
    auto make = [&] {
      std::size_t at = 0;
      std::vector<std::string> names;
      View v = parse_node(main, at, names);
      if (!memo.empty()) v = std::move(v).children({ memo_of(memo) });
      return v;
    };
    auto over = [&](float, float) -> std::optional<View> {
      if (overlay.empty()) return std::nullopt;
      std::size_t at = 0;
      std::vector<std::string> names;
      return parse_node(overlay, at, names);
    };
    auto built = frame::build_frame<test_msg::Msg>({ .view = make, .overlay = over }, { .width = 100, .height = 100 },
                                                   { tree, overlay_tree, memos, qc::testing::shared_typesetter() });
    if (!built) std::_Exit(102);
  };
  struct Case {
    const char* what;
    std::function<void()> clean;
    std::function<void()> repeats;
    const char* told;
  };
  const Case cases[] = {
    { "among the main tree's children",
      [&] { mount("r[a#1 b#2[c#1 d#2] e#3]"); },
      [&] {
        for (int i = 0; i < 3; ++i) mount("r[a#7 b#7 c#8]");
        mount("r[a#8 b#8]");
      },
      "quorvel: la clave 7 se repite entre nodos hermanos" },
    { "among the overlay's nodes",
      [&] { mount("r[a#1]", "o#4"); },
      [&] { mount("r[a#1]", "o[p#4[q#9 s#9]]"); },
      "quorvel: la clave 9 se repite entre nodos hermanos" },
    { "inside a memoised subtree",
      [&] { mount("r[a#1]", "", "m[p#5 q#6]"); },
      [&] { mount("r[a#1]", "", "m[p#5 q#5]"); },
      "quorvel: la clave 5 se repite entre nodos hermanos" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          ::testing::internal::CaptureStderr();
          c.clean();
          if (!::testing::internal::GetCapturedStderr().empty()) std::_Exit(100);
          ::testing::internal::CaptureStderr();
          c.repeats();
          const std::string told = ::testing::internal::GetCapturedStderr();
          std::fputs(told.c_str(), stderr);
          int lines = 0;
          for (std::size_t at = told.find("quorvel: la clave"); at != std::string::npos;
               at = told.find("quorvel: la clave", at + 1)) {
            ++lines;
          }
          std::_Exit(lines);
        },
        ::testing::ExitedWithCode(1), c.told);
  }
}

// One node's identity from its path agrees with the whole list's, over seeded random trees with
// keys, repeated keys and keyless runs.
TEST(Identity, OneNodesIdentityAgreesWithTheWholeListsOverRandomTrees) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    std::mt19937_64 rng(seed);
    std::function<View(int)> grow = [&](int depth) {
      View v;
      if (std::bernoulli_distribution(0.5)(rng)) v = std::move(v).key(std::uniform_int_distribution<std::uint64_t>(0, 4)(rng));
      if (depth < 4) {
        std::vector<View> children;
        const int n = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < n; ++i) children.push_back(grow(depth + 1));
        v = std::move(v).children(std::move(children));
      }
      return v;
    };
    qc::LayoutTree layout;
    const auto mounted = qc::render::montaje::mount(layout, grow(0));
    const auto ids = id::identities(mounted.list());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ASSERT_EQ(id::identity_of(mounted.list(), i), ids[i]) << "seed " << seed << " node " << i;
      ASSERT_EQ(id::find(ids, ids[i]), i) << "seed " << seed << " node " << i;
    }
    EXPECT_EQ(id::identity_of(mounted.list(), ids.size()), std::nullopt);
  }
}

}  // namespace
