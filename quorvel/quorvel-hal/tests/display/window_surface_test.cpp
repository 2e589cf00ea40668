// A real window under the test display server, drawn through the GPU.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

#include "capture.hpp"
#include "display/pixel.hpp"
#include "quorvel_hal/surface.hpp"
#include "quorvel_hal/sdl_window.hpp"

using namespace quorvel_hal;

namespace {

// Fixture that gives each test an SDL window of 1080 by 760, a Hal made for it and a WindowSurface
// on top. Tests acquire frames from surface_ and either draw into them or copy mapped pixels. The
// helpers repeat that until the screen shows the expected colour, because a presented frame need
// not be visible at once. SetUp builds window, Hal and surface in that order, and TearDown
// releases them in reverse.
class VentanaReal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and GoogleTest then leaves out the test body, but TearDown still
    // runs, so it has to cope with members that were never filled.
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display server";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL needs the Vulkan flag at creation for a window that will get a Vulkan surface. The size
    // is repeated by hand in PIXEL_ROW, pixels_of, the sampled points and the expected extents, so
    // they must change together.
    sdl_ = SDL_CreateWindow("quorvel-hal", 0, 0, 1080, 760, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(sdl_, nullptr) << SDL_GetError();
    // The window as the library gives it, with a switch that makes surface creation fail.
    Window base = window_from_sdl(sdl_);
    // A copy is altered and base stays as it was, so the replacement below can still reach the
    // real creation function; calling through the altered copy would recurse without end.
    auto ventana = std::make_shared<Ventana>(*base);
    // The switch is read at each call, not when the lambda is made, so a test can let the first
    // surface be created and then make a later recreation fail. The lambda holds this, so the
    // fixture must outlive its use.
    ventana->source.create_surface = [base, this](std::uintptr_t instance) -> tl::expected<std::uint64_t, std::string> {
      if (fallar_creacion_) {
        return tl::unexpected(std::string("creación fallida a propósito"));
      }
      return base->source.create_surface(instance);
    };
    window_ = ventana;
    auto hal = Hal::new_con_display(window_, nullptr);
    ASSERT_TRUE(hal.has_value()) << display(hal.error());
    hal_ = std::move(*hal);
    auto surface = WindowSurface::create(hal_, window_);
    ASSERT_TRUE(surface.has_value()) << display(surface.error());
    surface_.emplace(std::move(*surface));
    // The flag is global to the process, so a loss raised by an earlier test must not be carried
    // into this one.
    DEVICE_PERDIDO_GLOBAL.store(false);
  }

  // The surface goes before the Hal that it was created with, and both go before the SDL window
  // they draw to. This also works after a SetUp that stopped early: resetting an empty optional
  // does nothing and a null sdl_ is skipped.
  void TearDown() override {
    surface_.reset();
    hal_ = Hal {};
    window_.reset();
    if (sdl_ != nullptr) {
      SDL_DestroyWindow(sdl_);
    }
    SDL_Quit();
  }

  // Fills the target without a pipeline or a draw call: the pass begins with a clear and ends at
  // once, and the load operation does the work. The commands are submitted on return, so a caller
  // can present straight afterwards.
  void clear(const Hal& hal, const gpu::TextureView& target, gpu::Color color) {
    gpu::CommandEncoder encoder = hal.device.create_command_encoder("test-clear");
    encoder.begin_render_pass("test-clear", { .view = target, .load = gpu::LoadOp::Clear, .clear = color }).end();
    hal.queue.submit({ encoder.finish() });
  }

  // Acquires frames and hands each to `present_frame` until every point of the window shows
  // `expected`; the pixels last read, one per point.
  std::vector<std::optional<hal_test::Rgb>> show_until_seen(const std::function<void(Frame)>& present_frame,
                                                            const std::vector<hal_test::Point>& points,
                                                            hal_test::Rgb expected) {
    // The callback stands for one attempt: acquire a frame, let present_frame consume it, then
    // drain the events. The capture helper repeats it and compares the points with the expected
    // colour.
    return hal_test::present_until_seen(
        sdl_,
        [&] {
          auto frame = surface_->acquire();
          if (!frame) {
            // ASSERT macros return void and can't be used in a lambda that returns bool, so the
            // failure is recorded by hand and false reports that no frame was presented.
            ADD_FAILURE() << debug(frame.error());
            return false;
          }
          present_frame(std::move(*frame));
          pump();
          return true;
        },
        points, expected);
  }

  // Presents frames whose intermediate A is cleared to `color` until every point shows it.
  std::vector<std::optional<hal_test::Rgb>> clear_until_seen(const std::vector<hal_test::Point>& points, gpu::Color color,
                                                              hal_test::Rgb expected) {
    return show_until_seen(
        [&](Frame frame) {
          // The clear must be submitted before present, since present takes the frame by move and
          // shows what its intermediate A holds.
          clear(hal_, frame.intermediate_a(), color);
          surface_->present(std::move(frame), hal_);
        },
        points, expected);
  }

  // Mapped pixels of the window's size, rows `PIXEL_ROW` bytes apart, every pixel the four
  // bytes given.
  static constexpr std::uint32_t PIXEL_ROW = (1080 * 4 + 255) / 256 * 256;
  // PIXEL_ROW rounds the row length up to a multiple of 256 bytes: 1080 * 4 is 4320, adding 255
  // gives 4575, which holds 256 seventeen times, so a row takes 4352 bytes with 32 of padding at
  // its end. Callers check valid() on the result before presenting it.
  gpu::Buffer pixels_of(std::array<std::uint8_t, 4> pixel) {
    gpu::Buffer pixels = hal_.device.create_buffer({ .label = "test-pixels",
                                                     .size = std::uint64_t(PIXEL_ROW) * 760,
                                                     .usage = gpu::buffer_usage::MAP_WRITE | gpu::buffer_usage::COPY_SRC });
    std::span<std::uint8_t> memory = pixels.mapped();
    // The loop ignores row ends and fills the padding too, which keeps it a plain walk in steps of
    // four bytes; the bound stops it before a partial pixel.
    for (std::size_t i = 0; i + 4 <= memory.size(); i += 4) std::copy(pixel.begin(), pixel.end(), memory.begin() + i);
    return pixels;
  }

  // Empties the SDL event queue and drops what it finds. The tests have no event loop of their
  // own, so they call this between frames and after showing or hiding the window.
  void pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
  }

  // Owned by the fixture and destroyed in TearDown; null when SetUp stopped before creating the
  // window.
  SDL_Window* sdl_ { nullptr };
  // While true, the create_surface installed by SetUp returns an error instead of calling the real
  // one.
  bool fallar_creacion_ { false };
  Window window_;
  Hal hal_;
  // Optional so that a test can drop the surface early, either to put its own on the window or to
  // replace it after a device loss.
  std::optional<WindowSurface> surface_;
};

TEST_F(VentanaReal, PresentsIntermediateAIntoTheWindow) {
  EXPECT_EQ(surface_->config().width, 1080U);
  EXPECT_EQ(surface_->config().height, 760U);
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame.has_value()) << debug(frame.error());
  EXPECT_EQ(frame->width, 1080U);
  EXPECT_EQ(frame->height, 760U);
  frame = {};  // dropped unpresented
  // The centre and two points near opposite corners; the last pixel is 1079,759, so an image that
  // is shifted or doesn't fill the window misses at least one of them.
  const std::vector<hal_test::Point> points = { { 540, 380 }, { 2, 2 }, { 1077, 757 } };
  // Clear values are fractions of 255: 0.2, 0.4 and 0.6 become 51, 102 and 153. The checks below
  // allow a difference of 2 for rounding on the way to the screen.
  const auto pixels = clear_until_seen(points, { 0.2, 0.4, 0.6, 1.0 }, { 51, 102, 153 });
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_TRUE(pixels[i].has_value());
    EXPECT_NEAR(pixels[i]->r, 51, 2) << points[i].x << "," << points[i].y;
    EXPECT_NEAR(pixels[i]->g, 102, 2) << points[i].x << "," << points[i].y;
    EXPECT_NEAR(pixels[i]->b, 153, 2) << points[i].x << "," << points[i].y;
  }
}

// Pixels in the image's own byte order, copied straight into the swap-chain image, show in
// the window with their channels where they belong; a mismatched intermediate refuses copies.
TEST_F(VentanaReal, CopiedPixelsAreShownWithoutADraw) {
  auto probe = surface_->acquire();
  ASSERT_TRUE(probe.has_value()) << debug(probe.error());
  const std::optional<gpu::TextureFormat> format = surface_->copy_format(*probe);
  ASSERT_TRUE(format.has_value()) << "the test driver's swap chain takes copies";
  // Only the recorded width differs, 1079 against the 1080 of the image, and that alone must be
  // enough for copy_format to give nothing.
  Frame narrower = *probe;
  narrower.width -= 1;
  EXPECT_FALSE(surface_->copy_format(narrower).has_value());
  probe = {};

  // Three different values, so that swapped channels show up as a wrong colour; a grey would hide
  // the mistake.
  const std::uint8_t r = 200, g = 90, b = 30;
  const bool bgra = *format == gpu::TextureFormat::Bgra8Unorm;
  // A raw copy converts nothing, so the bytes have to be laid out as the image stores them: 30,
  // 90, 200, 255 for Bgra8Unorm and 200, 90, 30, 255 otherwise.
  const gpu::Buffer pixels = pixels_of({ bgra ? b : r, g, bgra ? r : b, 255 });
  ASSERT_TRUE(pixels.valid());
  const std::vector<hal_test::Point> points = { { 540, 380 }, { 1, 1 }, { 1078, 758 } };
  const auto shown = show_until_seen(
      [&](Frame frame) { EXPECT_NE(surface_->present_pixels(std::move(frame), hal_, pixels, PIXEL_ROW), 0U); }, points,
      { r, g, b });
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_TRUE(shown[i].has_value());
    EXPECT_NEAR(shown[i]->r, r, 2) << points[i].x << "," << points[i].y;
    EXPECT_NEAR(shown[i]->g, g, 2) << points[i].x << "," << points[i].y;
    EXPECT_NEAR(shown[i]->b, b, 2) << points[i].x << "," << points[i].y;
  }
}

// A frame whose pixels are copied straight into its image makes no intermediate: the first
// frame that asks for one makes it, and the frames after it share it.
TEST_F(VentanaReal, IntermediatesAreMadeByTheFirstFrameThatAsksForOne) {
  const gpu::Buffer pixels = pixels_of({ 10, 20, 30, 255 });
  ASSERT_TRUE(pixels.valid());
  auto copied = surface_->acquire();
  ASSERT_TRUE(copied.has_value()) << debug(copied.error());
  // Kept apart from the frame, which is moved into present_pixels below, so that made() can still
  // be read afterwards.
  const std::shared_ptr<Intermediates> held = copied->intermediates;
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->size() == (gpu::Extent { 1080, 760 }));
  ASSERT_TRUE(surface_->copy_format(*copied).has_value());
  (void)surface_->present_pixels(std::move(*copied), hal_, pixels, PIXEL_ROW);
  EXPECT_EQ(held->made(), 0);

  auto drawn = surface_->acquire();
  ASSERT_TRUE(drawn.has_value()) << debug(drawn.error());
  EXPECT_EQ(drawn->intermediates, held);
  const gpu::TextureView a = drawn->intermediate_a();
  ASSERT_TRUE(a.valid());
  EXPECT_TRUE(a.size() == (gpu::Extent { 1080, 760 }));
  EXPECT_EQ(held->made(), 1);
  // Asking the same frame again must return the same texture rather than make a second one;
  // comparing impl compares identity, not content.
  EXPECT_EQ(drawn->intermediate_a().impl, a.impl);
  surface_->present(std::move(*drawn), hal_);

  auto next = surface_->acquire();
  ASSERT_TRUE(next.has_value()) << debug(next.error());
  EXPECT_EQ(next->intermediate_a().impl, a.impl);
  EXPECT_TRUE(next->intermediate_b().valid());
  // A was reused from the frame before and only B is new, so the count goes from 1 to 2.
  EXPECT_EQ(held->made(), 2);
}

// Tagged pixels are copied into each swap-chain image once: presenting the same tag again shows
// what the image holds; untagged pixels are copied every time.
TEST_F(VentanaReal, TaggedPixelsAreCopiedIntoEachImageOnce) {
  // A grey has equal colour bytes, so this buffer suits either channel order and the test needn't
  // ask for the copy format.
  const gpu::Buffer pixels = pixels_of({ 120, 120, 120, 255 });
  ASSERT_TRUE(pixels.valid());
  // Presents 12 frames with the given tag and counts those for which present_pixels returned
  // nonzero, its sign that a copy was made. On a failed acquisition it records the failure and
  // returns the count so far.
  auto copies = [&](std::uint64_t tag) {
    int made = 0;
    for (int i = 0; i < 12; ++i) {
      auto frame = surface_->acquire();
      if (!frame) {
        ADD_FAILURE() << debug(frame.error());
        return made;
      }
      made += surface_->present_pixels(std::move(*frame), hal_, pixels, PIXEL_ROW, tag) != 0 ? 1 : 0;
      pump();
    }
    return made;
  };
  // With three images, for instance, the first visit to each one copies and the other nine
  // presents find the tag already there, so the count is 3.
  const int tagged = copies(7);
  EXPECT_GE(tagged, 1);
  EXPECT_LE(tagged, 4);  // one per image of the swap chain
  // The images met in the first round still hold tag 7, so a second round has nothing to copy.
  EXPECT_EQ(copies(7), 0);
  // Tag 0 means untagged, so there is nothing to compare and each of the 12 frames copies.
  EXPECT_EQ(copies(0), 12);
  EXPECT_GE(copies(7), 1);  // the untagged copies forgot the tag
  // Counting copies says nothing about the picture, so this last step checks that presents with a
  // skipped copy still show the grey.
  const auto shown = show_until_seen(
      [&](Frame frame) { (void)surface_->present_pixels(std::move(frame), hal_, pixels, PIXEL_ROW, 7); },
      { { 540, 380 } }, { 120, 120, 120 });
  ASSERT_TRUE(shown.front().has_value());
  EXPECT_NEAR(shown.front()->r, 120, 2);
}

// Pixels that differ from what an image holds only inside some rectangles are copied there
// alone, and the rest of the image keeps its earlier pixels; an image that holds anything else
// takes every pixel.
TEST_F(VentanaReal, ChangedPixelsAreCopiedOnlyInsideTheirRectangles) {
  const gpu::Buffer before = pixels_of({ 120, 120, 120, 255 });
  const gpu::Buffer after = pixels_of({ 200, 200, 200, 255 });
  ASSERT_TRUE(before.valid() && after.valid());
  const auto shown_before = show_until_seen(
      [&](Frame frame) { (void)surface_->present_pixels(std::move(frame), hal_, before, PIXEL_ROW, 7); },
      { { 150, 150 }, { 500, 500 } }, { 120, 120, 120 });
  ASSERT_TRUE(shown_before.front().has_value());
  // Eight more presents go beyond the few images of a swap chain, so the partial copies below meet
  // none that was left unwritten.
  for (int i = 0; i < 8; ++i) {  // every image of the swap chain holds tag 7
    auto frame = surface_->acquire();
    ASSERT_TRUE(frame.has_value()) << debug(frame.error());
    (void)surface_->present_pixels(std::move(*frame), hal_, before, PIXEL_ROW, 7);
    pump();
  }
  // Read as x, y, width and height: columns 100 to 299 and rows 100 to 199. The sampled points sit
  // on these edges: 299,199 is the last pixel inside, while 99,150 and 150,200 are the first ones
  // outside to the left and below.
  const std::vector<gpu::TexelRect> box { { 100, 100, 200, 100 } };
  const auto change = [&](std::uint64_t tag, std::uint64_t held) {
    // tag and held are parameters of the outer lambda and gone once it returns, so they are
    // captured by value; the buffers and the box belong to the test and outlive the calls.
    return [&, tag, held](Frame frame) {
      (void)surface_->present_changed_pixels(std::move(frame), hal_, after, PIXEL_ROW, tag, held, box);
    };
  };
  // Tag 8 is described as tag 7 changed inside the box. An image that holds 7 gets just the box
  // from the lighter buffer, so the points inside turn from 120 to 200.
  for (const auto& p : show_until_seen(change(8, 7), { { 150, 150 }, { 299, 199 } }, { 200, 200, 200 })) {
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->r, 200, 2);
  }
  // The source buffer is 200 throughout, so a 120 here can only be left over from the earlier
  // pixels.
  for (const auto& p : show_until_seen(change(8, 7), { { 500, 500 }, { 99, 150 }, { 150, 200 } }, { 120, 120, 120 })) {
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->r, 120, 2) << "a pixel outside the changed rectangle was copied";
  }
  // The images hold tag 7 or 8 by now, none of them 5, so the box can't be relied on and the whole
  // buffer is copied; 500,500 lies outside the box and must turn to 200 as well.
  for (const auto& p : show_until_seen(change(9, 5), { { 500, 500 }, { 150, 150 } }, { 200, 200, 200 })) {
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->r, 200, 2) << "an image holding other pixels was not copied whole";
  }
}

// Drives acquire through forced statuses and checks the frame or error, the exact text on stderr
// and whether a surface is left. One Outdated or Lost is repaired and tried again within the same
// call, so a single status ends in a frame, while two in a row end in DeviceLost.
TEST_F(VentanaReal, AcquireStatusTableWithRepair) {
  using S = gpu::SurfaceStatus;
  using K = SurfaceErrorKind;
  // The text of the injected configure failure; it is repeated inside the expected lines, so it
  // has to match the reported message character for character.
  const std::string injected = "Validation Error: configure: failure injected for testing";
  struct Case {
    const char* name;
    std::vector<S> statuses;
    // How many configure calls fail. One is enough to defeat the repair by reconfiguring and push
    // acquire on to recreating the surface.
    int failing_configures;
    bool creation_fails;
    std::optional<SurfaceError> error;  // none: a frame
    std::string line;
    bool keeps_surface;
  };
  const Case cases[] = {
    { "outdated, repaired quietly", { S::Outdated }, 0, false, std::nullopt, "", true },
    { "lost, repaired quietly", { S::Lost }, 0, false, std::nullopt, "", true },
    { "suboptimal is a frame", { S::Suboptimal }, 0, false, std::nullopt, "", true },
    { "outdated twice", { S::Outdated, S::Outdated }, 0, false, SurfaceError { K::DeviceLost }, "", true },
    { "outdated then lost", { S::Outdated, S::Lost }, 0, false, SurfaceError { K::DeviceLost }, "", true },
    { "timeout", { S::Timeout }, 0, false, SurfaceError { K::Timeout }, "", true },
    { "timeout after repair", { S::Outdated, S::Timeout }, 0, false, SurfaceError { K::Timeout }, "", true },
    { "occluded after repair", { S::Lost, S::Occluded }, 0, false, SurfaceError { K::Occluded }, "", true },
    { "validation", { S::Validation }, 0, false, SurfaceError { K::Other, "Validation" }, "", true },
    { "recreated after a failed reconfigure", { S::Outdated }, 1, false, std::nullopt,
      "quorvel-hal: WindowSurface RECREADA tras Outdated (reconfigure falló: " + injected + ")\n", true },
    { "recreation fails too", { S::Lost }, 1, true, SurfaceError { K::DeviceLost },
      "quorvel-hal: reconfigurar tras Lost falló (" + injected +
          "); recrear también falló (create_surface: creación fallida a propósito) → DeviceLost\n",
      false },
  };
  surface_.reset();  // one swap chain per window at a time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before create, because a row that makes creation fail leaves the switch on and the
    // next row's own surface could not be made.
    fallar_creacion_ = false;
    auto made = WindowSurface::create(hal_, window_);
    ASSERT_TRUE(made.has_value()) << display(made.error());
    WindowSurface surface = std::move(*made);
    // The faults are set only after create has succeeded, so that they hit the repair inside
    // acquire and not the first configuration.
    surface.surface()->inject_statuses_for_testing(c.statuses);
    surface.surface()->fail_configure_for_testing(c.failing_configures);
    fallar_creacion_ = c.creation_fails;
    hal_test::StderrCapture capture;
    auto frame = surface.acquire();
    EXPECT_EQ(capture.finish(), c.line);
    EXPECT_EQ(frame.has_value(), !c.error.has_value());
    // The errors are compared through their debug text, which covers both kind and message. When
    // just one side has an error, the check above has already reported it.
    if (!frame && c.error) {
      EXPECT_EQ(debug(frame.error()), debug(*c.error));
    }
    EXPECT_EQ(surface.has_surface(), c.keeps_surface);
    if (frame) {
      // A second capture, so that complaints from present aren't mixed with the line expected from
      // acquire.
      hal_test::StderrCapture quiet;
      surface.present(std::move(*frame), hal_);
      EXPECT_EQ(quiet.finish(), "") << "presenting the frame reported an error";
    }
  }
}

// Ten drops are more than the four images a swap chain is expected to have at most, so an image
// that wasn't given back would run them out before the loop ends.
TEST_F(VentanaReal, DroppedFramesNeitherLeakNorBlockTheNextAcquire) {
  for (int i = 0; i < 10; ++i) {
    auto frame = surface_->acquire();
    ASSERT_TRUE(frame.has_value()) << i << " " << debug(frame.error());
  }  // each frame dropped without present
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame.has_value());
  surface_->present(std::move(*frame), hal_);
}

// The image comes back at the next acquisition with its drawing's signal still pending; the
// second drawing takes that signal over, and the window shows the second drawing.
TEST_F(VentanaReal, AnImageDrawnTwiceBeforeItsPresentShowsTheSecondDrawing) {
  {
    auto frame = surface_->acquire();
    ASSERT_TRUE(frame.has_value()) << debug(frame.error());
    // Draws into the swap-chain image rather than intermediate A, which leaves work submitted for
    // an image that is then never presented.
    clear(hal_, frame->view, { 1.0, 0.0, 0.0, 1.0 });
  }  // dropped unpresented after drawing into the swap-chain image itself
  const std::vector<hal_test::Point> points = { { 540, 380 } };
  // 0.6 and 0.2 become 153 and 51. The first drawing was pure red, so a red channel near 0 proves
  // that it isn't the one on screen.
  const auto pixels = clear_until_seen(points, { 0.0, 0.6, 0.2, 1.0 }, { 0, 153, 51 });
  ASSERT_TRUE(pixels[0].has_value());
  EXPECT_NEAR(pixels[0]->g, 153, 2);
  EXPECT_NEAR(pixels[0]->r, 0, 2);
}

TEST_F(VentanaReal, ResizeToZeroConfiguresOneByOne) {
  // A size of zero is raised to one in each direction, so the configuration stays usable for a
  // window that has shrunk to nothing.
  surface_->resize(0, 0);
  EXPECT_EQ(surface_->config().width, 1U);
  EXPECT_EQ(surface_->config().height, 1U);
  hal_test::StderrCapture capture;
  surface_->resize(1, 1);  // same size: nothing happens, nothing is written
  EXPECT_EQ(capture.finish(), "");
  // Back to the real window size, to show that the surface still gives full frames after the
  // detour through one by one.
  surface_->resize(1080, 760);
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 1080U);
  surface_->present(std::move(*frame), hal_);
}

TEST_F(VentanaReal, HiddenWindowIsOccluded) {
  SDL_HideWindow(sdl_);
  // Gives SDL the chance to process the change of visibility before the surface is asked for a
  // frame.
  pump();
  auto frame = surface_->acquire();
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().kind, SurfaceErrorKind::Occluded);
  SDL_ShowWindow(sdl_);
  pump();
  EXPECT_TRUE(surface_->acquire().has_value());
}

TEST_F(VentanaReal, SurvivesADeviceLossByRebuilding) {
  // Acquired before the loss, so that present meets a frame whose device has died in the meantime.
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame.has_value());
  hal_test::StderrCapture capture;
  hal_.device.lose_for_testing("simulada");
  ASSERT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  surface_->present(std::move(*frame), hal_);
  // Two lines in this order: the loss itself, then present declining the frame. The error reaches
  // the caller only at the next acquire.
  EXPECT_EQ(capture.finish(),
            "quorvel-hal: DEVICE PERDIDO (Unknown): simulada\n"
            "quorvel-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire\n");
  // Asked twice because the loss must persist: reporting it once doesn't clear it.
  for (int i = 0; i < 2; ++i) {
    auto again = surface_->acquire();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, SurfaceErrorKind::DeviceLost);
  }

  // The runtime's rebuild: release the old swap-chain surface, then build everything anew.
  surface_->soltar_vk_surface();
  // Returns the new Hal and the new surface as a pair. The old swap-chain surface was released
  // just before, as a window takes one swap chain at a time.
  auto rebuilt = recreate_for_window(window_);
  ASSERT_TRUE(rebuilt.has_value()) << display(rebuilt.error());
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  // The old surface is dropped while its Hal is still in place; assigning hal_ first would take
  // the device away from under it.
  surface_.reset();
  hal_ = std::move(rebuilt->first);
  surface_.emplace(std::move(rebuilt->second));

  // The rebuild cleared the flag: the new surface presents again.
  const auto pixel = clear_until_seen({ { 540, 380 } }, { 1.0, 0.0, 0.0, 1.0 }, { 255, 0, 0 }).front();
  EXPECT_FALSE(surface_->device_lost());
  ASSERT_TRUE(pixel.has_value());
  EXPECT_NEAR(pixel->r, 255, 2);
  EXPECT_NEAR(pixel->g, 0, 2);
  EXPECT_NEAR(pixel->b, 0, 2);
}

}  // namespace
