// The raw-handle surface over the handles of a real window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "capture.hpp"
#include "display/pixel.hpp"
#include "quorvel_hal/raw_surface.hpp"

using namespace quorvel_hal;

namespace {

// Builds the Hal around a window that SDL owns, as an embedding program would, passing only raw
// X11 handles. Without a DISPLAY the tests are skipped.
class SuperficieCruda : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display server";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_ = SDL_CreateWindow("quorvel-hal raw", 0, 0, 320, 200, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(sdl_, nullptr) << SDL_GetError();
    auto handles = hal_test::handles_x11(sdl_);
    ASSERT_TRUE(handles.has_value());
    display_ = handles->first;
    window_ = handles->second;
    // The embedding program's display: only the extensions raw X surfaces need.
    auto ventana = std::make_shared<Ventana>();
    ventana->source.instance_extensions = gpu::raw_surface_extensions(gpu::RawDisplayKind::Xlib);
    auto hal = Hal::new_con_display(ventana, nullptr);
    ASSERT_TRUE(hal.has_value()) << display(hal.error());
    hal_ = std::move(*hal);
    // This flag lives outside the fixture, so it is cleared here to keep a loss recorded by an
    // earlier test from affecting this one.
    DEVICE_PERDIDO_GLOBAL.store(false);
  }

  // The Hal is released first, while the window and the X connection its handles refer to still
  // exist; SDL_Quit closes that connection. This also runs after a skipped or failed SetUp, hence
  // the null check.
  void TearDown() override {
    hal_ = Hal {};
    if (sdl_ != nullptr) {
      SDL_DestroyWindow(sdl_);
    }
    SDL_Quit();
  }

  // Makes a surface from the raw handles and wraps it, turning the instance's plain error text
  // into a HalError. The handles are passed along again because a later repair recreates the
  // surface from them. The size matches the window made in SetUp.
  tl::expected<RawSurface, HalError> crear() {
    auto surface = hal_.instance.create_surface_from_raw(display_, window_);
    EXPECT_TRUE(surface.has_value()) << (surface ? "" : surface.error());
    if (!surface) {
      return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = surface.error() });
    }
    return RawSurface::from_surface(hal_, std::move(*surface), display_, window_, 320, 200);
  }

  SDL_Window* sdl_ { nullptr };
  gpu::RawDisplayHandle display_;
  gpu::RawWindowHandle window_;
  Hal hal_;
};

TEST_F(SuperficieCruda, PresentsIntermediateAIntoTheWindow) {
  auto raw = crear();
  ASSERT_TRUE(raw.has_value()) << display(raw.error());
  EXPECT_EQ(raw->config().width, 320U);
  const auto pixel = hal_test::present_until_seen(
                          sdl_,
                          [&] {
                            // Returning false ends the polling at once, so a failed acquire is
                            // reported without waiting for the time limit.
                            auto frame = raw->acquire();
                            if (!frame) {
                              ADD_FAILURE() << debug(frame.error());
                              return false;
                            }
                            gpu::CommandEncoder encoder = hal_.device.create_command_encoder("clear");
                            // The pass draws nothing; its clear on load alone fills intermediate A
                            // with green. Seeing green in the window therefore shows that present
                            // carried that texture across.
                            encoder.begin_render_pass("clear", { .view = frame->intermediate_a(),
                                                                 .load = gpu::LoadOp::Clear,
                                                                 .clear = { 0.0, 1.0, 0.0, 1.0 } })
                                .end();
                            hal_.queue.submit({ encoder.finish() });
                            raw->present(std::move(*frame), hal_);
                            return true;
                          },
                          { { 160, 100 } }, { 0, 255, 0 })
                          .front();
  ASSERT_TRUE(pixel.has_value());
  EXPECT_NEAR(pixel->r, 0, 2);
  EXPECT_NEAR(pixel->g, 255, 2);
  EXPECT_NEAR(pixel->b, 0, 2);
}

TEST_F(SuperficieCruda, LostDeviceIsNotPresented) {
  auto raw = crear();
  ASSERT_TRUE(raw.has_value()) << display(raw.error());
  // The frame is acquired while the device still works, so present itself has to notice the loss.
  // The next acquire must then refuse with DeviceLost.
  auto frame = raw->acquire();
  ASSERT_TRUE(frame.has_value());
  hal_test::StderrCapture capture;
  hal_.device.lose_for_testing("cruda");
  raw->present(std::move(*frame), hal_);
  // Standard error is restored before the checks, so their failure messages remain visible.
  const std::string out = capture.finish();
  EXPECT_NE(out.find("quorvel-hal: device perdido — no presento este frame"), std::string::npos) << out;
  EXPECT_TRUE(raw->device_lost());
  auto next = raw->acquire();
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error().kind, SurfaceErrorKind::DeviceLost);
}

TEST_F(SuperficieCruda, AnyFailureAfterRepairIsADeviceLoss) {
  using S = gpu::SurfaceStatus;
  auto raw = crear();
  ASSERT_TRUE(raw.has_value()) << display(raw.error());
  // A timeout on the first request is reported as a plain Timeout, with no repair in between.
  raw->surface().inject_statuses_for_testing({ S::Timeout });
  auto first = raw->acquire();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().kind, SurfaceErrorKind::Timeout);
  // Unlike the window surface, a timeout on the request after a repair is a lost device.
  raw->surface().inject_statuses_for_testing({ S::Outdated, S::Timeout });
  auto second = raw->acquire();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, SurfaceErrorKind::DeviceLost);
  // A failed reconfigure is repaired by recreating the surface from the kept handles.
  raw->surface().inject_statuses_for_testing({ S::Lost });
  // Only one configure fails: the one made in reply to Lost. Recreating the surface then
  // configures it normally, so this acquire still yields a frame, with a single line on standard
  // error.
  raw->surface().fail_configure_for_testing(1);
  hal_test::StderrCapture capture;
  auto third = raw->acquire();
  EXPECT_EQ(capture.finish(),
            "quorvel-hal: surface RECREADA tras Lost (reconfigure falló: Validation Error: configure: failure "
            "injected for testing)\n");
  ASSERT_TRUE(third.has_value());
  raw->present(std::move(*third), hal_);
}

TEST_F(SuperficieCruda, HandlesAreCheckedBeforeUse) {
  auto surface = hal_.instance.create_surface_from_raw(display_, window_);
  ASSERT_TRUE(surface.has_value());
  // Only the kind is changed, so the refusal comes from comparing the two handles, and its message
  // names both kinds.
  gpu::RawWindowHandle wrong_kind = window_;
  wrong_kind.kind = gpu::RawDisplayKind::Wayland;
  auto refused = RawSurface::from_surface(hal_, *surface, display_, wrong_kind, 320, 200);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, HalErrorKind::CreateSurface);
  EXPECT_EQ(display(refused.error()),
            "create_surface failed: the display handle is Xlib but the window handle is Wayland");
  // An Xcb surface needs an extension this instance was not made with.
  auto no_extension = hal_.instance.create_surface_from_raw({ .kind = gpu::RawDisplayKind::Xcb, .display = display_.display },
                                                            { .kind = gpu::RawDisplayKind::Xcb, .window = window_.window });
  ASSERT_FALSE(no_extension.has_value());
  EXPECT_NE(no_extension.error().find("VK_KHR_xcb_surface"), std::string::npos);
}

}  // namespace
