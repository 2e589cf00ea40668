#include "quorvel_compositor/frame.hpp"
#include "quorvel_compositor/identity.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/render/retenido.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "random_trees.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
namespace montaje = quorvel_compositor::render::montaje;
namespace retenido = quorvel_compositor::render::retenido;
using test_msg::Counted;
using test_msg::Msg;
using test_msg::Tap;
using View = qc::View<Msg>;

namespace {

constexpr vector::Color INK { 0, 0, 0, 1 };

quorvel_text::TextSpan span_of_size(float size) {
  quorvel_text::TextSpan s;
  s.size = size;
  s.end = 1;
  return s;
}

View leaf() { return View {}.width(qc::px(10)).height(qc::px(10)); }
View row(std::vector<View> c) { return View {}.row().children(std::move(c)); }

std::vector<std::size_t> subtree_ends(const qc::Mounted<Msg>& m) {
  std::vector<std::size_t> out;
  for (const auto& n : m.nodes) out.push_back(n.subtree_end);
  return out;
}

}  // namespace

TEST(Mount, SubtreeEndsInPreOrder) {
  struct Case {
    const char* name;
    std::function<View()> make;
    std::vector<std::size_t> ends;
  };
  const std::vector<Case> cases = {
    { "single", [] { return View {}; }, { 1 } },
    { "two leaves", [] { return row({ leaf(), leaf() }); }, { 3, 2, 3 } },
    { "nested", [] { return row({ row({ leaf(), leaf() }), leaf(), row({ leaf() }) }); }, { 7, 4, 3, 4, 5, 7, 7 } },
    // A memoised view is a leaf placeholder: its own children are not mounted.
    { "memo with children",
      [] { return row({ View {}.memo({ nullptr, 5, 0 }).children({ leaf(), leaf() }), leaf() }); }, { 3, 2, 3 } },
  };
  for (const Case& c : cases) {
    qc::LayoutTree tree;
    const qc::Mounted<Msg> m = montaje::mount(tree, c.make());
    EXPECT_EQ(subtree_ends(m), c.ends) << c.name;
    EXPECT_EQ(m.root, m.nodes.front().layout) << c.name;
    EXPECT_EQ(tree.engine().node_count(), c.ends.size()) << c.name;
  }
}

TEST(Mount, MovesPropertiesAndMessagesWithoutCopying) {
  qc::LayoutTree tree;
  View view = row({});
  view.children().push_back(View {}.text("hola", 12, INK).on_click(Counted { 7 }).background(INK).alpha(0.5f));
  view.children().push_back(View {}.on_right_click(Counted { 8 }).memo({ nullptr, 42, 1 }).cursor(qc::CursorKind::Text));
  view.children().push_back(View {}.layout_builder([](qc::Constraints) { return View {}; }));
  Counted::copies = 0;
  const qc::Mounted<Msg> m = montaje::mount(tree, std::move(view));
  EXPECT_EQ(Counted::copies, 0);
  ASSERT_EQ(m.nodes.size(), 4u);
  const auto& text = m.nodes[1];
  ASSERT_TRUE(text.text);
  EXPECT_EQ(text.text->text, "hola");
  EXPECT_EQ(std::get<Counted>(*text.on_click).id, 7);
  EXPECT_EQ(text.background, INK);
  EXPECT_EQ(text.alpha, 0.5f);
  EXPECT_FALSE(text.has_rare());
  EXPECT_TRUE(text.has(qc::Handlers::Click) && text.has(qc::Handlers::Clickable));

  const auto& memo = m.nodes[2];
  EXPECT_EQ(memo.memo_key, 42u);
  EXPECT_FALSE(memo.rare().memo.has_value());  // the memo record stays behind; only its key is kept
  EXPECT_EQ(std::get<Counted>(*memo.rare().on_right_click).id, 8);
  EXPECT_EQ(memo.rare().cursor, qc::CursorKind::Text);
  EXPECT_TRUE(memo.has(qc::Handlers::RightClick));
  EXPECT_FALSE(memo.has(qc::Handlers::Click));

  const auto& builder = m.nodes[3];
  EXPECT_TRUE(builder.has_layout_builder);
  EXPECT_EQ(builder.rare().layout_builder, nullptr);
  EXPECT_FALSE(m.nodes[0].has_layout_builder);

  // A copy clones the messages and the rare record.
  const qc::MountedNode<Msg> copy = memo;
  EXPECT_EQ(Counted::copies, 1);
  EXPECT_NE(&copy.rare(), &memo.rare());
  EXPECT_EQ(copy.rare().cursor, qc::CursorKind::Text);
}

TEST(Mount, SideMapsHoldTextLeavesAndNaturalSizes) {
  qc::LayoutTree tree;
  const qc::Mounted<Msg> m = montaje::mount(
      tree, row({ View {}.text("plain", 12, INK),
                  View {}.text("runs", 12, INK).text_runs({ { 0, 2, {} } }),
                  View {}.text("parent", 12, INK).children({ leaf() }),
                  View {}.intrinsic_size(40, 20),
                  View {}.intrinsic_size(40, 20).children({ leaf() }) }));
  ASSERT_EQ(m.nodes.size(), 8u);
  EXPECT_NE(m.text_measures.find(m.nodes[1].layout), nullptr);
  EXPECT_EQ(m.text_measures.find(m.nodes[1].layout)->text, "plain");
  EXPECT_EQ(m.text_measures.find(m.nodes[2].layout), nullptr);  // coloured runs
  EXPECT_EQ(m.text_measures.find(m.nodes[3].layout), nullptr);  // has a child
  EXPECT_EQ(m.text_measures.size(), 1u);
  ASSERT_NE(m.intrinsic.find(m.nodes[5].layout), nullptr);
  EXPECT_EQ(m.intrinsic.find(m.nodes[5].layout)->w, 40);
  EXPECT_EQ(m.intrinsic.find(m.nodes[6].layout), nullptr);      // not a leaf
}

namespace {

// A window's retained mounting across frames, counting the leaf measures of each layout.
struct Frames {
  qc::LayoutTree tree;
  std::optional<retenido::RetainedLayout> retained;
  std::optional<qc::Mounted<Msg>> mounted;
  std::optional<qc::ComputedLayout> layout;
  int measures = 0;
  bool reused = false;

  void frame(View v) {
    auto r = retenido::mount_incremental_reciclando(tree, std::move(v), std::move(retained), std::move(mounted));
    reused = r.reused;
    retained = std::move(r.retained);
    mounted = std::move(r.mounted);
  }
  void lay_out() {
    auto measure = [this](quorvel_layout::KnownSize k, quorvel_layout::AvailableSize a, qc::LayoutNodeId id) {
      ++measures;
      return qc::measure_leaf(*mounted, qc::testing::shared_typesetter(), k, a, id);
    };
    auto l = tree.compute_with_measure_reciclando(mounted->root, 400, 300, measure, std::move(layout));
    ASSERT_TRUE(l);
    layout = std::move(*l);
  }
  std::vector<bool> dirty() {
    std::vector<bool> out;
    for (const auto& n : mounted->nodes) out.push_back(*tree.engine().dirty(n.layout.engine()));
    return out;
  }
};

View panel(const std::string& second, float width = 50, float natural = 30) {
  return View {}.column().children({
    row({ View {}.text("one", 12, INK), View {}.text(second, 12, INK) }),
    row({ View {}.text("three", 12, INK).width(qc::px(width)), View {}.intrinsic_size(natural, 10) }),
  });
}

}  // namespace

TEST(RetainedMount, IdenticalFrameReusesEverythingAndMeasuresNothing) {
  Frames f;
  f.frame(panel("two"));
  EXPECT_FALSE(f.reused);
  f.lay_out();
  const std::size_t nodes = f.tree.engine().node_count();
  f.measures = 0;
  f.frame(panel("two"));
  EXPECT_TRUE(f.reused);
  EXPECT_EQ(f.tree.engine().node_count(), nodes);  // no layout node created
  EXPECT_EQ(f.dirty(), std::vector<bool>(7, false));
  f.lay_out();
  EXPECT_EQ(f.measures, 0);
}

TEST(RetainedMount, ChangesDirtyOnlyTheirPath) {
  struct Case {
    const char* name;
    View next;
    std::vector<bool> dirty;  // column, row, one, two, row, three, image
  };
  std::vector<Case> cases;
  cases.push_back({ "text", panel("deux"), { true, true, false, true, false, false, false } });
  cases.push_back({ "style", panel("two", 60), { true, false, false, false, true, true, false } });
  cases.push_back({ "natural size", panel("two", 50, 31), { true, false, false, false, true, false, true } });
  for (Case& c : cases) {
    Frames f;
    f.frame(panel("two"));
    f.lay_out();
    f.frame(std::move(c.next));
    EXPECT_TRUE(f.reused) << c.name;
    EXPECT_EQ(f.dirty(), c.dirty) << c.name;
  }
}

// A frame of the same shape is mounted into the last frame's own nodes and maps: what a leaf
// gains or loses (a text, coloured runs, a natural size, a message) must show in them as a
// fresh mount would show it, frame after frame.
TEST(RetainedMount, InPlaceMountKeepsMapsAndMessagesCurrent) {
  struct Step {
    const char* name;
    std::function<View()> leaf;
  };
  const std::vector<Step> steps = {
    { "text", [] { return View {}.text("two", 12, INK).on_click(Tap { 1 }); } },
    { "no text", [] { return View {}.on_click(Tap { 2 }); } },
    { "runs", [] { return View {}.text("two", 12, INK).text_runs({}); } },
    { "natural size", [] { return View {}.intrinsic_size(20, 8); } },
    { "text again", [] { return View {}.text("twice", 12, INK).on_click(Tap { 3 }); } },
    { "same text", [] { return View {}.text("twice", 12, INK).on_click(Tap { 4 }); } },
  };
  const auto make = [](const Step& s) { return row({ View {}.text("one", 12, INK), s.leaf() }); };
  Frames f;
  f.frame(make(steps[0]));
  f.lay_out();
  for (std::size_t k = 1; k < steps.size() * 2; ++k) {
    const Step& step = steps[k % steps.size()];
    f.frame(make(step));
    EXPECT_TRUE(f.reused) << step.name;
    f.lay_out();
    qc::LayoutTree fresh_tree;
    const qc::Mounted<Msg> fresh = montaje::mount(fresh_tree, make(step));
    const auto& kept = f.mounted->nodes[2];
    const auto& want = fresh.nodes[2];
    EXPECT_EQ(f.mounted->text_measures.size(), fresh.text_measures.size()) << step.name;
    const qc::TextMeasure* m = f.mounted->text_measures.find(kept.layout);
    const qc::TextMeasure* w = fresh.text_measures.find(want.layout);
    ASSERT_EQ(m != nullptr, w != nullptr) << step.name;
    if (m != nullptr) {
      EXPECT_EQ(m->text, w->text) << step.name;
    }
    ASSERT_NE(f.mounted->text_measures.find(f.mounted->nodes[1].layout), nullptr) << step.name;
    EXPECT_EQ(f.mounted->text_measures.find(f.mounted->nodes[1].layout)->text, "one") << step.name;
    EXPECT_EQ(f.mounted->intrinsic.find(kept.layout) != nullptr, fresh.intrinsic.find(want.layout) != nullptr) << step.name;
    EXPECT_EQ(kept.on_click.has_value(), want.on_click.has_value()) << step.name;
    if (kept.on_click) {
      EXPECT_EQ(std::get<Tap>(*kept.on_click).n, std::get<Tap>(*want.on_click).n) << step.name;
    }
    // The leaf is laid out at the size a fresh layout gives it.
    auto fresh_layout = qc::layout_mounted(fresh_tree, fresh, qc::testing::shared_typesetter(), 400, 300);
    ASSERT_TRUE(fresh_layout);
    EXPECT_EQ(f.layout->get(kept.layout), fresh_layout->get(want.layout)) << step.name;
  }
}

// The hit cache mounts the newest view into a layout tree of its own before the next frame,
// and that frame then takes its list as the storage to mount into. Its node ids equal the
// kept ones and its nodes already hold the new text, yet it is not the list the kept record
// made: mounting into it in place would never measure the new text.
TEST(RetainedMount, AListMountedIntoAnotherTreeIsNotMountedIntoInPlace) {
  Frames f;
  f.frame(panel("two"));
  f.lay_out();
  qc::LayoutTree other;
  qc::Mounted<Msg> elsewhere = montaje::mount(other, panel("a text much longer than two"));
  ASSERT_EQ(elsewhere.nodes[3].layout, f.mounted->nodes[3].layout);  // what made the lists look alike
  f.mounted = std::move(elsewhere);
  f.frame(panel("a text much longer than two"));
  f.lay_out();
  qc::LayoutTree fresh_tree;
  const qc::Mounted<Msg> fresh = montaje::mount(fresh_tree, panel("a text much longer than two"));
  auto fresh_layout = qc::layout_mounted(fresh_tree, fresh, qc::testing::shared_typesetter(), 400, 300);
  ASSERT_TRUE(fresh_layout);
  for (std::size_t i = 0; i < fresh.nodes.size(); ++i) {
    EXPECT_EQ(f.layout->get(f.mounted->nodes[i].layout), fresh_layout->get(fresh.nodes[i].layout)) << "node " << i;
  }
  // And the frame after it, mounted into its own list again, keeps that.
  f.frame(panel("a text much longer than two"));
  EXPECT_TRUE(f.reused);
  f.lay_out();
  EXPECT_EQ(f.layout->get(f.mounted->nodes[3].layout), fresh_layout->get(fresh.nodes[3].layout));
}

TEST(RetainedMount, ShapeChangesRebuild) {
  struct Case {
    const char* name;
    std::function<View()> first;
    std::function<View()> second;
  };
  const std::vector<Case> cases = {
    { "a child more", [] { return row({ leaf() }); }, [] { return row({ leaf(), leaf() }); } },
    { "deeper", [] { return row({ leaf(), leaf() }); }, [] { return row({ row({ leaf() }), leaf() }); } },
    // A view that turns into a memo placeholder drops its children; counting them would let
    // the shape test pass and reuse ids of nodes that are no longer mounted.
    { "becomes a memo", [] { return row({ row({ leaf(), leaf() }) }); },
      [] { return row({ row({ leaf(), leaf() }).memo({ nullptr, 1, 0 }) }); } },
  };
  for (const Case& c : cases) {
    Frames f;
    f.frame(c.first());
    f.lay_out();
    f.frame(c.second());
    EXPECT_FALSE(f.reused) << c.name;
    EXPECT_EQ(f.tree.engine().node_count(), f.mounted->nodes.size()) << c.name;
    f.lay_out();
    for (const auto& n : f.mounted->nodes) EXPECT_TRUE(f.layout->get(n.layout)) << c.name;
  }
}

// Whatever path mounts a frame, the layout engine ends up holding the view's style. An
// unchanged style is told from the bytes kept by the in-place mount, so a pair of styles that
// differ only where those bytes say little (grid tracks behind pointers, the sign of a zero, a
// NaN) or a frame mounted another way in between must still reach the engine.
TEST(RetainedMount, EveryMountLeavesTheViewsStyleInTheEngine) {
  using layout::TrackEntry;
  using layout::TrackSize;
  const auto with = [](auto edit) {
    qc::LayoutStyle s;
    s.size = { qc::px(40), qc::px(20) };
    edit(s);
    return s;
  };
  struct Style {
    const char* name;
    qc::LayoutStyle style;
  };
  const std::vector<Style> styles = {
    { "plain", with([](qc::LayoutStyle&) {}) },
    { "percent width", with([](qc::LayoutStyle& s) { s.size.width = qc::pct(50); }) },
    { "padding", with([](qc::LayoutStyle& s) { s.padding.left = qc::px(3); }) },
    { "negative zero padding", with([](qc::LayoutStyle& s) { s.padding.left = qc::px(-0.0f); }) },
    { "aligned", with([](qc::LayoutStyle& s) { s.align_self = qc::Align::Center; }) },
    { "grow", with([](qc::LayoutStyle& s) { s.flex_grow = 1; }) },
    { "grow NaN", with([](qc::LayoutStyle& s) { s.flex_grow = std::numeric_limits<float>::quiet_NaN(); }) },
    { "grid 1fr 1fr", with([](qc::LayoutStyle& s) {
        s.display = qc::Display::Grid;
        s.grid_template_columns = { TrackEntry { TrackSize::fr(1) }, TrackEntry { TrackSize::fr(1) } };
      }) },
    { "grid 10px 1fr", with([](qc::LayoutStyle& s) {
        s.display = qc::Display::Grid;
        s.grid_template_columns = { TrackEntry { TrackSize::px(10) }, TrackEntry { TrackSize::fr(1) } };
      }) },
  };
  // NaN never equals itself, so the engine's style is held against the view's bit for bit there.
  const auto same = [](const qc::LayoutStyle& a, const qc::LayoutStyle& b) {
    return a == b || (std::isnan(a.flex_grow) && std::isnan(b.flex_grow) && [&] {
             qc::LayoutStyle x = a, y = b;
             x.flex_grow = y.flex_grow = 0;
             return x == y;
           }());
  };
  // Built by moves alone, so the styled view's tracks are the one copy made of them, in the
  // block the allocator gave back last: often that of the tracks of the view dropped before.
  const auto make = [](const qc::LayoutStyle& s) {
    const auto list = [](auto&&... views) {
      std::vector<View> out;
      (out.push_back(std::move(views)), ...);
      return out;
    };
    return View {}.column().children(list(row(list(View {}.style(s).children(list(leaf())), leaf()))));
  };
  enum class Path { InPlace, WithoutPreviousList };
  for (const Style& a : styles) {
    for (const Style& b : styles) {
      // In place (a style equal to the engine's, then another one, whose tracks may well be
      // allocated where the dropped view's were), then reusing the ids without the last list
      // (which keeps no bytes), then in place again over what that mount left.
      const std::vector<std::pair<const Style*, Path>> frames = {
        { &a, Path::InPlace }, { &b, Path::InPlace }, { &b, Path::InPlace }, { &a, Path::InPlace },
        { &b, Path::WithoutPreviousList }, { &a, Path::InPlace }, { &a, Path::InPlace }, { &b, Path::InPlace },
      };
      Frames f;
      for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& [style, path] = frames[k];
        if (path == Path::WithoutPreviousList) f.mounted.reset();
        f.frame(make(style->style));
        const std::string where = std::string(a.name) + " / " + b.name + ", frame " + std::to_string(k) + " (" + style->name + ")";
        if (k > 0) {
          EXPECT_TRUE(f.reused) << where;
        }
        const auto held = f.tree.engine().style(f.mounted->nodes[2].layout.engine());
        ASSERT_TRUE(held) << where;
        EXPECT_TRUE(same(**held, style->style)) << where;
        f.lay_out();
        qc::LayoutTree fresh_tree;
        const qc::Mounted<Msg> fresh = montaje::mount(fresh_tree, make(style->style));
        auto fresh_layout = qc::layout_mounted(fresh_tree, fresh, qc::testing::shared_typesetter(), 400, 300);
        ASSERT_TRUE(fresh_layout) << where;
        for (std::size_t i = 0; i < fresh.nodes.size(); ++i) {
          EXPECT_EQ(f.layout->get(f.mounted->nodes[i].layout), fresh_layout->get(fresh.nodes[i].layout)) << where << ", node " << i;
        }
      }
    }
  }
}

TEST(RetainedMount, SpansAreMeasuredEveryFrame) {
  const auto make = [] { return row({ View {}.text("ab", 12, INK).text_spans({ span_of_size(20) }) }); };
  Frames f;
  f.frame(make());
  f.lay_out();
  f.frame(make());
  EXPECT_TRUE(f.reused);
  EXPECT_EQ(f.dirty(), (std::vector<bool> { true, true }));
}

TEST(RetainedMount, SignatureCoversMeasuredFieldsOnly) {
  const auto sig = [](View v) {
    qc::LayoutTree tree;
    const auto m = montaje::mount(tree, std::move(v));
    return retenido::measure_sig_of(m.nodes[0]);
  };
  const auto base = [] { return View {}.text("x", 12, INK); };
  const auto s0 = sig(base());
  ASSERT_TRUE(s0);
  EXPECT_EQ(sig(View {}), std::optional<std::uint64_t>(0));
  EXPECT_EQ(sig(base().text_runs({})), std::optional<std::uint64_t>(0));
  EXPECT_EQ(sig(base().text_spans({})), std::nullopt);  // even an empty list
  // Colour and decorations do not change the measured size.
  EXPECT_EQ(sig(View {}.text("x", 12, { 1, 0, 0, 1 }).underline().strikethrough()), s0);
  const std::vector<std::pair<const char*, View>> changed = [&] {
    std::vector<std::pair<const char*, View>> v;
    v.emplace_back("text", View {}.text("y", 12, INK));
    v.emplace_back("size", View {}.text("x", 13, INK));
    v.emplace_back("weight", base().font_weight(700));
    v.emplace_back("line height", base().line_height(1.5f));
    v.emplace_back("align", View {}.text_aligned("x", 12, INK, 0));
    v.emplace_back("italic", base().italic());
    v.emplace_back("max lines", base().max_lines(2));
    v.emplace_back("ellipsis", base().ellipsis(1));
    v.emplace_back("family", base().font_family("monospace"));
    v.emplace_back("letter spacing", base().letter_spacing(1));
    v.emplace_back("word spacing", base().word_spacing(1));
    v.emplace_back("no wrap", base().no_wrap());
    v.emplace_back("break anywhere", base().break_anywhere());
    v.emplace_back("features", base().font_features("liga=0"));
    v.emplace_back("variations", base().font_variations("wght=300"));
    v.emplace_back("width", base().font_width(80));
    v.emplace_back("natural size", base().intrinsic_size(3, 4));
    return v;
  }();
  for (const auto& [name, view] : changed) EXPECT_NE(sig(view), s0) << name;
}

// Mounting takes chains of nested views as deep as this; every stage after it must too, the
// layout's measure of the innermost text included.
TEST(Mount, DeepChainsMountLayOutPaintAndHit) {
  constexpr int DEPTH = 10000;
  const auto chain = [] {
    View v = View {}.text("deep", 12, INK).on_click(Tap { 7 });
    for (int i = 0; i < DEPTH; ++i) {
      std::vector<View> one;  // not a braced list, whose elements would be copied
      one.push_back(std::move(v));
      v = View {}.column().children(std::move(one));
    }
    return v;
  };
  const qc::testing::TestMount<Msg> m(chain, 200, 100);
  ASSERT_EQ(m.size(), std::size_t { DEPTH + 1 });
  const auto leaf = m.layout().get(m.node(DEPTH).layout);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->x, 0);
  EXPECT_EQ(leaf->y, 0);
  EXPECT_GT(leaf->h, 0);  // the text was measured
  vector::Scene scene;
  m.paint(scene);
  EXPECT_EQ(m.clickable_at(1, 1), std::optional<std::size_t>(DEPTH));
}

TEST(TestMount, FindsNodesByTextAndRoleAndClicksThem) {
  const auto make = [] {
    return View {}.column().padding(10).gap(4).children({
      View {}.text("Title", 14, INK).role(qc::Role::Heading),
      View {}.text("Go", 14, INK).width(qc::px(80)).height(qc::px(30)).role(qc::Role::Button).on_click(Tap { 1 }),
      View {}.width(qc::px(50)).height(qc::px(20)).on_click_at([](float x, float, float w, float) {
        return std::optional<Msg>(Tap { static_cast<int>(x * 100 / w) });
      }),
    });
  };
  const qc::testing::TestMount<Msg> m(make(), 300, 200);
  const auto go = m.find_text("Go");
  ASSERT_TRUE(go);
  EXPECT_EQ(m.find_role(qc::Role::Button), std::vector<std::size_t> { *go });
  EXPECT_EQ(m.find_label("Title"), m.find_text("Title"));
  const auto r = m.rect(*go);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->w, 80);
  EXPECT_EQ(r->h, 30);
  EXPECT_EQ(r->x, 10);
  EXPECT_EQ(m.click(*go), std::optional<Msg>(Tap { 1 }));
  EXPECT_EQ(m.clickable_at(r->x + 1, r->y + 1), go);
  EXPECT_EQ(m.click_at(r->x + 1, r->y + 1), std::optional<Msg>(Tap { 1 }));
  EXPECT_EQ(m.click_at(0, 0), std::nullopt);
  EXPECT_EQ(m.click(3, 10.0f), std::optional<Msg>(Tap { 20 }));
  EXPECT_EQ(m.click(3), std::optional<Msg>(Tap { 50 }));
  EXPECT_FALSE(m.find_text("Nope"));
}

// The bytes the compiler leaves between a style's fields hold whatever its memory held before,
// so two equal styles built in different memory may differ there; they are still one style.
TEST(RetainedMount, KeptStyleBytesIgnoreTheGapsBetweenFields) {
  struct Case {
    const char* name;
    qc::LayoutStyle style;
  };
  qc::LayoutStyle spaced;
  spaced.flex_wrap = qc::FlexWrap::Wrap;
  spaced.flex_shrink = 1;
  spaced.grid_column = { layout::GridPlacement::line(2), layout::GridPlacement::span(1) };
  const std::vector<Case> cases = { { "default", {} }, { "wrap, shrink, column", spaced } };
  for (const Case& c : cases) {
    // The same style copied into memory full of zeros and into memory full of ones.
    alignas(qc::LayoutStyle) std::byte zeros[sizeof(qc::LayoutStyle)];
    alignas(qc::LayoutStyle) std::byte ones[sizeof(qc::LayoutStyle)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xff, sizeof ones);
    auto* a = new (zeros) qc::LayoutStyle(c.style);
    auto* b = new (ones) qc::LayoutStyle(c.style);
    retenido::StyleBytes kept;
    kept.keep(*a);
    EXPECT_TRUE(kept.matches(*b)) << c.name;
    qc::LayoutStyle other = c.style;
    other.flex_shrink += 1;
    EXPECT_FALSE(kept.matches(other)) << c.name;
    std::destroy_at(a);
    std::destroy_at(b);
  }
}

// A frame asked for its nodes only (as wheel steps delivered before a frame ask) has the nodes,
// identities and handlers of the whole frame over random trees, text and flowing children
// included; it is laid out only where a memoised subtree needs layout to be spliced in.
TEST(Mount, AFrameOfNodesOnlyHasTheWholeFramesNodesIdentitiesAndHandlers) {
  namespace frame = qc::frame;
  auto has_memo = [](const random_trees::NodeDesc& d) {
    std::function<bool(const random_trees::NodeDesc&)> any = [&](const random_trees::NodeDesc& n) {
      if (n.memo != 0) return true;
      for (const auto& c : n.children) {
        if (any(c)) return true;
      }
      return false;
    };
    return any(d);
  };
  int with_memo = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    random_trees::Generator g(seed, { .max_nodes = 24, .side = 96, .text = seed % 2 == 0, .flow = true });
    const random_trees::NodeDesc d = g.tree();
    const std::function<View()> make = [&] { return random_trees::build(d); };
    auto overlay = [&](float, float) -> std::optional<View> {
      if (seed % 3 != 0) return std::nullopt;
      return View().on_click(Tap { 7 }).children({ View().on_click(Tap { 8 }) });
    };
    qc::LayoutTree tree_a, overlay_a, tree_b, overlay_b;
    qc::render::memo::MemoRegistry<Msg> memos_a, memos_b;
    auto& typesetter = qc::testing::shared_typesetter();
    auto whole = frame::build_frame<Msg>({ .view = make, .overlay = overlay }, { .width = 96, .height = 96 },
                                         { tree_a, overlay_a, memos_a, typesetter });
    auto nodes = frame::build_frame<Msg>({ .view = make, .overlay = overlay },
                                         { .width = 96, .height = 96, .mount_only = true },
                                         { tree_b, overlay_b, memos_b, typesetter });
    ASSERT_TRUE(whole && nodes) << "seed " << seed;
    auto same = [&](const qc::Mounted<Msg>& a, const qc::Mounted<Msg>& b, const char* which) {
      ASSERT_EQ(a.nodes.size(), b.nodes.size()) << which << ", seed " << seed << "\n" << random_trees::describe(d);
      EXPECT_EQ(qc::identity::identities(a.list()), qc::identity::identities(b.list())) << which << ", seed " << seed;
      for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].handlers, b.nodes[i].handlers) << which << ", seed " << seed << ", node " << i;
      }
    };
    same(whole->mounted, nodes->mounted, "main tree");
    ASSERT_EQ(whole->overlay.has_value(), nodes->overlay.has_value()) << "seed " << seed;
    if (whole->overlay) same(whole->overlay->mounted, nodes->overlay->mounted, "overlay");
    const bool memo = has_memo(d);
    with_memo += memo ? 1 : 0;
    EXPECT_EQ(nodes->layout.size() == 0, !memo) << "seed " << seed;
  }
  EXPECT_GT(with_memo, 0) << "no tree had a memoised subtree: the generator no longer makes them";
}
