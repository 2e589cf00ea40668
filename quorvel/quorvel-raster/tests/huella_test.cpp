/*
 * Checks that a scene's fingerprint depends on its content, that the per-stream fingerprints show
 * which part changed, and that computing them allocates nothing. sample() builds a scene with
 * varied content whose first shape can be shifted, the tests hash it whole with huella_escena or
 * by stream with huella_por_tramo, and stream() picks one value by name. The global operator new
 * is replaced for the whole program, so g_allocations counts gtest's allocations too and only
 * differences between two readings mean anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <xxhash.h>

#include "quorvel_raster/huella.hpp"

// Counts every allocation of the test program. GCC cannot see that the replaced operators pair
// malloc with free, hence the pragma.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because operator new may be called from any thread.
std::atomic<std::size_t> g_allocations { 0 };
}

// malloc(0) may return null, which would look like a failure, so a request for nothing takes one
// byte. The standard array form forwards here and is counted as well.
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quorvel_raster {
namespace {

using namespace vector;

// dx shifts only the rounded rectangle; everything else is the same on each call. The image, when
// given, is drawn inside the clip layer, and the final pop closes that layer.
Scene sample(double dx, std::shared_ptr<const ImageData> image = nullptr) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.3f, 0.4f, 1 }, std::nullopt,
      RoundedRect::create({ 10 + dx, 10, 60 + dx, 40 }, 6));
  s.stroke(Stroke {}, Affine::translate(3, 4), Gradient::linear({ 0, 0 }, { 1, 0 }, { { 0, {} }, { 1, {} } }),
      std::nullopt, Line { { 0, 0 }, { 5, 5 } });
  s.push_clip_layer(Affine::identity(), Rect { 0, 0, 100, 100 });
  s.draw_blurred_rounded_rect(Affine::identity(), { 5, 5, 20, 20 }, {}, 3, 2);
  if (image) s.draw_image(ImageBrush { image }, Affine::translate(50, 50));
  GlyphRun run;
  // Static, so the bytes outlive the returned scene that refers to them.
  static const std::uint8_t fake_font[4] = { 1, 2, 3, 4 };
  run.font = FontData::from_static(fake_font, 77);
  run.glyphs = { { 3, 1, 2 }, { 4, 9, 2 } };
  run.normalized_coords = { 100, -200 };
  s.draw_glyphs(run);
  s.pop_layer();
  return s;
}

// An unknown name adds a failure and returns 0 so that the test can go on. The names have to match
// those checked in EmptyStreamsShareTheFingerprintOfEmptyInput.
std::uint64_t stream(const std::array<StreamFingerprint, 6>& t, std::string_view name) {
  for (const auto& [n, v] : t) if (n == name) return v;
  ADD_FAILURE() << "no stream " << name;
  return 0;
}

TEST(Huella, EqualScenesGiveEqualFingerprints) {
  // Each side builds its own scene, so equality shows that addresses and leftover state do not
  // enter the hash.
  EXPECT_EQ(huella_escena(sample(0)), huella_escena(sample(0)));
  EXPECT_EQ(huella_por_tramo(sample(0)), huella_por_tramo(sample(0)));
  EXPECT_EQ(huella_escena(Scene {}), huella_escena(Scene {}));
  EXPECT_NE(huella_escena(sample(0)), huella_escena(Scene {}));
}

TEST(Huella, MovingAShapeChangesPathDataButNotDrawTags) {
  const auto a = huella_por_tramo(sample(0));
  const auto b = huella_por_tramo(sample(1));
  EXPECT_NE(huella_escena(sample(0)), huella_escena(sample(1)));
  EXPECT_NE(stream(a, "path_data"), stream(b, "path_data"));
  // The five other streams must stay equal: a move changes coordinates, not the kind or number of
  // segments.
  for (const char* same : { "path_tags", "draw_tags", "draw_data", "transforms", "resources" }) {
    EXPECT_EQ(stream(a, same), stream(b, same)) << same;
  }
}

TEST(Huella, EmptyStreamsShareTheFingerprintOfEmptyInput) {
  const auto t = huella_por_tramo(Scene {});
  // Hashing zero bytes with the same seed gives the value every stream of an empty scene must
  // have. The loop also fixes the order of the six names.
  const std::uint64_t empty = XXH3_64bits_withSeed(nullptr, 0, FINGERPRINT_SEED);
  const char* names[] = { "path_tags", "path_data", "draw_tags", "draw_data", "transforms", "resources" };
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].first, names[i]);
    EXPECT_EQ(t[i].second, empty) << names[i];
  }
}

TEST(Huella, NewImageDataWithTheSamePixelsChangesTheFingerprint) {
  // 16 bytes are 2 x 2 pixels of four bytes. Both images are made from them, so only their
  // identity can set the fingerprints apart.
  const std::vector<std::uint8_t> px(16, 200);
  auto a = ImageData::create(px, 2, 2);
  auto b = ImageData::create(px, 2, 2);
  EXPECT_EQ(huella_escena(sample(0, a)), huella_escena(sample(0, a)));
  EXPECT_NE(huella_escena(sample(0, a)), huella_escena(sample(0, b)));
  EXPECT_NE(stream(huella_por_tramo(sample(0, a)), "resources"), stream(huella_por_tramo(sample(0, b)), "resources"));
}

TEST(Huella, EveryResourceListCounts) {
  const Scene base = sample(0);
  // The scenes it makes differ in a single normalized coordinate, so a hash that left that list
  // out would give equal values.
  auto with_coords = [](std::int16_t c) {
    Scene s;
    GlyphRun run;
    static const std::uint8_t f[1] = { 0 };
    run.font = FontData::from_static(f, 5);
    run.glyphs = { { 1, 0, 0 } };
    run.normalized_coords = { c };
    s.draw_glyphs(run);
    return s;
  };
  EXPECT_NE(huella_escena(with_coords(1)), huella_escena(with_coords(2)));
  Scene open = sample(0);
  open.push_clip_layer(Affine::identity(), Rect { 0, 0, 1, 1 });
  // Copied before the pop, so the two scenes differ only in whether the last layer is closed.
  Scene closed = open;
  closed.pop_layer();
  EXPECT_NE(huella_escena(open), huella_escena(closed));
}

TEST(Huella, CoordsAreThePathWordsAsFloats) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color {}, std::nullopt, Rect { 1, 2, 3, 4 });
  const std::vector<float> c = coords_de_paths(s.encoding());
  // The four corners in order, (1, 2), (3, 2), (3, 4), (1, 4); the start point is not repeated at
  // the end.
  EXPECT_EQ(c, (std::vector<float> { 1, 2, 3, 2, 3, 4, 1, 4 }));
}

TEST(Huella, HashingAllocatesNothing) {
  const Scene s = sample(0, ImageData::create(std::vector<std::uint8_t>(16, 1), 2, 2));
  // Read after the scene and its image are built, so their allocations are not counted.
  const std::size_t before = g_allocations.load();
  // Collecting the results in sink keeps both calls in use.
  std::uint64_t sink = huella_escena(s);
  for (const auto& [name, v] : huella_por_tramo(s)) sink ^= v;
  EXPECT_EQ(g_allocations.load(), before);
  EXPECT_NE(sink, 0u);
}

}  // namespace
}  // namespace quorvel_raster
