// The real GPU stack in a real window on the test display: frame after frame of moving and
// recoloured boxes, the whole window read back equals a whole rasterisation of the frame's
// scene, although the stack redraws only the changed boxes of its upload memory and copies into
// each swap-chain image only where it differs from the picture that image held.
#include "quorvel_ui/eventloop/detail/presenter.hpp"

#include <vector/rasterizer.hpp>
#include <window/sdl.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

// Last: the X headers define macros that clash with the test framework.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t WIDTH = 320;
constexpr std::uint32_t HEIGHT = 240;

// Every pixel of the window, row by row, as 0xRRGGBB; read on the window's own connection.
std::optional<std::vector<std::uint32_t>> window_pixels(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, WIDTH, HEIGHT, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::vector<std::uint32_t> out;
  out.reserve(std::size_t(WIDTH) * HEIGHT);
  for (std::uint32_t y = 0; y < HEIGHT; ++y) {
    for (std::uint32_t x = 0; x < WIDTH; ++x) out.push_back(std::uint32_t(XGetPixel(image, int(x), int(y)) & 0xffffff));
  }
  XDestroyImage(image);
  return out;
}

// A whole rasterisation in blue, green, red, alpha bytes, as 0xRRGGBB per pixel.
std::vector<std::uint32_t> whole(const vector::Scene& scene, vector::Color base) {
  vector::Rasterizer fresh;
  std::vector<std::uint8_t> bytes(std::size_t(WIDTH) * HEIGHT * 4);
  EXPECT_TRUE(fresh.render_into(scene, { base, WIDTH, HEIGHT, vector::PixelOrder::Bgra }, bytes, WIDTH * 4).has_value());
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    out.push_back((std::uint32_t(bytes[i + 2]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i]);
  }
  return out;
}

TEST(PresenterInAWindow, EveryFrameShowsItsWholeRasterisation) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  auto backend = window::create_sdl_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error();
  auto id = (*backend)->create_window({ .title = "presenter pixels", .width = WIDTH, .height = HEIGHT, .visible = true });
  ASSERT_TRUE(id.has_value()) << id.error();
  auto* sdl = static_cast<SDL_Window*>((*backend)->native_window(*id));
  ASSERT_NE(sdl, nullptr);
  testing::internal::CaptureStderr();
  auto made = quorvel_ui::gpu_presenter_factory()(**backend, *id, {});
  (void)testing::internal::GetCapturedStderr();
  ASSERT_TRUE(made.has_value()) << made.error().stage << ": " << made.error().text;
  quorvel_ui::Presenter& presenter = **made;

  struct Box {
    double x, y, w, h;
    int colour;
  };
  static constexpr vector::Color COLOURS[] = { { 1, 0, 0, 1 }, { 0, 1, 0, 0.6f }, { 0, 0, 1, 1 }, { 1, 1, 1, 0.5f } };
  const vector::Color base { 0.1f, 0.1f, 0.1f, 1 };
  const std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = seed;
  const auto below = [&](int n) {
    z ^= z << 13;
    z ^= z >> 7;
    z ^= z << 17;
    return int(z % std::uint64_t(n));
  };
  std::vector<Box> boxes;
  for (int i = 0; i < 10; ++i) {
    boxes.push_back({ below(280) + 0.25 * below(4), below(200) + 0.5 * below(2), 4.0 + below(60), 4.0 + below(40),
                      below(4) });
  }
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", frame " << frame);
    // One to three boxes change, far apart or not; every ninth frame shows the same scene again.
    for (int n = frame > 0 && frame % 9 != 0 ? 1 + below(3) : 0; n > 0; --n) {
      Box& b = boxes[std::size_t(below(int(boxes.size())))];
      if (below(3) == 0) {
        b.colour = below(4);
      } else {
        b.x += below(9) - 4;
        b.y += 0.5 * (below(7) - 3);
      }
    }
    vector::Scene scene;
    for (const Box& k : boxes) {
      scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), COLOURS[k.colour], std::nullopt,
                 vector::RoundedRect::create(vector::Rect { k.x, k.y, k.x + k.w, k.y + k.h }, 3));
    }
    const std::vector<std::uint32_t> expected = whole(scene, base);
    // The first frame may come before the display server maps the window, and is presented
    // again until it is seen.
    std::optional<std::vector<std::uint32_t>> shown;
    const auto deadline = std::chrono::steady_clock::now() + (frame == 0 ? 20s : 5s);
    do {
      if (frame == 0 || !shown) {
        auto size = presenter.acquire();
        ASSERT_TRUE(size.has_value()) << quorvel_hal::debug(size.error());
        ASSERT_EQ(size->width, WIDTH);
        ASSERT_TRUE(presenter.render(scene, base).has_value());
        presenter.present();
      }
      SDL_PumpEvents();
      shown = window_pixels(sdl);
      ASSERT_TRUE(shown.has_value());
      if (*shown == expected) break;
      std::this_thread::sleep_for(5ms);  // a poll interval; the deadline bounds the wait
    } while (std::chrono::steady_clock::now() < deadline);
    std::size_t wrong = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if ((*shown)[i] != expected[i] && wrong++ == 0) first = i;
    }
    ASSERT_EQ(wrong, 0U) << "first at " << first % WIDTH << "," << first / WIDTH << ": " << std::hex << (*shown)[first]
                         << " instead of " << expected[first];
  }
  presenter.wait_idle();
}

}  // namespace
