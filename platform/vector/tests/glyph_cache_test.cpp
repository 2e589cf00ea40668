// Upright runs drawn again unchanged reuse the masks they placed the frame before: checked
// against drawing every frame afresh over seeded random frames, and the kept placements against
// the face cache dropping what they point to.
#include <gtest/gtest.h>

#include <string>

#include "random_scene.hpp"
#include "raster/face_cache.hpp"
#include "vector/rasterizer.hpp"

namespace vector {
namespace {

using random_scene::first_difference;
using random_scene::Random;

std::vector<Glyph> random_glyphs(Random& r, int n, float advance) {
  std::vector<Glyph> glyphs;
  float x = 0;
  for (int i = 0; i < n; ++i) {
    // DejaVu Sans ids 3 to 90 are the space, punctuation, digits and Latin letters.
    glyphs.push_back({ std::uint32_t(3 + r.below(88)), x, r.below(8) == 0 ? float(r.coord(3)) : 0.0f });
    x += advance * float(0.45 + r.below(8) / 10.0);
  }
  return glyphs;
}

// Each frame changes some runs (text, place, size, slant, colour, face) and keeps the rest; now
// and then a run of many sizes fills a face's masks past their bound, or runs of more faces than
// are kept push the first faces out. A rasteriser that keeps its caches must draw every frame as
// a fresh one does.
TEST(GlyphRunCache, KeptRunsDrawAsFreshOnesOverRandomFrames) {
  auto bytes = random_scene::font_bytes();
  if (!bytes) GTEST_SKIP() << "no DejaVu Sans on this machine";
  std::vector<FontData> fonts;  // the same bytes under more identities than faces are kept
  for (int i = 0; i < 20; ++i) fonts.push_back(FontData::from_shared(bytes, new_resource_id()));
  constexpr std::uint32_t kW = 160, kH = 120;
  const RenderParams params { { 0, 0, 0, 1 }, kW, kH };
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Random r { seed * 0xC2B2AE3D27D4EB4FULL };
    Rasterizer kept;
    kept.set_bands(1 + unsigned(r.below(4)));
    std::vector<GlyphRun> runs(3 + r.below(4));
    const auto fresh_run = [&](GlyphRun& run) {
      run.font = fonts[r.below(2)];
      run.font_size = float(6 + r.below(20)) + (r.below(3) == 0 ? 0.5f : 0.0f);
      run.transform = Affine::translate(r.coord(kW - 20), r.coord(kH));
      run.glyph_transform.reset();
      run.brush = Color { float(r.below(5)) / 4, 1, float(r.below(3)) / 2, r.below(4) == 0 ? 0.5f : 1.0f };
      run.glyphs = random_glyphs(r, 1 + r.below(14), run.font_size);
    };
    for (GlyphRun& run : runs) fresh_run(run);
    for (int frame = 0; frame < 14; ++frame) {
      const std::string where = "seed " + std::to_string(seed) + ", frame " + std::to_string(frame);
      if (frame > 0) {
        for (GlyphRun& run : runs) {
          switch (r.below(12)) {
            case 0: run.glyphs[r.below(int(run.glyphs.size()))].id = std::uint32_t(3 + r.below(88)); break;
            case 1: run.glyphs = random_glyphs(r, 1 + r.below(14), run.font_size); break;
            case 2: run.transform = Affine::translate(r.coord(4) - 2, r.coord(4) - 2) * run.transform; break;
            case 3: run.font_size += 0.25f; break;
            case 4:
              if (run.glyph_transform) run.glyph_transform.reset();
              else run.glyph_transform = Affine { { 1, 0, -0.2, 1, 0, 0 } };
              break;
            case 5: run.brush = Color { 1, 0.5f, 0, 1 }; break;
            case 6: run.font = fonts[r.below(int(fonts.size()))]; break;
            case 7: fresh_run(run); break;
            default: break;  // most runs stay as they were
          }
        }
      }
      Scene scene;
      for (const GlyphRun& run : runs) scene.draw_glyphs(run);
      if (r.below(6) == 0) {
        // Many small sizes of one face: more masks than a face keeps.
        GlyphRun flood = runs[0];
        flood.brush = Color { 0, 0, 1, 1 };
        for (int i = 0; i < 50; ++i) {
          flood.font_size = 3 + float(i) / 8;
          flood.transform = Affine::translate(float(i * 3 % kW), float(i * 7 % kH));
          flood.glyphs.clear();
          for (std::uint32_t id = 3; id < 91; ++id) flood.glyphs.push_back({ id, float(id - 3) * 0.3f, 0 });
          scene.draw_glyphs(flood);
        }
      }
      if (r.below(6) == 0) {
        // Runs of more faces than are kept, drawn under the kept runs.
        for (const FontData& f : fonts) {
          GlyphRun other = runs[0];
          other.font = f;
          other.brush = Color { 1, 1, 1, 0.25f };
          scene.draw_glyphs(other);
        }
      }
      std::vector<std::uint8_t> want(std::size_t(kW) * kH * 4), got(want.size());
      Rasterizer fresh;
      ASSERT_TRUE(fresh.render_into(scene, params, want, kW * 4)) << where;
      ASSERT_TRUE(kept.render_into(scene, params, got, kW * 4)) << where;
      ASSERT_TRUE(got == want) << where << ", " << kept.bands() << " bands: " << first_difference(got, want);
    }
  }
}

// A run of more distinct glyphs than a face keeps masks for drops the face's masks part way
// through: drawn again, it must not blend the masks placed before the drop.
TEST(GlyphRunCache, ARunThatOutgrowsItsFacesMasksDrawsAgainAsFresh) {
  auto bytes = random_scene::font_bytes();
  if (!bytes) GTEST_SKIP() << "no DejaVu Sans on this machine";
  GlyphRun run;
  run.font = FontData::from_shared(bytes, new_resource_id());
  run.font_size = 5;
  run.transform = Affine::translate(0, 6);
  run.brush = Color { 1, 1, 1, 1 };
  // 4,200 ids, DejaVu Sans has more, each drawn on one of 64 rows of a 64 pixel wide frame.
  for (std::uint32_t id = 3; id < 4203; ++id) run.glyphs.push_back({ id, float(id % 61), float(id / 61 % 64) * 1.5f });
  Scene scene;
  scene.draw_glyphs(run);
  constexpr std::uint32_t kW = 64, kH = 104;
  const RenderParams params { { 0, 0, 0, 1 }, kW, kH };
  std::vector<std::uint8_t> want(std::size_t(kW) * kH * 4), got(want.size());
  Rasterizer fresh, kept;
  ASSERT_TRUE(fresh.render_into(scene, params, want, kW * 4));
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(kept.render_into(scene, params, got, kW * 4)) << "frame " << frame;
    ASSERT_TRUE(got == want) << "frame " << frame << ": " << first_difference(got, want);
  }
}

// A kept run is found again only with the same glyphs and key, and no longer once the face cache
// has dropped a face or a face's masks.
TEST(GlyphRunCache, KeptPlacementsGoWithWhatTheFaceCacheDrops) {
  auto bytes = random_scene::font_bytes();
  if (!bytes) GTEST_SKIP() << "no DejaVu Sans on this machine";
  const FontData a = FontData::from_shared(bytes, new_resource_id());
  const FontData b = FontData::from_shared(bytes, new_resource_id());
  raster::FaceCache faces(1, 2);  // one face, two masks
  raster::RunMaskCache runs;
  const std::vector<Glyph> glyphs { { 36, 0, 0 }, { 37, 10, 0 } };
  const auto fill = [&](raster::FaceCache::Face& face) {
    raster::RunKey key { reinterpret_cast<std::uintptr_t>(&face), {} };
    key.values[12] = 12;
    const std::uint64_t before = faces.evictions();
    std::vector<raster::PlacedMask> placed;
    for (const Glyph& g : glyphs) {
      const raster::GlyphMask& m = faces.mask(face, { g.id, 12.0f }, faces.glyph(face, g.id));
      placed.push_back({ &m, int(g.x) + m.left, m.top });
    }
    EXPECT_EQ(faces.evictions(), before) << "a mask of the run was dropped while it was placed";
    runs.store(key, glyphs, placed, before);
    return key;
  };
  raster::FaceCache::Face* face = faces.get(a, {});
  ASSERT_NE(face, nullptr);
  const raster::RunKey key = fill(*face);
  const std::vector<raster::PlacedMask>* found = runs.find(key, glyphs, faces.evictions());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->size(), 2u);
  struct Case {
    const char* what;
    raster::RunKey key;
    std::vector<Glyph> glyphs;
  };
  raster::RunKey moved = key;
  moved.values[4] = 0.5;
  raster::RunKey larger = key;
  larger.values[12] = 13;
  const Case others[] = {
    { "another glyph", key, { { 36, 0, 0 }, { 38, 10, 0 } } },
    { "a glyph moved", key, { { 36, 0, 0 }, { 37, 10.5f, 0 } } },
    { "a glyph fewer", key, { { 36, 0, 0 } } },
    { "no glyphs", key, {} },
    { "the run moved", moved, glyphs },
    { "another size", larger, glyphs },
  };
  for (const Case& c : others) EXPECT_EQ(runs.find(c.key, c.glyphs, faces.evictions()), nullptr) << c.what;
  // A third mask drops the face's two.
  (void)faces.mask(*face, { 38, 12.0f }, faces.glyph(*face, 38));
  EXPECT_EQ(runs.find(key, glyphs, faces.evictions()), nullptr) << "masks dropped";
  EXPECT_EQ(runs.size(), 0u);
  // Filled on a second face (which pushes the first out), then the first pushes it out.
  raster::FaceCache::Face* second = faces.get(b, {});
  ASSERT_NE(second, nullptr);
  const raster::RunKey again = fill(*second);
  ASSERT_NE(runs.find(again, glyphs, faces.evictions()), nullptr);
  ASSERT_NE(faces.get(a, {}), nullptr);
  EXPECT_EQ(runs.find(again, glyphs, faces.evictions()), nullptr) << "face dropped";
}

}  // namespace
}  // namespace vector
