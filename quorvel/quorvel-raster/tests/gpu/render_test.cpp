/*
 * Draws small scenes on a device opened without a display and compares the bytes that come back
 * with expected values. The usual path is headless() for the device, a renderer created on it,
 * target() for a texture, a render into its view, and gpu::read_texture for the pixels. The
 * staged-frame test stops earlier and compares the renderer's upload memory with a separate
 * Rasterizer, and the atlas test uses the device without a renderer. A test has to assert that the
 * device is valid before using it, because headless() reports a failure without ending the test.
 */
#include <gtest/gtest.h>

#include "quorvel_raster/atlas.hpp"
#include "quorvel_raster/renderer.hpp"

#include <gpu/live.hpp>

namespace quorvel_raster {
namespace {

using namespace vector;

// A failed creation is recorded as a non-fatal failure and an empty Hal comes back, since a
// function that returns a value cannot use ASSERT. Callers therefore check device.valid()
// themselves before going on.
quorvel_hal::Hal headless() {
  auto hal = quorvel_hal::Hal::new_con_display(nullptr, nullptr);
  EXPECT_TRUE(hal.has_value()) << (hal ? "" : quorvel_hal::display(hal.error()));
  return hal ? std::move(*hal) : quorvel_hal::Hal {};
}

// extra_usage is or-ed into the fixed flags. With 0 the texture cannot be a copy destination and
// the renderer takes its copy pass; with COPY_DST it writes directly, so tests that care about
// both paths call this twice. COPY_SRC is there for the read-back.
gpu::Texture target(const quorvel_hal::Hal& hal, std::uint32_t w, std::uint32_t h, std::uint32_t extra_usage = 0) {
  using namespace gpu::texture_usage;
  return hal.device.create_texture({ .label = "test-target",
      .size = { w, h },
      .format = gpu::TextureFormat::Rgba8Unorm,
      .usage = STORAGE_BINDING | RENDER_ATTACHMENT | TEXTURE_BINDING | COPY_SRC | extra_usage });
}

// A renderer whose banner line is swallowed.
tl::expected<Renderer, RasterError> quiet_renderer(const quorvel_hal::Hal& hal) {
  // The capture has to be closed before returning, on failure too, because gtest allows only one
  // stderr capture at a time and a later test opens its own.
  testing::internal::CaptureStderr();
  auto renderer = Renderer::create(hal);
  (void)testing::internal::GetCapturedStderr();
  return renderer;
}

TEST(RendererGpu, RendersIntoAViewAndReadsBack) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  testing::internal::CaptureStderr();
  auto renderer = Renderer::create(hal);
  const std::string banner = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(renderer.has_value()) << debug(renderer.error());
  // rfind with start position 0 can match only at the very beginning, so this is a prefix check
  // that does not scan the rest of the banner.
  EXPECT_EQ(banner.rfind("quorvel-raster: ", 0), 0u) << banner;
  EXPECT_NE(banner.find(" sobre "), std::string::npos);
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 1);

  // A target that takes copies (as a frame's intermediate does) is written directly; one that
  // does not goes through the copy pass. Both must show the same pixels.
  for (std::uint32_t extra : { 0u, gpu::texture_usage::COPY_DST }) {
  SCOPED_TRACE(extra);
  const gpu::Texture tex = target(hal, 300, 200, extra);
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, Rect { 10, 20, 110, 70 });
  quorvel_hal::Frame frame;
  // Only the first intermediate is filled in; it is the one the pixels are read from. The second
  // stays empty.
  frame.intermediates = std::make_shared<quorvel_hal::Intermediates>(
      quorvel_hal::Intermediate { .texture = tex, .view = tex.create_view() }, quorvel_hal::Intermediate {});
  frame.width = 300;
  frame.height = 200;
  auto ok = renderer->render(hal, scene, frame, Color { 0, 0, 1, 1 });
  ASSERT_TRUE(ok.has_value()) << debug(ok.error());
  auto pixels = gpu::read_texture(hal.device, hal.queue, tex);
  ASSERT_TRUE(pixels.has_value());
  // Four bytes per pixel and no row padding: 300 * 200 * 4 = 240000 bytes. The index arithmetic in
  // `at` relies on this tight packing.
  ASSERT_EQ(pixels->size(), 300u * 200 * 4);
  // Gives the address of a pixel's red byte, with green, blue and alpha after it. For (50, 40) the
  // offset is (40 * 300 + 50) * 4 = 48200, a point inside the rectangle that spans x 10 to 110 and
  // y 20 to 70.
  auto at = [&](int x, int y) { return &(*pixels)[(std::size_t(y) * 300 + x) * 4]; };
  EXPECT_EQ(at(50, 40)[0], 255);
  EXPECT_EQ(at(50, 40)[2], 0);
  EXPECT_EQ(at(299, 199)[2], 255);  // the last pixel is rendered too
  EXPECT_EQ(at(299, 199)[3], 255);
  EXPECT_EQ(at(5, 5)[2], 255);
  EXPECT_EQ(at(5, 5)[0], 0);
  }
}

TEST(RendererGpu, RejectsTargetsThatDoNotFit) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  auto renderer = quiet_renderer(hal);
  ASSERT_TRUE(renderer.has_value());
  const gpu::TextureView small = target(hal, 32, 32).create_view();
  // Only the width is too large, 64 against 32, while the height of 16 fits, so one bad axis must
  // be enough for a refusal.
  auto too_big = renderer->render_to_view(hal, Scene {}, small, 64, 16, Color {});
  ASSERT_FALSE(too_big.has_value());
  EXPECT_EQ(too_big.error().kind, RasterErrorKind::Render);
  EXPECT_EQ(display(too_big.error()).rfind("raster render: ", 0), 0u);
  using namespace gpu::texture_usage;
  // The size matches the 8 x 8 request exactly, so the refusal can only come from the format or
  // from the usage flags, which lack storage binding.
  const gpu::Texture wrong = hal.device.create_texture(
      { .label = "bgra", .size = { 8, 8 }, .format = gpu::TextureFormat::Bgra8Unorm, .usage = RENDER_ATTACHMENT });
  EXPECT_FALSE(renderer->render_to_view(hal, Scene {}, wrong.create_view(), 8, 8, Color {}).has_value());
  // A smaller render into a larger view leaves the rest transparent.
  const gpu::Texture big = target(hal, 16, 16);
  ASSERT_TRUE(renderer->render_to_view(hal, Scene {}, big.create_view(), 8, 8, Color { 1, 1, 1, 1 }).has_value());
  auto pixels = gpu::read_texture(hal.device, hal.queue, big);
  ASSERT_TRUE(pixels.has_value());
  // Both indices pick the alpha byte. Pixel (3, 3) lies inside the 8 x 8 render and is opaque from
  // the white base; pixel (12, 12) lies outside it and must be 0.
  EXPECT_EQ((*pixels)[(3 * 16 + 3) * 4 + 3], 255);
  EXPECT_EQ((*pixels)[(12 * 16 + 12) * 4 + 3], 0);
}

// Frames of changing size into one target: whatever an earlier, larger frame drew must not show
// outside a later, smaller one, whichever upload memory the frame lands in.
TEST(RendererGpu, OutsideASmallerSceneStaysTransparentEveryFrame) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  auto renderer = quiet_renderer(hal);
  ASSERT_TRUE(renderer.has_value());
  struct Size {
    std::uint32_t w, h;
  };
  for (std::uint32_t extra : { 0u, gpu::texture_usage::COPY_DST }) {
    SCOPED_TRACE(extra);
    const gpu::Texture tex = target(hal, 16, 12, extra);
    // The order matters: two full frames fill the target, then the size shrinks in width alone, in
    // height alone and in both, and a repeat of 3 x 4 comes before the return to full size. Each
    // smaller frame follows one that left opaque pixels beyond its edge.
    for (const Size size : { Size { 16, 12 }, Size { 16, 12 }, Size { 8, 12 }, Size { 16, 5 }, Size { 3, 4 },
             Size { 3, 4 }, Size { 16, 12 } }) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
      ASSERT_TRUE(renderer->render_to_view(hal, Scene {}, tex.create_view(), size.w, size.h, Color { 1, 1, 1, 1 })
                      .has_value());
      auto pixels = gpu::read_texture(hal.device, hal.queue, tex);
      ASSERT_TRUE(pixels.has_value());
      for (std::uint32_t y = 0; y < 12; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
          // The scene is empty and the base is opaque white, so alpha alone tells the cases apart.
          // For size 8 x 12, x = 7 must give 255 and x = 8 must give 0.
          const bool inside = x < size.w && y < size.h;
          ASSERT_EQ((*pixels)[(y * 16 + x) * 4 + 3], inside ? 255 : 0) << x << "," << y;
        }
      }
    }
  }
}

// Upload memory that still holds an earlier frame gets only the changed boxes drawn again; it
// must hold exactly what a whole rasterisation gives, frame after frame, in both byte orders
// and after a base colour changes. So must images that take the staged pixels only where
// `changed_since` says they differ from the earlier frame the image holds (three images in
// turn, as a swap chain hands them out).
TEST(RendererGpu, StagedFramesEqualWholeRasterisations) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  auto renderer = quiet_renderer(hal);
  ASSERT_TRUE(renderer.has_value());
  constexpr std::uint32_t WIDTH = 80, HEIGHT = 60;
  struct Box {
    double x, y, w, h;
    int colour;
  };
  std::vector<Box> boxes;
  // A fixed start value repeats the same run of changes on every execution, so a failing frame can
  // be reproduced. It must not be zero, because shifts and xors of zero stay zero.
  std::uint64_t z = 0x2545F4914F6CDD1DULL;
  // Steps the generator and reduces it to 0 .. n - 1; n must be positive. Each call advances z, so
  // adding or removing one call changes all the frames after it.
  const auto below = [&](int n) {
    z ^= z << 13;
    z ^= z >> 7;
    z ^= z << 17;
    return int(z % std::uint64_t(n));
  };
  for (int i = 0; i < 12; ++i) {
    // Positions fall on quarter and half pixels, which gives partly covered edges. Boxes may also
    // overhang the picture: x up to 69.75 plus a width of up to 22 reaches 91.75, past the 80
    // columns.
    boxes.push_back({ below(70) + 0.25 * below(4), below(50) + 0.5 * below(2), 3.0 + below(20), 3.0 + below(16), below(4) });
  }
  // Two of the colours are translucent, so drawing a box again over its old pixels without
  // clearing them first would blend it twice and show up in the comparison.
  static constexpr Color COLOURS[] = { { 1, 0, 0, 1 }, { 0, 1, 0, 0.6f }, { 0, 0, 1, 1 }, { 1, 1, 1, 0.5f } };
  Rasterizer fresh;
  // Stands in for one swap-chain image: its bytes and the serial of the staged frame they came
  // from, 0 while it holds none.
  struct Image {
    std::uint64_t serial { 0 };
    std::vector<std::uint8_t> pixels {};
  };
  std::array<Image, 3> images {};
  int partial_copies = 0;
  for (int frame = 0; frame < 40; ++frame) {
    Box& b = boxes[std::size_t(below(int(boxes.size())))];
    // One box changes per frame: about one time in three its colour, otherwise its place, by -3 to
    // 3 in x and -1 to 1 in y. The draw may pick the same colour or a zero move, so a frame can
    // equal the one before.
    if (below(3) == 0) {
      b.colour = below(4);
    } else {
      b.x += below(7) - 3;
      b.y += 0.5 * (below(5) - 2);
    }
    Scene scene;
    for (const Box& k : boxes) {
      scene.fill(FillRule::NonZero, Affine::identity(), COLOURS[k.colour], std::nullopt,
          RoundedRect::create(Rect { k.x, k.y, k.x + k.w, k.y + k.h }, 2));
    }
    // Frames 30 to 39 have a grey base, which alters pixels that no box touches.
    const Color base = frame < 30 ? Color { 0, 0, 0, 1 } : Color { 0.2f, 0.2f, 0.2f, 1 };
    // Frames 6, 13, 20, 27 and 34 use the other byte order, so upload memory and images also have
    // to cope with a switch there and back.
    const PixelOrder order = frame % 7 == 6 ? PixelOrder::Bgra : PixelOrder::Rgba;
    auto staged = renderer->stage(hal, scene, { WIDTH, HEIGHT }, WIDTH, HEIGHT, base, order);
    ASSERT_TRUE(staged.has_value()) << "frame " << frame;
    const std::uint32_t row = renderer->renderer.bytes_per_row();
    const std::span<const std::uint8_t> kept = renderer->renderer.memory(*staged).mapped();
    // Sized by the renderer's row length so both buffers share the same offsets. A row may be
    // longer than its 80 * 4 = 320 pixel bytes, and the comparisons stop at 320 because the
    // padding carries no pixels.
    std::vector<std::uint8_t> whole(std::size_t(row) * HEIGHT);
    ASSERT_TRUE(fresh.render_into(scene, { base, WIDTH, HEIGHT, order }, whole, row).has_value());
    for (std::uint32_t y = 0; y < HEIGHT; ++y) {
      ASSERT_TRUE(std::equal(whole.begin() + y * row, whole.begin() + y * row + WIDTH * 4, kept.begin() + y * row))
          << "frame " << frame << " row " << y;
    }
    // With three images in turn, image 0 takes frames 0, 3, 6 and so on, so the changed rectangles
    // have to cover three frames of changes and not just the last one.
    Image& image = images[std::size_t(frame) % images.size()];
    const auto changed = renderer->renderer.changed_since(image.serial, *staged);
    // No value means the two frames cannot be compared, and everything is copied. The first visit
    // to an image needs this branch, because it also gives the pixel vector its size for later
    // partial copies.
    if (!changed) {
      image.pixels.assign(kept.begin(), kept.end());
    } else {
      ++partial_copies;
      for (const gpu::TexelRect& r : *changed) {
        ASSERT_LE(r.x + r.width, WIDTH);
        ASSERT_LE(r.y + r.height, HEIGHT);
        for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
          const std::size_t at = std::size_t(y) * row + std::size_t(r.x) * 4;
          std::copy_n(kept.begin() + std::ptrdiff_t(at), std::size_t(r.width) * 4, image.pixels.begin() + std::ptrdiff_t(at));
        }
      }
    }
    // Set only after changed_since has been asked with the old serial; updating it earlier would
    // compare the staged frame with itself.
    image.serial = staged->serial;
    for (std::uint32_t y = 0; y < HEIGHT; ++y) {
      ASSERT_TRUE(std::equal(whole.begin() + y * row, whole.begin() + y * row + WIDTH * 4, image.pixels.begin() + y * row))
          << "frame " << frame << " row " << y << " of an image updated in its changed rectangles";
    }
  }
  // Without this the test could pass on full copies alone and prove nothing about the rectangles.
  EXPECT_GT(partial_copies, 20);
}

// A rebuild after a device loss carries the renderer over to the new device: it draws there,
// through both the direct and the copy path, its banner line is written again, and the old
// device can go at once, nothing of the renderer being left on it.
TEST(RendererGpu, MovedToANewDeviceItDrawsThereAndLeavesNothingOnTheOld) {
  // Counts are compared with this starting point rather than with zero, so objects alive before
  // the test do not matter.
  const gpu::LiveObjects before = gpu::live_objects();
  // Held in an optional so that the old device can be destroyed in the middle of the test while
  // the renderer lives on.
  auto first = std::make_optional(headless());
  ASSERT_TRUE(first->device.valid());
  auto renderer = quiet_renderer(*first);
  ASSERT_TRUE(renderer.has_value());
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, Rect { 2, 2, 10, 6 });
  // The target is local to each call, so no texture of the test is left on the old device when it
  // goes. A failed read-back returns an empty vector, which the size check on `direct` catches.
  const auto draw = [&](const quorvel_hal::Hal& hal, std::uint32_t extra) {
    const gpu::Texture tex = target(hal, 16, 8, extra);
    auto ok = renderer->render_to_view(hal, scene, tex.create_view(), 16, 8, Color { 0, 0, 1, 1 });
    EXPECT_TRUE(ok.has_value()) << (ok ? "" : debug(ok.error()));
    auto pixels = gpu::read_texture(hal.device, hal.queue, tex);
    return pixels ? *pixels : std::vector<std::uint8_t> {};
  };
  const std::vector<std::uint8_t> direct = draw(*first, 0);
  const std::vector<std::uint8_t> copied = draw(*first, gpu::texture_usage::COPY_DST);
  ASSERT_EQ(direct.size(), 16u * 8 * 4);
  EXPECT_EQ(direct[(4 * 16 + 5) * 4 + 0], 255);  // inside the red rectangle
  EXPECT_EQ(direct[(7 * 16 + 15) * 4 + 2], 255);  // the blue base

  const quorvel_hal::Hal second = headless();
  ASSERT_TRUE(second.device.valid());
  testing::internal::CaptureStderr();
  auto moved = renderer->move_to(second);
  const std::string banner = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(moved.has_value()) << debug(moved.error());
  EXPECT_EQ(banner.rfind("quorvel-raster: ", 0), 0u) << banner;
  (void)first->queue.wait_idle();
  // Comes after the wait for the old queue, so no submitted work is still running when the device
  // goes.
  first.reset();
  const gpu::LiveObjects after = gpu::live_objects();
  // One device more than at the start is the second one; two more would mean that something still
  // holds the first. The early-destruction count must not rise either.
  EXPECT_EQ(after[gpu::ObjectKind::Device], before[gpu::ObjectKind::Device] + 1) << gpu::describe(after);
  EXPECT_EQ(after.parents_destroyed_early, before.parents_destroyed_early) << gpu::describe(after);
  // Byte for byte the same picture as on the first device, which shows that the pipelines and
  // buffers were set up anew and not merely accepted.
  EXPECT_EQ(draw(second, 0), direct);
  EXPECT_EQ(draw(second, gpu::texture_usage::COPY_DST), copied);
}

// Moving onto no device fails and leaves the renderer drawing where it did.
TEST(RendererGpu, AFailedMoveLeavesTheRendererAsItWas) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  auto renderer = quiet_renderer(hal);
  ASSERT_TRUE(renderer.has_value());
  // Calls the inner renderer directly with an empty device; the wrapper's move takes a whole Hal.
  ASSERT_FALSE(renderer->renderer.move_to(gpu::Device {}).has_value());
  const gpu::Texture tex = target(hal, 4, 4);
  ASSERT_TRUE(renderer->render_to_view(hal, Scene {}, tex.create_view(), 4, 4, Color { 1, 1, 1, 1 }).has_value());
  auto pixels = gpu::read_texture(hal.device, hal.queue, tex);
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ((*pixels)[3], 255);
}

TEST(AtlasGpu, ZeroSizeMakesOnePixelAndShortImagesWriteOneLine) {
  const quorvel_hal::Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  const gpu::BindGroupLayout layout = hal.device.create_bind_group_layout("test-atlas-bgl",
      { { .binding = 0, .visibility = gpu::shader_stage::FRAGMENT, .kind = gpu::BindingKind::SampledTexture },
          { .binding = 1, .visibility = gpu::shader_stage::FRAGMENT, .kind = gpu::BindingKind::Sampler } });
  const gpu::Sampler sampler = hal.device.create_sampler({ .label = "test-atlas-sampler" });
  const AtlasTextura one = AtlasTextura::create(hal.device, layout, sampler, 0);
  EXPECT_EQ(one.size, 1u);
  EXPECT_EQ(one.texture.size().width, 1u);
  EXPECT_EQ(one.texture.format(), gpu::TextureFormat::R8Unorm);
  EXPECT_TRUE(one.bind_group.valid());

  const AtlasTextura atlas = AtlasTextura::create(hal.device, layout, sampler, 256);
  // Validation errors raised by the uploads are collected here, and the pop below must find none:
  // bad rectangles have to be dealt with before they reach the device.
  hal.device.push_error_scope(gpu::ErrorFilter::Validation);
  testing::internal::CaptureStderr();
  // 250 + 20 = 270 passes the 256 edge, so only 6 columns fit. The overhang must cause neither a
  // validation error nor a message.
  atlas.subir(hal.queue, std::vector<std::uint8_t>(256 * 256), 250, 0, 20, 4);
  atlas.subir(hal.queue, std::vector<std::uint8_t>(100), 0, 0, 16, 16);  // too short
  atlas.subir(hal.queue, std::vector<std::uint8_t>(100), 256, 0, 1, 1);  // outside: nothing, silently
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(hal.device.pop_error_scope().has_value());
  // Exactly one line for three uploads: it belongs to the short image, while the overhanging and
  // the outside rectangles stay quiet.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("quorvel-raster: ", 0), 0u);
}

}  // namespace
}  // namespace quorvel_raster
