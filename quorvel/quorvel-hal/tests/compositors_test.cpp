/*
 * Checks the arithmetic behind the compositing passes and then the passes themselves, comparing
 * pixels read back from real textures. The PassMaths tests need no device: they compare
 * rectangles, radii and a text switch with fixed results. The Pasadas tests share one path: upload
 * a known image, record a compositor's work into a command encoder, submit it, then read the
 * target back. Submission has to come before the read, because the compositors only record into
 * the encoder they are given. Comparisons allow a difference of 1 where blending or filtering
 * rounds, and are exact for pixels that must stay untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture.hpp"
#include "quorvel_hal/compositors.hpp"
#include "quorvel_hal/hal.hpp"

using namespace quorvel_hal;

namespace {

using Pixels = std::vector<std::uint8_t>;

// Gives each test its own Hal, so no device state carries over from one test to the next.
class Pasadas : public ::testing::Test {
 protected:
  // Both display arguments are null, so no window is involved. A failed ASSERT here makes
  // GoogleTest skip the test body, which would otherwise use an empty hal_.
  void SetUp() override {
    auto hal = Hal::new_con_display(nullptr, nullptr);
    ASSERT_TRUE(hal.has_value());
    hal_ = std::move(*hal);
  }

  // The usage flags cover both roles a texture has in these tests: sampled as a source or drawn to
  // as a target, with copies in for the upload and out for the read-back. The pixels must be
  // tightly packed RGBA, w * 4 bytes per row, with h rows.
  gpu::Texture textura(std::uint32_t w, std::uint32_t h, const Pixels& pixels) {
    using namespace gpu::texture_usage;
    gpu::Texture t = hal_.device.create_texture({ .label = "test",
                                                  .size = { w, h },
                                                  .format = gpu::TextureFormat::Rgba8Unorm,
                                                  .usage = TEXTURE_BINDING | RENDER_ATTACHMENT | COPY_SRC | COPY_DST });
    hal_.queue.write_texture(t, { 0, 0, w, h }, pixels, w * 4);
    return t;
  }

  // A failed read marks the test as failed and gives back an empty vector instead of stopping
  // here.
  Pixels leer(const gpu::Texture& t) {
    auto pixels = gpu::read_texture(hal_.device, hal_.queue, t);
    EXPECT_TRUE(pixels.has_value());
    return pixels ? *pixels : Pixels {};
  }

  // Finishing the encoder closes it, so all passes of a test must be recorded before this call.
  void enviar(gpu::CommandEncoder& encoder) { hal_.queue.submit({ encoder.finish() }); }

  Hal hal_;
};

Pixels relleno(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  Pixels p;
  for (std::uint32_t i = 0; i < w * h; ++i) p.insert(p.end(), c.begin(), c.end());
  return p;
}

// A deterministic pattern with every channel varying.
Pixels noise(std::uint32_t w, std::uint32_t h) {
  Pixels p;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The casts keep the low 8 bits, so red at x = 7, y = 0 is 259 - 256 = 3. Neighbouring
      // pixels therefore differ sharply, which makes a blur or a stray write visible. Alpha stays
      // at 255.
      p.push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
      p.push_back(static_cast<std::uint8_t>(x * 5 + y * 71));
      p.push_back(static_cast<std::uint8_t>(x * y + 13));
      p.push_back(255);
    }
  }
  return p;
}

// The right and bottom edges are exclusive: a rectangle at x = 10 of width 9 holds columns 10 to
// 18.
bool dentro(std::uint32_t x, std::uint32_t y, gpu::ScissorRect r) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The offset counts bytes, not pixels: pixel i starts at i * 4. The checks are not fatal, so one
// call can report several wrong channels.
void expect_near(const Pixels& got, std::size_t at, std::array<int, 4> want, int tolerance, const std::string& what) {
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_NEAR(got[at + ch], want[ch], tolerance) << what << " channel " << ch;
  }
}

// The result is left, top, right, bottom, with y pointing up. For x = 320 of 640, left is 2 * 320
// / 640 - 1 = 0; for y = 240 of 480, top is 1 - 2 * 240 / 480 = 0, and the far corner lands on 1,
// -1.
TEST(PassMaths, NdcOfPixelRectangles) {
  const auto whole = ndc_from_rect(0, 0, 640, 480, 640, 480);
  EXPECT_EQ(whole, (std::array<float, 4> { -1, 1, 1, -1 }));
  const auto quarter = ndc_from_rect(320, 240, 320, 240, 640, 480);
  EXPECT_EQ(quarter, (std::array<float, 4> { 0, 0, 1, -1 }));
  const auto zero_target = ndc_from_rect(0, 0, 1, 1, 0, 0);  // treated as 1 x 1
  EXPECT_EQ(zero_target, (std::array<float, 4> { -1, 1, 1, -1 }));
}

TEST(PassMaths, PixelRectangleTable) {
  struct Case {
    float x, y, w, h;
    std::optional<gpu::ScissorRect> expected;
  };
  // All cases use a 100 x 100 target. A negative origin loses the part outside: -10 with width 30
  // ends at 20, so 0 to 20 remains. In the fractional case the origin rounds down to 1, and the
  // right edge 1.7 + 3.9 = 5.6 ends at 5, giving width 4. The 1e30 case has to be limited while
  // still a float, since converting such a value to an integer is undefined.
  const Case cases[] = {
    { -10, -10, 30, 30, gpu::ScissorRect { 0, 0, 20, 20 } },
    { 10, 20, 30, 40, gpu::ScissorRect { 10, 20, 30, 40 } },
    { 1.7F, 2.2F, 3.9F, 4.0F, gpu::ScissorRect { 1, 2, 4, 4 } },
    { 90, 90, 50, 50, gpu::ScissorRect { 90, 90, 10, 10 } },
    { 0, 0, 1e30F, 1e30F, gpu::ScissorRect { 0, 0, 100, 100 } },
    { 100, 0, 10, 10, std::nullopt },   // wholly outside
    { -50, -50, 20, 20, std::nullopt },  // wholly outside
    { 10, 10, 0, 10, std::nullopt },     // zero width
    { 10, 10, 10, -5, std::nullopt },    // negative height
    { NAN, 0, 10, 10, std::nullopt },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
    auto got = pixel_rect(100, 100, c.x, c.y, c.w, c.h);
    // Fatal on a mismatch, so that the fields below are read only when both sides hold a
    // rectangle.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->x, c.expected->x);
      EXPECT_EQ(got->y, c.expected->y);
      EXPECT_EQ(got->width, c.expected->width);
      EXPECT_EQ(got->height, c.expected->height);
    }
  }
}

TEST(PassMaths, BlurRadiusRules) {
  // The expected radius is three sigmas rounded up and capped at 32: 2.5 gives 7.5 and so 8, 10.5
  // gives 31.5 and so 32, while 20 would give 60 and is cut to 32.
  const std::pair<float, std::uint32_t> cases[] = { { 1, 3 }, { 20, 32 }, { 0.1F, 1 }, { 10, 30 }, { 10.5F, 32 }, { 2.5F, 8 } };
  for (auto [sigma, radius] : cases) {
    EXPECT_EQ(blur_radius(sigma), radius) << sigma;
  }
}

// Only the word "straight" turns the mode on, ignoring case and surrounding blanks; an unset,
// empty or different value leaves it premultiplied.
TEST(PassMaths, StraightBlendSwitch) {
  EXPECT_FALSE(straight_blend_from(std::nullopt));
  EXPECT_FALSE(straight_blend_from("premultiplied"));
  EXPECT_FALSE(straight_blend_from(""));
  EXPECT_TRUE(straight_blend_from("straight"));
  EXPECT_TRUE(straight_blend_from(" StRaIgHt\t"));
}

TEST_F(Pasadas, OverlayBlendTableInBothModes) {
  struct Case {
    std::array<std::uint8_t, 4> source, target;
    std::array<int, 4> premultiplied, straight;
  };
  // Premultiplied mode adds the source as it is to the target times (1 - alpha). In the last row
  // red is 200 * 127 / 255, about 100, and green stays 64. Straight mode first scales the source
  // colour by its alpha, so green becomes 64 * 128 / 255, about 32. Alpha itself is not scaled:
  // the first row keeps 128 in both modes, where scaling would leave 64.
  const Case cases[] = {
    { { 255, 0, 0, 128 }, { 0, 0, 0, 0 }, { 255, 0, 0, 128 }, { 128, 0, 0, 128 } },
    { { 0, 0, 0, 0 }, { 10, 20, 30, 40 }, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
    { { 10, 200, 30, 255 }, { 90, 90, 90, 255 }, { 10, 200, 30, 255 }, { 10, 200, 30, 255 } },
    { { 0, 64, 0, 128 }, { 200, 0, 0, 255 }, { 100, 64, 0, 255 }, { 100, 32, 0, 255 } },
  };
  // The cast gives both list entries the same type; a bare nullptr beside a string literal would
  // not let the list's type be deduced.
  for (const char* mode : { static_cast<const char*>(nullptr), "Straight" }) {
    SCOPED_TRACE(mode == nullptr ? "premultiplied" : "straight");
    // Set before the compositor is created, since its mode is checked straight afterwards. A null
    // mode unsets the variable, so a value inherited from the environment cannot alter the
    // premultiplied round.
    hal_test::Variable blend("QUORVEL_OVERLAY_BLEND", mode);
    OverlayCompositor overlay = OverlayCompositor::create(hal_.device);
    EXPECT_EQ(overlay.straight_alpha(), mode != nullptr);
    Pixels source;
    Pixels target;
    for (const Case& c : cases) {
      source.insert(source.end(), c.source.begin(), c.source.end());
      target.insert(target.end(), c.target.begin(), c.target.end());
    }
    // All cases sit side by side in one row of pixels, so a single composite covers them. Source
    // and target have equal sizes, which keeps case i at pixel i.
    const auto n = static_cast<std::uint32_t>(std::size(cases));
    gpu::Texture src = textura(n, 1, source);
    gpu::Texture dst = textura(n, 1, target);
    gpu::CommandEncoder encoder = hal_.device.create_command_encoder("overlay");
    overlay.composite(hal_.device, hal_.queue, encoder, dst.create_view(), src.create_view());
    enviar(encoder);
    const Pixels got = leer(dst);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      expect_near(got, i * 4, mode == nullptr ? cases[i].premultiplied : cases[i].straight, 1,
                  "case " + std::to_string(i));
    }
  }
}

// Both rectangles are recorded before either is drawn, so each draw must keep its own position. If
// the second call replaced the first one's parameters, the upper left square would stay empty.
TEST_F(Pasadas, TwoOverlayRectanglesInOneSubmission) {
  OverlayCompositor overlay = OverlayCompositor::create(hal_.device);
  gpu::Texture green = textura(1, 1, { 0, 255, 0, 255 });
  gpu::Texture dst = textura(8, 8, relleno(8, 8, { 0, 0, 0, 0 }));
  gpu::CommandEncoder encoder = hal_.device.create_command_encoder("two");
  overlay.composite_rect(hal_.device, hal_.queue, encoder, dst.create_view(), green.create_view(), 0, 0, 4, 4, 8, 8);
  overlay.composite_rect(hal_.device, hal_.queue, encoder, dst.create_view(), green.create_view(), 4, 4, 4, 4, 8, 8);
  enviar(encoder);
  const Pixels got = leer(dst);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool covered = (x < 4 && y < 4) || (x >= 4 && y >= 4);
      EXPECT_EQ(got[(y * 8 + x) * 4 + 1], covered ? 255 : 0) << x << "," << y;
    }
  }
}

TEST_F(Pasadas, BlurRecordsNothingWithoutSigmaOrArea) {
  BlurCompositor blur = BlurCompositor::create(hal_.device);
  const Pixels pattern = noise(16, 16);
  gpu::Texture target = textura(16, 16, pattern);
  gpu::CommandEncoder encoder = hal_.device.create_command_encoder("nothing");
  // The calls cover, in order, a zero sigma, a negative sigma, a rectangle wholly outside the
  // target, a rectangle without width and a target without width.
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 16, 16, 0, 0, 16, 16, 0.0F);
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 16, 16, 0, 0, 16, 16, -2.0F);
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 16, 16, 20, 20, 5, 5, 2.0F);
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 16, 16, 4, 4, 0, 5, 2.0F);
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 0, 16, 0, 0, 16, 16, 2.0F);
  // No scratch texture means that each call returned before allocating anything, not merely that
  // it drew nothing visible.
  EXPECT_FALSE(blur.scratch().has_value());
  enviar(encoder);
  EXPECT_EQ(leer(target), pattern);
}

TEST_F(Pasadas, BlurKeepsAUniformColourAndTheOutsideUntouched) {
  // Scratch rows outside the rectangle start at zero: a vertical pass reading them unfilled
  // would darken the rectangle's top and bottom rows.
  BlurCompositor blur = BlurCompositor::create(hal_.device);
  gpu::Texture flat = textura(32, 32, relleno(32, 32, { 200, 100, 50, 255 }));
  // The second rectangle ends at row 20 + 12 = 32, so it also covers the bottom border of the
  // target.
  for (auto rect : { gpu::ScissorRect { 8, 8, 16, 16 }, gpu::ScissorRect { 2, 20, 10, 12 } }) {
    gpu::CommandEncoder encoder = hal_.device.create_command_encoder("flat");
    blur.blur(hal_.device, hal_.queue, encoder, flat.create_view(), 32, 32, static_cast<float>(rect.x),
              static_cast<float>(rect.y), static_cast<float>(rect.width), static_cast<float>(rect.height), 3.0F);
    enviar(encoder);
    const Pixels got = leer(flat);
    for (std::size_t i = 0; i < got.size(); i += 4) {
      expect_near(got, i, { 200, 100, 50, 255 }, 1, "pixel " + std::to_string(i / 4));
    }
  }
  ASSERT_TRUE(blur.scratch().has_value());
  // The scratch texture has the target's width, not that of the blurred rectangle, which was 16
  // and then 10.
  EXPECT_EQ(blur.scratch()->width, 32U);

  const Pixels pattern = noise(32, 32);
  gpu::Texture noisy = textura(32, 32, pattern);
  // Must match the numbers passed to blur below, because it decides which pixels count as outside.
  const gpu::ScissorRect rect { 10, 6, 9, 13 };
  gpu::CommandEncoder encoder = hal_.device.create_command_encoder("noisy");
  blur.blur(hal_.device, hal_.queue, encoder, noisy.create_view(), 32, 32, 10, 6, 9, 13, 2.0F);
  enviar(encoder);
  const Pixels got = leer(noisy);
  std::size_t changed = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::size_t at = (y * 32 + x) * 4;
      const bool same = std::equal(got.begin() + at, got.begin() + at + 4, pattern.begin() + at);
      if (!dentro(x, y, rect)) {
        EXPECT_TRUE(same) << "outside pixel " << x << "," << y << " was written";
      } else if (!same) {
        ++changed;
      }
    }
  }
  // The rectangle has 9 * 13 = 117 pixels and more than 58 must change. Not all are required to,
  // since a blurred pixel can land on its old value by chance.
  EXPECT_GT(changed, rect.width * rect.height / 2);
}

// Columns 0 to 15 are black and 16 to 31 white. Sigma 2 gives a radius of 6, so the outermost
// columns must keep their exact values; a blur that mixed in black from beyond the right border
// would darken column 31.
TEST_F(Pasadas, BlurSpreadsAnEdgeSymmetrically) {
  BlurCompositor blur = BlurCompositor::create(hal_.device);
  Pixels edge;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::uint8_t v = x < 16 ? 0 : 255;
      edge.insert(edge.end(), { v, v, v, 255 });
    }
  }
  gpu::Texture target = textura(32, 8, edge);
  gpu::CommandEncoder encoder = hal_.device.create_command_encoder("edge");
  blur.blur(hal_.device, hal_.queue, encoder, target.create_view(), 32, 8, 0, 0, 32, 8, 2.0F);
  enviar(encoder);
  const Pixels got = leer(target);
  auto red = [&](std::uint32_t x, std::uint32_t y) { return static_cast<int>(got[(y * 32 + x) * 4]); };
  EXPECT_EQ(red(0, 4), 0);
  EXPECT_EQ(red(31, 4), 255);
  EXPECT_GT(red(15, 4), 40);
  EXPECT_LT(red(16, 4), 215);
  EXPECT_NEAR(red(15, 4) + red(16, 4), 255, 2);  // symmetric about the edge
  // Brightness may not fall from left to right, which rules out ringing or misplaced samples.
  for (std::uint32_t x = 1; x < 32; ++x) {
    EXPECT_GE(red(x, 4), red(x - 1, 4));
  }
  // The image does not vary vertically, so any difference between rows would come from the
  // vertical pass, most likely at the top or bottom.
  for (std::uint32_t y = 0; y < 8; ++y) {
    EXPECT_EQ(red(15, y), red(15, 4)) << "rows differ at " << y;
  }
}

TEST_F(Pasadas, ColorMatrixTable) {
  ColorFilterCompositor filter = ColorFilterCompositor::create(hal_.device);
  // Four rows of five, one row per output channel: factors for red, green, blue and alpha, then an
  // offset on a 0 to 1 scale. Index 4 is thus the offset of red, and 0.5 adds 127.5 steps: 50
  // becomes about 178, while 200 would pass 255 and is clamped.
  const std::array<float, 20> identity { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
  std::array<float, 20> plus_red = identity;
  plus_red[4] = 0.5F;
  const std::array<float, 20> swap_rb { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
  struct Case {
    const char* name;
    std::array<float, 20> matrix;
    std::array<std::uint8_t, 4> in;
    std::array<int, 4> out;
  };
  // The identity case has blue 250 above alpha 77, so a filter that limited colours to their alpha
  // would fail it.
  const Case cases[] = {
    { "identity", identity, { 12, 130, 250, 77 }, { 12, 130, 250, 77 } },
    { "red + 0.5 saturates", plus_red, { 200, 10, 20, 255 }, { 255, 10, 20, 255 } },
    { "red + 0.5", plus_red, { 50, 10, 20, 255 }, { 178, 10, 20, 255 } },
    { "swap red and blue", swap_rb, { 10, 20, 30, 40 }, { 30, 20, 10, 40 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The background is rebuilt for each case, and only the rectangle is filled with the input
    // colour. The same vector later serves as the reference for the pixels outside.
    Pixels pixels = noise(12, 10);
    const gpu::ScissorRect rect { 3, 2, 5, 4 };
    for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
      for (std::uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
        std::copy(c.in.begin(), c.in.end(), pixels.begin() + (y * 12 + x) * 4);
      }
    }
    gpu::Texture target = textura(12, 10, pixels);
    gpu::CommandEncoder encoder = hal_.device.create_command_encoder("filter");
    filter.apply(hal_.device, hal_.queue, encoder, target.create_view(), 12, 10, 3, 2, 5, 4, c.matrix);
    enviar(encoder);
    const Pixels got = leer(target);
    for (std::uint32_t y = 0; y < 10; ++y) {
      for (std::uint32_t x = 0; x < 12; ++x) {
        const std::size_t at = (y * 12 + x) * 4;
        if (dentro(x, y, rect)) {
          expect_near(got, at, c.out, 1, "inside");
        } else {
          // Fatal, unlike the check inside, so a filter that ignores the rectangle stops at the
          // first stray pixel instead of reporting each one.
          ASSERT_TRUE(std::equal(got.begin() + at, got.begin() + at + 4, pixels.begin() + at))
              << "outside pixel " << x << "," << y << " was written";
        }
      }
    }
  }
}

}  // namespace
