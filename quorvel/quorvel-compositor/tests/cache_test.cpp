/*
 * Counts what the repaint cache does over successive frames: a Frame mounts a view tree and paints
 * it once through a cache the test keeps, so hits, misses and remaining entries show what was
 * recorded, replayed or dropped. The hash test then compares single nodes that differ in one
 * property, and the advisor tests repeat an unchanged mount until a subtree is suggested as a
 * boundary.
 */
#include "quorvel_compositor/render/cache.hpp"
#include "quorvel_compositor/sugerencia.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "scene_ops.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
namespace cache = quorvel_compositor::render::cache;
using test_msg::Msg;
using View = qc::View<Msg>;

namespace {

constexpr vector::Color RED { 1, 0, 0, 1 };

// Mounts as node 0 the root, node 1 the boundary with key 1, and the rows from 2 on. The padding
// belongs to the root, so top moves the boundary without changing its content.
View rows(int count, float top = 0) {
  std::vector<View> c;
  for (int i = 0; i < count; ++i) c.push_back(View {}.height(qc::px(10)).background(RED));
  return View {}.column().padding_sides(top, 0, 0, 0).children({ View {}.column().repaint_boundary(1).children(std::move(c)) });
}

// The constructor mounts and paints at once, so the order in which a test declares its Frames is
// the order in which the cache sees them.
struct Frame {
  qc::testing::TestMount<Msg> m;
  vector::Scene scene;

  Frame(View v, cache::RepaintCache& c, std::optional<std::size_t> hovered = std::nullopt) : m(std::move(v), 200, 400) {
    cache::paint_cached(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), hovered, std::nullopt, c);
  }
};

}  // namespace

TEST(RepaintCache, RecordsOnceThenReplaysAlsoWhenMoved) {
  cache::RepaintCache c;
  Frame first(rows(3), c);
  EXPECT_EQ(c.misses(), 1u);
  EXPECT_EQ(c.hits(), 0u);
  Frame second(rows(3), c);
  EXPECT_EQ(c.hits(), 1u);
  EXPECT_EQ(scene_ops::kinds(second.scene), "FFF");
  // Moved by 10 px: still a hit, drawn at the new place.
  Frame moved(rows(3, 10), c);
  EXPECT_EQ(c.hits(), 2u);
  EXPECT_EQ(c.misses(), 1u);
  EXPECT_NE(moved.scene.encoding().transforms, second.scene.encoding().transforms);
  // A changed content misses.
  Frame more(rows(4), c);
  EXPECT_EQ(c.misses(), 2u);
}

TEST(RepaintCache, PaintedDirectlyWhenHoveredUncacheableOrUnderAnEffect) {
  struct Case {
    const char* name;
    // A factory, because a Frame consumes its view and each case paints two.
    std::function<View()> make;
    std::optional<std::size_t> hovered;
  };
  const auto with_painter = [] {
    return View {}.repaint_boundary(1).children({ View {}.paint_with([](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect) {}) });
  };
  const std::vector<Case> cases = {
    { "hovered inside", [] { return rows(3); }, 2 },
    { "painter inside", with_painter, std::nullopt },
    { "under alpha", [] { return View {}.alpha(0.5f).children({ rows(3) }); }, std::nullopt },
  };
  for (const Case& k : cases) {
    cache::RepaintCache c;
    Frame a(k.make(), c, k.hovered);
    Frame b(k.make(), c, k.hovered);
    // Both counters stay at 0, so the boundary was never tried: recording it and dropping it
    // afterwards would show as a miss.
    EXPECT_EQ(c.hits() + c.misses(), 0u) << k.name;
    EXPECT_EQ(c.size(), 0u) << k.name;
  }
  // The hover ends: recorded again.
  cache::RepaintCache c;
  Frame a(rows(3), c);
  Frame hovered(rows(3), c, 2);
  // The hovered frame removes the entry of the first one, so the next frame records again though
  // its tree is the same.
  EXPECT_FALSE(c.contains(1));
  Frame after(rows(3), c);
  EXPECT_EQ(c.misses(), 2u);
}

TEST(RepaintCache, KeyThatDisappearsLosesItsEntry) {
  cache::RepaintCache c;
  Frame a(rows(3), c);
  EXPECT_TRUE(c.contains(1));
  Frame b(View {}.children({ View {}.height(qc::px(10)) }), c);
  EXPECT_FALSE(c.contains(1));
}

TEST(RepaintCache, HashCoversWhatThePainterReads) {
  // The inner view becomes node 1, and the hashed range runs from there to the end of the list,
  // leaving out the root.
  const auto hash_of = [](View inner) {
    const qc::testing::TestMount<Msg> m(View {}.children({ std::move(inner) }), 200, 200);
    return cache::boundary_hash(m.mounted().list(), 1, m.size(), m.layout(), 0, 0);
  };
  const auto base = [] { return View {}.width(qc::px(80)).height(qc::px(20)).text("abc", 12, RED); };
  const std::uint64_t h0 = hash_of(base());
  // Separate mounts of equal views must agree, or an unchanged frame could not hit.
  EXPECT_EQ(hash_of(base()), h0);
  // Some entries set an empty or zero value, such as a sticky top of 0: having the property at all
  // must change the hash.
  const std::vector<std::pair<const char*, View>> changed = [&] {
    std::vector<std::pair<const char*, View>> v;
    v.emplace_back("text family", base().font_family("monospace"));
    v.emplace_back("line limit", base().max_lines(1));
    v.emplace_back("underline", base().underline());
    v.emplace_back("no wrap", base().no_wrap());
    v.emplace_back("spans", base().text_spans({}));
    v.emplace_back("features", base().font_features("liga=0"));
    v.emplace_back("drop shadow filter", base().filters({ qc::DropShadow { RED, 1, 0, 0, 0 } }));
    v.emplace_back("blend", base().blend({ 3, 1 }));
    v.emplace_back("sticky", base().sticky({ .top = 0 }));
    v.emplace_back("clip path", base().clip_path({ "M0 0 L1 1" }));
    v.emplace_back("transform origin", base().transform_origin({}));
    v.emplace_back("colour", View {}.width(qc::px(80)).height(qc::px(20)).text("abc", 12, { 0, 0, 1, 1 }));
    v.emplace_back("size", View {}.width(qc::px(81)).height(qc::px(20)).text("abc", 12, RED));
    return v;
  }();
  for (const auto& [name, view] : changed) EXPECT_NE(hash_of(view), h0) << name;
}

TEST(BoundaryAdvisor, SuggestsStillSubtreesOnTheThirtiethFrame) {
  // The root and the column add two nodes, so list(20) mounts 22.
  const auto list = [](int n) {
    std::vector<View> c;
    for (int i = 0; i < n; ++i) c.push_back(View {}.height(qc::px(10)).text("row " + std::to_string(i), 10, RED));
    return View {}.children({ View {}.column().children(std::move(c)) });
  };
  qc::sugerencia::DetectorBoundaries advisor;
  const qc::testing::TestMount<Msg> twenty(list(20), 200, 400);
  for (int frame = 1; frame <= 29; ++frame) {
    EXPECT_TRUE(advisor.observar(twenty.mounted(), twenty.layout(), std::nullopt, std::nullopt).empty()) << frame;
  }
  auto got = advisor.observar(twenty.mounted(), twenty.layout(), std::nullopt, std::nullopt);
  ASSERT_EQ(got.size(), 1u);  // the root; its column is covered by it
  EXPECT_EQ(got[0].node, 0u);
  EXPECT_EQ(got[0].nodes, 22u);
  EXPECT_EQ(got[0].still_frames, 30u);
  EXPECT_EQ(got[0].label, std::optional<std::string>("row 0"));
  EXPECT_EQ(advisor.observar(twenty.mounted(), twenty.layout(), std::nullopt, std::nullopt).size(), 1u);
  // Hovering inside restarts the count.
  EXPECT_TRUE(advisor.observar(twenty.mounted(), twenty.layout(), 5, std::nullopt).empty());
  // Node 5 is a row inside both the root and the column, so both lost their count and one still
  // frame is not enough.
  EXPECT_TRUE(advisor.observar(twenty.mounted(), twenty.layout(), std::nullopt, std::nullopt).empty());

  // Fifteen nodes are too few to suggest.
  qc::sugerencia::DetectorBoundaries small;
  const qc::testing::TestMount<Msg> fifteen(View {}.column().children(std::vector<View>(14)), 200, 200);
  // Forty frames exceed the thirty needed, so only the node count holds the suggestion back.
  for (int frame = 0; frame < 40; ++frame) EXPECT_TRUE(small.observar(fifteen.mounted(), fifteen.layout(), std::nullopt, std::nullopt).empty());
}

TEST(BoundaryAdvisor, DescriptionLine) {
  qc::sugerencia::SugerenciaBoundary s { std::string(40, 'a') + "é", 3, 21, { 0.4f, 40, 300.6f, 420 }, 30 };
  EXPECT_EQ(qc::sugerencia::describir(s),
            "  nodo 3 · 21 nodos · (0,40 301×420) · 30 cuadros quieto «" + std::string(28, 'a') + "»");
  // The label is cut at 28 characters, not bytes: 27 letters and one é are 29 bytes in UTF-8, and
  // cutting at byte 28 would split the é.
  s.label = std::string(27, 'a') + "éé";
  EXPECT_EQ(qc::sugerencia::describir(s),
            "  nodo 3 · 21 nodos · (0,40 301×420) · 30 cuadros quieto «" + std::string(27, 'a') + "é»");
  s.label.reset();
  EXPECT_EQ(qc::sugerencia::describir(s), "  nodo 3 · 21 nodos · (0,40 301×420) · 30 cuadros quieto");
}
