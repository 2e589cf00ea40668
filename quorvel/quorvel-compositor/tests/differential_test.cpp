// Three answers computed two ways over seeded random view trees:
//   1. painting through the repaint cache, frame after frame, against painting directly;
//   2. the hit tester's node against the node whose pixels are painted at the point;
//   3. mounting incrementally after edits against mounting afresh.
//
// A normal run checks a few hundred trees per property. VIEW_TREE_LONG_RUN=<trees> checks that
// many instead (and VIEW_TREE_SEED=<n> starts from another seed), for the long run:
//   VIEW_TREE_LONG_RUN=20000 ./quorvel-compositor-tests --gtest_filter='Differential.*'
// Each failure names its seed, frame and tree.
#include "quorvel_compositor/render/cache.hpp"
#include "quorvel_compositor/render/capas.hpp"
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/render/memo.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/render/rango.hpp"
#include "quorvel_compositor/render/retenido.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "pixels.hpp"
#include "random_trees.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
namespace cache = quorvel_compositor::render::cache;
namespace capas = quorvel_compositor::render::capas;
namespace hit = quorvel_compositor::render::hit;
namespace memo = quorvel_compositor::render::memo;
namespace montaje = quorvel_compositor::render::montaje;
namespace rango = quorvel_compositor::render::rango;
namespace retenido = quorvel_compositor::render::retenido;
using random_trees::Generator;
using random_trees::NodeDesc;
using test_msg::Msg;
using View = qc::View<Msg>;

namespace {

constexpr int SIDE = 96;
constexpr int FRAMES = 5;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == 0) return fallback;
  return std::strtoull(v, nullptr, 10);
}

std::uint64_t tree_count(std::uint64_t normal) { return env_number("VIEW_TREE_LONG_RUN", normal); }
std::uint64_t first_seed() { return env_number("VIEW_TREE_SEED", 1); }

// What each property checked, printed at the end of a run.
struct Tally {
  const char* name;
  std::uint64_t trees { 0 };
  std::uint64_t frames { 0 };
  std::uint64_t samples { 0 };
  ~Tally() { std::printf("[differential] %s: %llu trees, %llu frames, %llu samples\n", name, (unsigned long long)trees,
                         (unsigned long long)frames, (unsigned long long)samples); }
};

vector::Pixmap direct(const qc::testing::TestMount<Msg>& m, std::optional<std::size_t> hovered) {
  vector::Scene scene;
  rango::paint_range(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), hovered, std::nullopt, 0, m.size());
  return pixels::render(scene, SIDE, SIDE);
}

// The first differing pixel, for the failure message.
std::string first_difference(const vector::Pixmap& a, const vector::Pixmap& b) {
  for (std::size_t i = 0; i < a.data.size() && i < b.data.size(); i += 4) {
    if (std::memcmp(&a.data[i], &b.data[i], 4) != 0) {
      const std::size_t p = i / 4;
      return fmt::format("first at ({}, {}): cached {},{},{},{} direct {},{},{},{}", p % SIDE, p / SIDE, a.data[i],
                         a.data[i + 1], a.data[i + 2], a.data[i + 3], b.data[i], b.data[i + 1], b.data[i + 2], b.data[i + 3]);
    }
  }
  return "sizes differ";
}

}  // namespace

TEST(Differential, CachedPaintingEqualsDirectPainting) {
  Tally tally { "cache against direct" };
  const std::uint64_t n = tree_count(200);
  for (std::uint64_t seed = first_seed(); seed < first_seed() + n; ++seed) {
    Generator g(seed, { .max_nodes = 20, .side = SIDE });
    NodeDesc tree = g.tree();
    cache::RepaintCache rc;
    ++tally.trees;
    for (int frame = 0; frame < FRAMES; ++frame) {
      if (frame > 0) g.edit(tree, false);
      // Repeat a frame now and then, so that replays happen with nothing changed too.
      const int repeats = g.chance(0.3) ? 2 : 1;
      for (int r = 0; r < repeats; ++r) {
        const qc::testing::TestMount<Msg> m(random_trees::build(tree), SIDE, SIDE);
        const std::optional<std::size_t> hovered =
            g.chance(0.2) ? std::optional<std::size_t>(std::size_t(g.below(int(m.size())))) : std::nullopt;
        vector::Scene scene;
        cache::paint_cached(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), hovered, std::nullopt, rc);
        const vector::Pixmap cached = pixels::render(scene, SIDE, SIDE);
        const vector::Pixmap painted = direct(m, hovered);
        ++tally.frames;
        ASSERT_TRUE(cached.data == painted.data)
            << "seed " << seed << " frame " << frame << " repeat " << r << ": " << first_difference(cached, painted) << "\n"
            << random_trees::describe(tree);
      }
    }
  }
}

namespace {

// The id colour of a clickable node's message id. Neighbouring ids get colours far apart, so
// a pixel that two nodes share is blended into a colour that is neither's.
std::array<std::uint8_t, 3> id_bytes(int id) {
  return { static_cast<std::uint8_t>(37 * id + 20), static_cast<std::uint8_t>(101 * id + 50),
           static_cast<std::uint8_t>(173 * id + 90) };
}
vector::Color id_color(int id) {
  const auto b = id_bytes(id);
  return { b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, 1 };
}

// The id painted in an opaque pixel, when its colour is one of the first ids'.
std::optional<int> id_of(const std::uint8_t* px, int ids) {
  if (px[3] != 255) return std::nullopt;
  for (int id = 1; id <= ids; ++id) {
    const auto b = id_bytes(id);
    if (px[0] == b[0] && px[1] == b[1] && px[2] == b[2]) return id;
  }
  return std::nullopt;
}

// The tree as the id buffer paints it: each clickable node fills its rectangle with its id
// colour and nothing else draws. Everything that decides where a node shows stays (clips,
// transforms, sticky offsets, over layers, and the layers that clip to a node's rectangle),
// made opaque.
std::vector<qc::MountedNode<Msg>> id_nodes(const qc::Mounted<Msg>& mounted) {
  static const vector::ImageBrush white = [] {
    vector::ImageBrush b;
    b.image = std::make_shared<const vector::ImageData>(vector::ImageData {
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(16 * 4, 255)), vector::ImageFormat::Rgba8,
      vector::AlphaType::Straight, 4, 4, 4343 });
    b.extend = vector::Extend::Pad;
    return b;
  }();
  std::vector<qc::MountedNode<Msg>> out = mounted.nodes;
  for (qc::MountedNode<Msg>& n : out) {
    n.background = n.on_click ? std::optional<vector::Color>(id_color(std::get<test_msg::Tap>(*n.on_click).n)) : std::nullopt;
    n.hover_background.reset();
    n.radius = 0;
    n.text.reset();
    if (n.alpha) n.alpha = 1.0f;
    if (!n.has_rare()) continue;
    qc::ViewRare<Msg>& r = n.rare_mut();
    r.radius_corners.reset();
    r.shadow.reset();
    r.border.reset();
    r.gradient.reset();
    r.filters.clear();
    if (r.blend) r.blend = qc::BlendSpec { 3, 0 };
    if (r.mask) {
      r.mask = white;
      r.masks.clear();
      qc::MaskPlacement cover;
      cover.size.kind = qc::MaskSize::Kind::Cover;
      cover.alpha_mode = true;
      r.mask_placement = cover;
    }
  }
  return out;
}

}  // namespace

TEST(Differential, HitTestAnswersTheNodePaintedAtThePoint) {
  Tally tally { "hit test against painted ids" };
  const std::uint64_t n = tree_count(200);
  for (std::uint64_t seed = first_seed(); seed < first_seed() + n; ++seed) {
    Generator g(seed, { .max_nodes = 24, .side = SIDE });
    const NodeDesc tree = g.tree();
    const qc::testing::TestMount<Msg> m(random_trees::build(tree), SIDE, SIDE);
    const std::vector<qc::MountedNode<Msg>> ids = id_nodes(m.mounted());
    int max_id = 0;
    for (const auto& node : ids) {
      if (node.on_click) max_id = std::max(max_id, std::get<test_msg::Tap>(*node.on_click).n);
    }
    ASSERT_LT(max_id, 256) << "seed " << seed;
    const qc::NodeList list { std::span<const qc::MountedNode<Msg>>(ids) };
    vector::Scene scene;
    rango::paint_range(scene, list, m.layout(), qc::testing::shared_typesetter(), std::nullopt, std::nullopt, 0, list.size(),
                       vector::Affine::identity());
    capas::paint_over_layers_at(scene, list, m.layout(), qc::testing::shared_typesetter(), std::nullopt, std::nullopt, 0, 0);
    const vector::Pixmap p = pixels::render(scene, SIDE, SIDE);
    ++tally.trees;
    ++tally.frames;
    for (int y = 1; y + 1 < SIDE; y += 2) {
      for (int x = 1; x + 1 < SIDE; x += 2) {
        // Only where the 3 × 3 pixels around agree, away from any outline's antialiasing.
        bool uniform = true;
        for (int dy = -1; dy <= 1 && uniform; ++dy) {
          for (int dx = -1; dx <= 1 && uniform; ++dx) {
            uniform = std::memcmp(p.pixel(x + dx, y + dy), p.pixel(x, y), 4) == 0;
          }
        }
        if (!uniform) continue;
        const std::uint8_t* px = p.pixel(x, y);
        const bool page = px[0] == 255 && px[1] == 255 && px[2] == 255;
        const std::optional<int> painted = id_of(px, max_id);
        if (!page && !painted) continue;  // a colour no id has: blended, never expected here
        const std::optional<std::size_t> i = hit::hit_test_click(list, m.layout(), x + 0.5f, y + 0.5f);
        const std::optional<int> answered =
            i ? std::optional<int>(std::get<test_msg::Tap>(*ids[*i].on_click).n) : std::nullopt;
        ++tally.samples;
        ASSERT_EQ(answered, painted) << "seed " << seed << " at (" << x << ", " << y << ")\n" << random_trees::describe(tree);
      }
    }
  }
}

namespace {

// The node list and rectangles as a comparable text: everything mounting decides.
std::string mounted_summary(const qc::Mounted<Msg>& m, const qc::ComputedLayout& layout) {
  std::string s;
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    const qc::MountedNode<Msg>& n = m.nodes[i];
    const std::optional<qc::Rect> r = layout.get(n.layout);
    // The side maps too: a mount into the last frame's own maps must leave them as a fresh one.
    const qc::TextMeasure* measure = m.text_measures.find(n.layout);
    s += fmt::format("{} end {} memo {} click {} text '{}' measure '{}' natural {} bg {} clip {} over {} rect {}\n", i,
                     n.subtree_end, n.memo_key.value_or(0), n.on_click ? std::get<test_msg::Tap>(*n.on_click).n : 0,
                     n.text ? n.text->text : "", measure ? measure->text : "-", m.intrinsic.find(n.layout) != nullptr,
                     n.background ? n.background->r + n.background->g * 2 + n.background->b * 4 : -1, n.clip, n.over,
                     r ? fmt::format("{} {} {} {}", r->x, r->y, r->w, r->h) : std::string("none"));
  }
  s += fmt::format("{} measures\n", m.text_measures.size());
  return s;
}

// Frames of one random tree each, edited between frames, mounted incrementally and afresh.
void check_incremental_against_fresh(Tally& tally, std::uint64_t n, bool style_edits) {
  quorvel_text::Typesetter& ts = qc::testing::shared_typesetter();
  for (std::uint64_t seed = first_seed(); seed < first_seed() + n; ++seed) {
    Generator g(seed, { .max_nodes = 20, .side = SIDE, .text = true, .flow = true, .styles = style_edits });
    NodeDesc tree = g.tree();
    qc::LayoutTree kept_tree;
    std::optional<retenido::RetainedLayout> retained;
    std::optional<qc::Mounted<Msg>> previous;
    std::optional<qc::ComputedLayout> previous_layout;
    memo::MemoRegistry<Msg> registry;
    ++tally.trees;
    for (int frame = 0; frame < FRAMES + 1; ++frame) {
      if (frame > 0) {
        for (int k = g.below(3) + 1; k > 0; --k) g.edit(tree, true);
      }
      // Incrementally, as a window's frames do.
      View view = random_trees::build(tree);
      std::vector<memo::CollectedBuilder<Msg>> builders;
      memo::take_memo_builders(view, builders);
      // The last frame's list is mounted into in place when the shape is the same and no memo
      // was spliced into it.
      const std::size_t previous_size = previous ? previous->nodes.size() : 0;
      auto mount = retenido::mount_incremental_reciclando(kept_tree, std::move(view), std::move(retained), std::move(previous));
      if (mount.reused && mount.mounted.nodes.size() == previous_size) ++tally.samples;
      retained.emplace(std::move(mount.retained));
      qc::Mounted<Msg> mounted = std::move(mount.mounted);
      auto layout = qc::layout_mounted(kept_tree, mounted, ts, SIDE, SIDE, std::move(previous_layout));
      ASSERT_TRUE(layout) << "seed " << seed << " frame " << frame;
      memo::splice_memos(mounted, *layout, builders, registry, ts);
      // Afresh.
      View fresh_view = random_trees::build(tree);
      std::vector<memo::CollectedBuilder<Msg>> fresh_builders;
      memo::take_memo_builders(fresh_view, fresh_builders);
      qc::LayoutTree fresh_tree;
      qc::Mounted<Msg> fresh = montaje::mount(fresh_tree, std::move(fresh_view));
      auto fresh_layout = qc::layout_mounted(fresh_tree, fresh, ts, SIDE, SIDE);
      ASSERT_TRUE(fresh_layout);
      memo::MemoRegistry<Msg> fresh_registry;
      memo::splice_memos(fresh, *fresh_layout, fresh_builders, fresh_registry, ts);
      ++tally.frames;
      ASSERT_EQ(mounted_summary(mounted, *layout), mounted_summary(fresh, *fresh_layout))
          << "seed " << seed << " frame " << frame << " (layout nodes kept: " << retained->node_ids.size() << ")\n"
          << random_trees::describe(tree);
      previous.emplace(std::move(mounted));
      previous_layout.emplace(std::move(*layout));
    }
  }
}

}  // namespace

TEST(Differential, IncrementalMountEqualsFreshMount) {
  Tally tally { "incremental against fresh mount" };
  check_incremental_against_fresh(tally, tree_count(200), false);
}

// Edits of layout settings alone keep the shape, so nearly every frame is mounted into the
// last frame's nodes, where an unchanged style is told by its kept bytes.
TEST(Differential, IncrementalMountEqualsFreshMountUnderStyleEdits) {
  Tally tally { "incremental against fresh mount, style edits" };
  check_incremental_against_fresh(tally, tree_count(200), true);
}
