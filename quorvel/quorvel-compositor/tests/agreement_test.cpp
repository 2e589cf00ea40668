// Where the view tree's stages meet: what the repaint cache replays, what the hit tester
// answers and what the masks remove, each against what is painted.
#include "quorvel_compositor/anim.hpp"
#include "quorvel_compositor/hero.hpp"
#include "quorvel_compositor/layout_builder.hpp"
#include "quorvel_compositor/render/cache.hpp"
#include "quorvel_compositor/render/capas.hpp"
#include "quorvel_compositor/render/geometria.hpp"
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/render/rango.hpp"
#include "quorvel_compositor/ripple.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "pixels.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace qc = quorvel_compositor;
namespace cache = quorvel_compositor::render::cache;
namespace capas = quorvel_compositor::render::capas;
namespace geometria = quorvel_compositor::render::geometria;
namespace hit = quorvel_compositor::render::hit;
using pixels::at;
using pixels::WHITE;
using test_msg::Msg;
using test_msg::Tap;
using View = qc::View<Msg>;

namespace {

constexpr vector::Color RED { 1, 0, 0, 1 };
constexpr vector::Color BLUE { 0, 0, 1, 1 };
constexpr std::array<int, 4> RED_PX { 255, 0, 0, 255 };

// The position counts from the parent's corner: a rectangle at (0, 0) inside one at (0, 40) starts
// at y = 40 in the window.
View at_rect(float x, float y, float w, float h) { return View {}.absolute(x, y).width(qc::px(w)).height(qc::px(h)); }
View tap(View v, int n) { return std::move(v).on_click(Tap { n }); }

// The scene is new on each call and `c` belongs to the caller, so a recording can be replayed in a
// later frame only if the same cache is passed again.
vector::Pixmap cached_frame(const qc::testing::TestMount<Msg>& m, cache::RepaintCache& c, std::uint32_t w, std::uint32_t h) {
  vector::Scene scene;
  cache::paint_cached(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), std::nullopt, std::nullopt, c);
  return pixels::render(scene, w, h);
}

vector::Pixmap direct_frame(const qc::testing::TestMount<Msg>& m, std::uint32_t w, std::uint32_t h) {
  vector::Scene scene;
  m.paint(scene);
  return pixels::render(scene, w, h);
}

// Gives the number of the node that takes a click at this point, or `nullopt` when none does. The
// node found must have been made with `tap`: its `on_click` is read unchecked, and `std::get`
// throws for another message type.
std::optional<int> clicked(const qc::testing::TestMount<Msg>& m, float x, float y) {
  const auto i = m.clickable_at(x, y);
  if (!i) return std::nullopt;
  return std::get<Tap>(*m.node(*i).on_click).n;
}

// An image of w × h pixels, opaque white where `on` holds and `off` elsewhere.
vector::ImageBrush image_where(std::uint32_t w, std::uint32_t h, const std::function<bool(std::uint32_t, std::uint32_t)>& on,
                               std::array<std::uint8_t, 4> off, std::uint64_t id) {
  // Pixels go in row by row from the top, four bytes for each, to match the `Rgba8` layout and the
  // w and h given below.
  std::vector<std::uint8_t> px;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> c = on(x, y) ? std::array<std::uint8_t, 4> { 255, 255, 255, 255 } : off;
      px.insert(px.end(), c.begin(), c.end());
    }
  }
  vector::ImageBrush b;
  b.image = std::make_shared<const vector::ImageData>(vector::ImageData {
    std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), vector::ImageFormat::Rgba8,
    vector::AlphaType::Straight, w, h, id });
  return b;
}

}  // namespace

TEST(CacheAgainstDirect, OverRootsAreLeftToTheOverPass) {
  // An over root right after a boundary, and one that is a boundary itself.
  const std::vector<std::function<View()>> trees = {
    [] {
      // The over box spans x 30 to 50 and y 0 to 20, so the point (40, 10) tested below lies
      // inside it and clear of the red box.
      return View {}.children({ at_rect(0, 0, 20, 20).repaint_boundary(1).background(RED),
                                at_rect(30, 0, 20, 20).over(true).background(BLUE) });
    },
    [] { return View {}.children({ at_rect(30, 0, 20, 20).over(true).repaint_boundary(2).background(BLUE) }); },
  };
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const qc::testing::TestMount<Msg> m(trees[k](), 60, 30);
    cache::RepaintCache c;
    // The first frame fills the cache and the second can replay from it.
    for (int frame = 0; frame < 2; ++frame) {
      const vector::Pixmap p = cached_frame(m, c, 60, 30);
      // Neither the cached nor the direct pass draws an over root, so its place stays white until
      // the over pass runs.
      EXPECT_EQ(at(p, 40, 10), WHITE) << "tree " << k << " frame " << frame;
      EXPECT_EQ(p.data, direct_frame(m, 60, 30).data) << "tree " << k << " frame " << frame;
    }
    // The over pass paints it once.
    vector::Scene over;
    EXPECT_TRUE(capas::paint_over_layers_at(over, m.mounted().list(), m.layout(), qc::testing::shared_typesetter(),
                                            std::nullopt, std::nullopt, 0, 0));
    EXPECT_EQ(at(pixels::render(over, 60, 30), 40, 10), (std::array<int, 4> { 0, 0, 255, 255 })) << "tree " << k;
  }
}

TEST(CacheAgainstDirect, MovedBoundaryThatDependsOnItsPlace) {
  // The ramp is fixed to the window from x = 0 to 100, so a box moved from 0 to 30 must show other
  // colours; a recording merely shifted would bring the old ones along.
  const vector::Gradient g = vector::Gradient::linear({ 0, 0 }, { 100, 0 }, { { 0, RED }, { 1, BLUE } });
  struct Case {
    const char* name;
    std::function<View(float)> make;  // the boundary at this offset
  };
  const std::vector<Case> cases = {
    { "gradient in surface coordinates",
      [g](float x) { return View {}.children({ at_rect(x, 0, 30, 10).repaint_boundary(1).fill_gradient_superficie(g) }); } },
    { "sticky node held by the window's edge",
      [](float y) {
        // The bar sits at the top of a boundary whose own top is at y - 40. At offset 0 the
        // boundary starts at -40 and the bar is held 40 px down at the window's edge; at 30 it is
        // held 10 px down; at 60 the boundary starts at 20 and the bar rests in its own place.
        return View {}.children({ at_rect(0, y - 40, 30, 60).repaint_boundary(1).children({
          at_rect(0, 0, 30, 10).sticky({ .top = 0 }).background(RED) }) });
      } },
  };
  for (const Case& c : cases) {
    cache::RepaintCache rc;
    for (const float offset : { 0.0f, 30.0f, 60.0f, 30.0f }) {
      const qc::testing::TestMount<Msg> m(c.make(offset), 100, 60);
      EXPECT_EQ(cached_frame(m, rc, 100, 60).data, direct_frame(m, 100, 60).data) << c.name << " at " << offset;
    }
  }
  // A boundary whose sticky node sits in a clipping container of its own still replays when
  // moved.
  cache::RepaintCache rc;
  // Here the bar is held by the clipping box, which moves with the boundary, so the picture inside
  // does not depend on the place in the window.
  for (const float y : { 0.0f, 20.0f }) {
    const qc::testing::TestMount<Msg> m(
        View {}.children({ at_rect(0, y, 30, 40).repaint_boundary(1).children({ at_rect(0, 0, 30, 30).clip(true).children({
          at_rect(0, -10, 30, 10).sticky({ .top = 0 }).background(RED) }) }) }),
        100, 60);
    EXPECT_EQ(cached_frame(m, rc, 100, 60).data, direct_frame(m, 100, 60).data) << "contained sticky at " << y;
  }
  // The frame at 0 records and the one at 20 replays. Without this count the test would also pass
  // if the boundary were painted afresh both times.
  EXPECT_EQ(rc.hits(), 1u);
}

TEST(CacheAgainstDirect, RotatedBoundaryReplaysExactly) {
  // Found by the random trees: a rotated, shadowed boundary recorded moved to the origin and
  // put back came out a level off in some pixels, even in place.
  const auto make = [](float x) {
    return View {}.children({ at_rect(x, 5, 51, 27).repaint_boundary(1).radius(1).background(BLUE)
                                  .shadow({ { 0, 0, 0, 0.5f }, 2, 2, 3, 1 })
                                  .transform(vector::Affine::rotate(102 * std::numbers::pi / 180))
                                  .children({ at_rect(27, 39, 16, 20).background(RED).clip(true).clip_ellipse({}) }) });
  };
  cache::RepaintCache rc;
  // Two frames per place: 35 records, 35 replays, 45 records again, 45 replays, which makes the
  // two hits counted below.
  for (const float x : { 35.0f, 35.0f, 45.0f, 45.0f }) {
    const qc::testing::TestMount<Msg> m(make(x), 96, 96);
    EXPECT_EQ(cached_frame(m, rc, 96, 96).data, direct_frame(m, 96, 96).data) << "at " << x;
  }
  EXPECT_EQ(rc.hits(), 2u);  // in place; moved, it is recorded again
}

TEST(MaskPixels, FurtherMasksCombineWithTheMaskSoFar) {
  // The mask shows the left half; the further image covers the top half (both are clear
  // elsewhere, as the combinations work on coverage).
  const vector::ImageBrush left = image_where(40, 20, [](auto x, auto) { return x < 20; }, { 0, 0, 0, 0 }, 901);
  const vector::ImageBrush top = image_where(40, 20, [](auto, auto y) { return y < 10; }, { 0, 0, 0, 0 }, 902);
  struct Case {
    qc::MaskCompose compose;
    bool top_left, bottom_left, top_right, bottom_right;
  };
  // `left` covers both left quarters and `top` both upper ones. Subtract takes the further mask
  // from the mask so far, leaving the bottom left; with the operands swapped it would leave the
  // top right. Exclude keeps the two quarters covered by exactly one mask.
  const std::vector<Case> cases = {
    { qc::MaskCompose::Add, true, true, true, false },
    { qc::MaskCompose::Subtract, false, true, false, false },
    { qc::MaskCompose::Intersect, true, false, false, false },
    { qc::MaskCompose::Exclude, false, true, true, false },
  };
  for (const Case& c : cases) {
    const qc::testing::TestMount<Msg> m(at_rect(0, 0, 40, 20).background(RED).mask(left).masks({ { top, c.compose } }), 40, 20);
    const vector::Pixmap p = direct_frame(m, 40, 20);
    // Exact red or exact white: a half covered pixel satisfies neither, so it cannot pass as shown
    // or as hidden.
    const auto shows = [&](std::uint32_t x, std::uint32_t y) { return at(p, x, y) == RED_PX; };
    const auto hides = [&](std::uint32_t x, std::uint32_t y) { return at(p, x, y) == WHITE; };
    const int n = static_cast<int>(c.compose);
    EXPECT_TRUE(c.top_left ? shows(5, 5) : hides(5, 5)) << "compose " << n << " top left";
    EXPECT_TRUE(c.bottom_left ? shows(5, 15) : hides(5, 15)) << "compose " << n << " bottom left";
    EXPECT_TRUE(c.top_right ? shows(35, 5) : hides(35, 5)) << "compose " << n << " top right";
    EXPECT_TRUE(c.bottom_right ? shows(35, 15) : hides(35, 15)) << "compose " << n << " bottom right";
  }
}

TEST(HitAgainstPaint, OverSubtreesAreHitWhereTheOverPassDrawsThem) {
  struct Case {
    const char* name;
    std::function<View()> make;
    float x, y;
    std::optional<int> want;
  };
  // A drop-down opened below a clipped 50 × 50 panel; an over child of a panel moved 100 px right.
  const auto drop_down = [] {
    // The over box runs from y = 40 to 80 while the panel clips at 50, so a hit at y = 70 shows
    // that an ancestor's clip does not bind an over subtree.
    return View {}.children({ at_rect(0, 0, 50, 50).clip(true).children({
      at_rect(0, 40, 50, 40).over(true).children({ tap(at_rect(0, 0, 50, 40), 1) }) }) });
  };
  const auto moved_panel = [] {
    // Node 1 follows the panel's transform to x = 100 to 150, but the over child is drawn without
    // it and stays at x = 0 to 20. Hence (10, 10) reaches node 2 and (110, 10) reaches node 1.
    return View {}.children({ at_rect(0, 0, 50, 50).transform(vector::Affine::translate(100, 0)).children({
      tap(at_rect(0, 0, 50, 50), 1), at_rect(0, 0, 20, 20).over(true).children({ tap(at_rect(0, 0, 20, 20), 2) }) }) });
  };
  const std::vector<Case> cases = {
    { "drop-down inside the panel", drop_down, 10, 45, 1 },
    { "drop-down outside the clipped panel", drop_down, 10, 70, 1 },
    { "over child where it is drawn", moved_panel, 10, 10, 2 },
    { "not where the panel's transform would put it", moved_panel, 110, 10, 1 },
  };
  for (const Case& c : cases) {
    const qc::testing::TestMount<Msg> m(c.make(), 200, 100);
    EXPECT_EQ(clicked(m, c.x, c.y), c.want) << c.name;
  }
}

TEST(HitAgainstPaint, ClipsAreTheOnesThePainterPushes) {
  struct Case {
    const char* name;
    std::function<View(View child)> clip;  // a 40 × 40 node at the origin clipping the child
    float x, y;
    std::optional<int> want;
  };
  const auto node = [] { return at_rect(0, 0, 40, 40).clip(true); };
  // The point (50, 50) is inside the 60 × 60 clips and outside the 20 × 20 one. The second case
  // puts the same small clip third, where it does apply, so the pair fixes the limit at three.
  const auto nest = [](View inner) {
    // Three clips of 60 × 60 open above a fourth of 20 × 20, which is past the limit.
    return at_rect(0, 0, 60, 60).clip(true).children({ at_rect(0, 0, 60, 60).clip(true).children({
      at_rect(0, 0, 60, 60).clip(true).children({ std::move(inner) }) }) });
  };
  // Inset 10 keeps 10 to 30 on both axes. The polygon is the triangle (0, 0), (40, 0), (0, 40), so
  // (30, 30) is beyond its long side. A shape takes the place of the node's own box: the 80 wide
  // path lets a click through at x = 60, and a path that does not parse leaves no clip, not even
  // the box. Opacity and blend layers cut at the node's edge although `clip` is not set.
  const std::vector<Case> cases = {
    { "fourth nested clip is not applied", [&](View ch) { return nest(at_rect(0, 0, 20, 20).clip(true).children({ std::move(ch) })); }, 50, 50, 1 },
    { "third nested clip is", [&](View ch) { return at_rect(0, 0, 60, 60).clip(true).children({ at_rect(0, 0, 60, 60).clip(true).children({ at_rect(0, 0, 20, 20).clip(true).children({ std::move(ch) }) }) }); }, 50, 50, std::nullopt },
    { "inset hides the rim", [&](View ch) { return node().clip_inset({ 10, 10, 10, 10 }).children({ std::move(ch) }); }, 5, 5, std::nullopt },
    { "inset keeps the middle", [&](View ch) { return node().clip_inset({ 10, 10, 10, 10 }).children({ std::move(ch) }); }, 20, 20, 1 },
    { "reference box", [&](View ch) { return node().clip_box({ 0, 0, 0, 20 }).children({ std::move(ch) }); }, 10, 10, std::nullopt },
    { "ellipse corner", [&](View ch) { return node().clip_ellipse({}).children({ std::move(ch) }); }, 3, 3, std::nullopt },
    { "ellipse middle", [&](View ch) { return node().clip_ellipse({}).children({ std::move(ch) }); }, 20, 20, 1 },
    { "polygon", [&](View ch) { return node().clip_polygon({ { { 0, 0, 0, 0 }, { 40, 0, 0, 0 }, { 0, 0, 40, 0 } } }).children({ std::move(ch) }); }, 30, 30, std::nullopt },
    { "path", [&](View ch) { return node().clip_path({ "M0 0 H40 V20 H0 Z" }).children({ std::move(ch) }); }, 10, 30, std::nullopt },
    { "path keeps what it covers", [&](View ch) { return node().clip_path({ "M0 0 H40 V20 H0 Z" }).children({ std::move(ch) }); }, 10, 10, 1 },
    { "shape reaching past the node", [&](View ch) { return node().clip_path({ "M0 0 H80 V40 H0 Z" }).children({ std::move(ch) }); }, 60, 10, 1 },
    { "unparsed path clips nothing", [&](View ch) { return node().clip_path({ "M0 0 L nonsense" }).children({ std::move(ch) }); }, 60, 60, 1 },
    { "opacity layer clips to the node", [&](View ch) { return at_rect(0, 0, 40, 40).alpha(0.5f).children({ std::move(ch) }); }, 60, 60, std::nullopt },
    { "blend layer clips to the node", [&](View ch) { return at_rect(0, 0, 40, 40).blend({ 3, 1 }).children({ std::move(ch) }); }, 60, 60, std::nullopt },
  };
  for (const Case& c : cases) {
    // The clickable child covers 0 to 80 on both axes and with it the points tried, so a miss
    // means that a clip cut it off.
    const qc::testing::TestMount<Msg> m(View {}.children({ c.clip(tap(at_rect(0, 0, 80, 80), 1)) }), 100, 100);
    EXPECT_EQ(clicked(m, c.x, c.y), c.want) << c.name;
  }
}

// Sizes the rasteriser cannot draw: what is not painted takes no click, over the whole
// window, and what is painted beneath or inside it still does.
TEST(HitAgainstPaint, SizesTooLargeToPaintTakeNoClicks) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<View()> make;
  };
  const auto red_tap = [](View v, int n) { return tap(std::move(v).background(RED), n); };
  const auto sized = [](float w, float h) { return View {}.absolute(10, 10).width(qc::px(w)).height(qc::px(h)); };
  const std::vector<Case> cases = {
    { "infinite width", [&] { return View {}.children({ red_tap(sized(inf, 20), 1) }); } },
    { "infinite height", [&] { return View {}.children({ red_tap(sized(20, inf), 1) }); } },
    { "infinite both", [&] { return View {}.children({ red_tap(sized(inf, inf), 1) }); } },
    { "huge but finite", [&] { return View {}.children({ red_tap(sized(1e30f, 1e30f), 1) }); } },
    { "over a node beneath", [&] {
        // Node 2 has no background, so it paints nothing; if it took clicks, a point on white
        // would answer and the comparison below would fail.
        return View {}.children({ red_tap(at_rect(20, 20, 30, 30), 1), tap(sized(inf, inf), 2) });
      } },
    { "a child inside", [&] { return View {}.children({ sized(inf, inf).children({ red_tap(at_rect(5, 5, 20, 20), 1) }) }); } },
    { "a child of a clipping node", [&] {
        return View {}.children({ sized(inf, inf).clip(true).children({ red_tap(at_rect(5, 5, 20, 20), 1) }) });
      } },
    { "a child of a translucent node", [&] {
        return View {}.children({ sized(inf, inf).alpha(0.5f).children({ red_tap(at_rect(5, 5, 20, 20), 1) }) });
      } },
  };
  for (const Case& c : cases) {
    const qc::testing::TestMount<Msg> m(c.make(), 80, 80);
    const vector::Pixmap p = direct_frame(m, 80, 80);
    // The grid of 14 × 14 points covers the window, so a node that takes clicks far from its
    // painted part is caught as well.
    for (std::uint32_t y = 1; y < 80; y += 6) {
      for (std::uint32_t x = 1; x < 80; x += 6) {
        // Red where a clickable node shows, faded red through the translucent layer.
        const std::array<int, 4> px = at(p, x, y);
        const bool painted = px != WHITE;
        // The half moves the click to the centre of the pixel that was read.
        EXPECT_EQ(clicked(m, x + 0.5f, y + 0.5f).has_value(), painted) << c.name << " at " << x << ", " << y;
      }
    }
  }
}

TEST(ClipEllipse, RadiusForms) {
  using K = qc::ClipRadiusKeyword;
  struct Case {
    const char* name;
    qc::ClipEllipse e;
    double rx, ry;
  };
  // A 100 × 50 box; the centre at (20, 25) for the keywords, its sides 20, 80, 25 and 25 away.
  const qc::ClipLength cx20 { 0, 20 }, cy50 { 0, 50 };
  // The length that a percentage of the diagonal refers to: sqrt(12500) / sqrt(2) = 79.06, so 50 %
  // gives a radius of 39.53. In a square it equals the side.
  const double diagonal = std::sqrt(100.0 * 100 + 50 * 50) / std::numbers::sqrt2;
  // The four numbers of a radius are pixels and percentages of the width, the height and the
  // diagonal: 50 % of the height is 25, 10 % of the width is 10. The keywords over both axes pick
  // one distance, 20 or 80, for both radii, while the others look at x and y apart.
  const std::vector<Case> cases = {
    { "percent of the other axis", { cx20, cy50, qc::ClipRadiusLength { 0, 0, 50, 0 }, qc::ClipRadiusLength { 0, 10, 0, 0 } }, 25, 10 },
    { "percent of the diagonal and pixels", { cx20, cy50, qc::ClipRadiusLength { 0, 0, 0, 50 }, qc::ClipRadiusLength { 3, 0, 0, 0 } }, diagonal / 2, 3 },
    { "closest side over both axes", { cx20, cy50, K::ClosestSideBothAxes, K::ClosestSideBothAxes }, 20, 20 },
    { "farthest side over both axes", { cx20, cy50, K::FarthestSideBothAxes, K::FarthestSideBothAxes }, 80, 80 },
    { "closest side of its own axis", { cx20, cy50, K::ClosestSide, K::ClosestSide }, 20, 25 },
    { "farthest side of its own axis", { cx20, cy50, K::FarthestSide, K::FarthestSide }, 80, 25 },
  };
  for (const Case& c : cases) {
    qc::RareProps rare;
    rare.clip_ellipse = c.e;
    const auto shape = geometria::node_clip_shape(rare, qc::Rect { 0, 0, 100, 50 });
    ASSERT_TRUE(shape) << c.name;
    // The box of the control points equals the ellipse's own box when its curves meet at the four
    // extreme points; half its sides are then the radii.
    const vector::Rect b = shape->path.control_box();
    EXPECT_NEAR(b.width() / 2, c.rx, 1e-4) << c.name;
    EXPECT_NEAR(b.height() / 2, c.ry, 1e-4) << c.name;
    EXPECT_NEAR((b.x0 + b.x1) / 2, 20, 1e-4) << c.name;
  }
}

TEST(LayoutBuilder, BuildersInsideAMemoLeaveTheConstraintsAlone) {
  // A memo node's children are never mounted, so a builder among them is never laid out.
  auto received = std::make_shared<std::vector<qc::Constraints>>();
  const auto builder = [received](float w) {
    return [received, w](qc::Constraints c) {
      received->push_back(c);
      return View {}.width(qc::px(w));
    };
  };
  const std::function<View()> make = [&] {
    // Made inside the function because it is moved into the tree: a second call of `make` gets a
    // full one again.
    qc::MemoNode<Msg> memo { std::make_shared<const std::function<View()>>([] { return View {}; }), 7, 0 };
    return View {}.column().children({
      View {}.height(qc::px(10)).memo(std::move(memo)).children({ View {}.layout_builder(builder(1)) }),
      View {}.width(qc::px(30)).height(qc::px(40)).layout_builder(builder(2)) });
  };
  const qc::testing::TestMount<Msg> m(make, 200, 200);
  // A second entry would mean that the builder under the memo was run too. The one entry holds the
  // other node's own 30 × 40, not the window's size.
  ASSERT_EQ(received->size(), 1u);
  EXPECT_EQ(received->front(), (qc::Constraints { 30, 40 }));
}

TEST(Memo, AMemoInsideAMemosSubtreeIsBuilt) {
  const auto inner = std::make_shared<const std::function<View()>>([] {
    return View {}.width(qc::px(30)).height(qc::px(10)).background(RED).on_click(Tap { 9 });
  });
  // The spacer puts the inner view at y = 5 to 15, so the click at (10, 8) finds it only if both
  // memos were built.
  const auto outer = std::make_shared<const std::function<View()>>([inner] {
    return View {}.column().children({ View {}.height(qc::px(5)), View {}.width(qc::px(30)).height(qc::px(10)).memo({ inner, 2, 0 }) });
  });
  // One that returns itself stops at the first repetition.
  std::shared_ptr<std::function<View()>> looping = std::make_shared<std::function<View()>>();
  *looping = [looping] { return View {}.height(qc::px(4)).memo({ looping, 3, 0 }); };
  const qc::testing::TestMount<Msg> m(
      View {}.column().children({ View {}.width(qc::px(40)).height(qc::px(20)).memo({ outer, 1, 0 }),
                                  View {}.width(qc::px(40)).height(qc::px(20)).memo({ looping, 3, 0 }) }),
      100, 100);
  EXPECT_EQ(clicked(m, 10, 8), 9);
  // Counting the clickable nodes shows that the inner view was built once; the looping memo brings
  // none.
  std::size_t found = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m.node(i).on_click) {
      ++found;
      EXPECT_EQ(*m.rect(i), (qc::Rect { 0, 5, 30, 10 }));
    }
  }
  EXPECT_EQ(found, 1u);
  *looping = nullptr;  // the callable holds itself
}

TEST(Durations, FarBeyondAnyAnimationSaturate) {
  const auto t0 = qc::anim::Instant {} + std::chrono::hours(1);
  // 2^40 seconds is about 34,800 years, beyond the 292 or so that a signed 64-bit count of
  // nanoseconds can hold; the other duration has the largest fields. A conversion that wrapped
  // could make the animation look finished.
  for (const qc::Duration d : { qc::Duration { 1ull << 40, 0 }, qc::Duration { std::numeric_limits<std::uint64_t>::max(), 999'999'999 } }) {
    const auto later = t0 + std::chrono::hours(24 * 365);
    EXPECT_FALSE(qc::anim::is_done(t0, d, later)) << d.secs;
    const float e = qc::anim::eased_progress(t0, d, nullptr, later);
    // Measured linearly, one year in 34,800 is a progress of about 0.00003. Cutting the duration
    // to 292 years would give about 0.0034 and break the bound.
    EXPECT_TRUE(e >= 0 && e < 1e-3f) << d.secs;
    const qc::ripple::Splash s { t0, d, qc::ease_out_cubic, 1, RED, 0, 0 };
    EXPECT_FALSE(s.done(later)) << d.secs;
    EXPECT_TRUE(s.raw(later) >= 0 && s.raw(later) < 1e-3f) << d.secs;
    // A shared element that moved is still on its way a year on.
    qc::hero::HeroRegistry heroes;
    const qc::HeroSpec spec { 1, qc::ease_out_cubic, d };
    bool moving = false;
    // The first frame registers the element at x = 0, the second moves it to 50 at the same
    // instant and starts the tween, and the third asks again a year later. Only the last frame's
    // answer is checked.
    for (const auto& [x, now] : { std::pair { 0.0f, t0 }, std::pair { 50.0f, t0 }, std::pair { 50.0f, later } }) {
      qc::testing::TestMount<Msg> m(View {}.children({ at_rect(x, 0, 10, 10).hero(spec) }), 100, 100);
      // `reconcile` writes into the mounted nodes, which the mount hands out as const, so the cast
      // is needed. `m` itself is not const and is made anew for each frame.
      moving = heroes.reconcile(const_cast<qc::Mounted<Msg>&>(m.mounted()), m.layout(), now);
    }
    EXPECT_TRUE(moving) << d.secs;
  }
}
