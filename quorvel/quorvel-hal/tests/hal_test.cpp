/*
 * Checks how a Hal is created without a window, what it reports and how it reacts to errors and
 * device loss. Most tests go through Hal::new_con_display, with variables set beforehand to steer
 * the choice of back end, power and memory, and compare the exact lines on stderr. The loss flag
 * DEVICE_PERDIDO_GLOBAL is shared by the whole process, so the test that uses it resets it first.
 */
#include <gtest/gtest.h>

#include "capture.hpp"
#include "quorvel_hal/hal.hpp"

using namespace quorvel_hal;

namespace {

// Creates a Hal with neither window nor display. A failure is recorded with EXPECT, because ASSERT
// can't be used in a function that returns a value, and an empty Hal comes back, so callers check
// device.valid() before using it.
Hal headless() {
  auto hal = Hal::new_con_display(nullptr, nullptr);
  EXPECT_TRUE(hal.has_value()) << (hal ? "" : display(hal.error()));
  return hal ? std::move(*hal) : Hal {};
}

// display gives a sentence for the reader, while debug gives the enumerator with its text quoted
// in parentheses. NoAdapter carries no text, so its debug form has no parentheses.
TEST(HalError, DisplayAndDebugForms) {
  const HalError no { .kind = HalErrorKind::NoAdapter };
  const HalError req { .kind = HalErrorKind::RequestDevice, .texto = "sin memoria" };
  const HalError surf { .kind = HalErrorKind::CreateSurface, .texto = "x" };
  EXPECT_EQ(display(no), "no GPU adapter available");
  EXPECT_EQ(display(req), "request_device failed: sin memoria");
  EXPECT_EQ(display(surf), "create_surface failed: x");
  EXPECT_EQ(debug(no), "NoAdapter");
  EXPECT_EQ(debug(req), "RequestDevice(\"sin memoria\")");
  EXPECT_EQ(debug(surf), "CreateSurface(\"x\")");
}

TEST(Hal, HeadlessDeviceClearsAndReadsBack) {
  // No explicit memory hint may be in force here, or the check against the adapter's type below
  // would fail.
  hal_test::Variable mem("QUORVEL_GPU_MEM", nullptr);
  Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  // The automatic hint follows the adapter found: small allocations on a software adapter (as
  // lavapipe is), performance on a real GPU.
  const gpu::MemoryHints expected = hal.adapter.info().device_type == gpu::DeviceType::Cpu
                                        ? gpu::MemoryHints::MemoryUsage
                                        : gpu::MemoryHints::Performance;
  EXPECT_EQ(hal.device.memory_hints(), expected);

  // RENDER_ATTACHMENT is needed for the clear and COPY_SRC for reading the texture back.
  gpu::Texture texture = hal.device.create_texture(
      { .label = "quorvel-test",
        .size = { 16, 8 },
        .format = gpu::TextureFormat::Rgba8Unorm,
        .usage = gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC });
  gpu::CommandEncoder encoder = hal.device.create_command_encoder("clear");
  encoder.begin_render_pass("clear", { .view = texture.create_view(),
                                       .load = gpu::LoadOp::Clear,
                                       .clear = { 0.0, 0.0, 1.0, 1.0 } })
      .end();
  hal.queue.submit({ encoder.finish() });
  auto pixels = gpu::read_texture(hal.device, hal.queue, texture);
  ASSERT_TRUE(pixels.has_value());
  // Rgba8Unorm stores four bytes per pixel, so blue is at offset 2 and alpha at 3; both were
  // cleared to 1.0, which is stored as 255.
  for (std::size_t i = 0; i < pixels->size(); i += 4) {
    ASSERT_EQ((*pixels)[i + 2], 255);
    ASSERT_EQ((*pixels)[i + 3], 255);
  }
}

TEST(Hal, OverridesAreReadPowerFirstAndTheHintFollowsThem) {
  hal_test::Variable power("QUORVEL_GPU_POWER", "eco");
  hal_test::Variable backend("QUORVEL_GPU_BACKEND", "vk");
  hal_test::Variable mem("QUORVEL_GPU_MEM", "perf");
  // Started before the Hal is created, since the lines are written during creation.
  hal_test::StderrCapture capture;
  auto hal = Hal::new_con_display(nullptr, nullptr);
  const std::string out = capture.finish();
  ASSERT_TRUE(hal.has_value());
  EXPECT_EQ(hal->device.memory_hints(), gpu::MemoryHints::Performance);
  // The whole output is compared, so the order counts, power before back end, and the recognised
  // memory setting must add no line of its own.
  EXPECT_EQ(out,
            "quorvel-hal: QUORVEL_GPU_POWER=«eco» no reconocido; uso HighPerformance\n"
            "quorvel-hal: backend VULKAN pedido por QUORVEL_GPU_BACKEND\n");
}

// An explicit choice is binding: "gl" is a valid name, but without an adapter for it the result is
// NoAdapter. Falling back to the Vulkan adapter that the other tests use would make this creation
// succeed.
TEST(Hal, ChosenBackendWithoutAdapterFailsWithoutRetry) {
  hal_test::Variable backend("QUORVEL_GPU_BACKEND", "gl");
  auto hal = Hal::new_con_display(nullptr, nullptr);
  ASSERT_FALSE(hal.has_value());
  EXPECT_EQ(hal.error().kind, HalErrorKind::NoAdapter);
}

TEST(Hal, NoAdapterWhenTheVulkanDriverIsMissing) {
  // In children, so the loader of this process keeps seeing the real driver.
  for (const char* backend : { "vulkan", static_cast<const char*>(nullptr) }) {
    auto status = hal_test::in_child([backend] {
      // Two variables name the driver manifest, the older VK_ICD_FILENAMES and the newer
      // VK_DRIVER_FILES, so both are pointed at a missing file, whichever the loader reads.
      setenv("VK_ICD_FILENAMES", "/nonexistent/missing_icd.json", 1);
      setenv("VK_DRIVER_FILES", "/nonexistent/missing_icd.json", 1);
      if (backend != nullptr) {
        setenv("QUORVEL_GPU_BACKEND", backend, 1);
      } else {
        unsetenv("QUORVEL_GPU_BACKEND");  // primary set first, then all back ends
      }
      auto hal = Hal::new_con_display(nullptr, nullptr);
      // The child can't report through the parent's GoogleTest, so its result travels as an exit
      // status: 0 for the expected error, 1 for a success or another error.
      return !hal && hal.error().kind == HalErrorKind::NoAdapter ? 0 : 1;
    });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << (backend ? backend : "(unset)");
  }
}

TEST(Hal, UncapturedErrorsAreWrittenAndIgnored) {
  Hal hal = headless();
  ASSERT_TRUE(hal.device.valid());
  hal_test::StderrCapture capture;
  // A texture of zero size breaks validation. Nothing here catches the error, so it goes to the
  // Hal's own handler, which writes it and lets the program go on with an invalid texture.
  gpu::Texture bad = hal.device.create_texture({ .label = "vacia", .size = { 0, 0 },
                                                 .usage = gpu::texture_usage::COPY_SRC });
  const std::string out = capture.finish();
  EXPECT_FALSE(bad.valid());
  // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
  // message is left open.
  EXPECT_EQ(out.rfind("quorvel-hal: error gpu no capturado (no fatal, ignorado): Validation Error: texture 'vacia'", 0),
            0U)
      << out;
}

TEST(Hal, DeviceLossRaisesTheFlagOnceAndStaleGenerationsDoNot) {
  DEVICE_PERDIDO_GLOBAL.store(false);
  Hal old_hal = headless();
  Hal current = headless();  // installed last: the current generation
  ASSERT_TRUE(old_hal.device.valid() && current.device.valid());

  hal_test::StderrCapture capture;
  // The loss is still written to stderr, but the flag stays down because a newer Hal has been
  // installed since.
  old_hal.device.lose_for_testing("viejo");
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load()) << "a replaced device must not mark the new one lost";

  current.device.lose_for_testing("actual");
  EXPECT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  // Lowered by hand so that a second report from the same device would be noticed.
  DEVICE_PERDIDO_GLOBAL.store(false);
  current.device.lose_for_testing("otra vez");  // a device reports its loss once
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  // Three calls but two lines: the replaced device and the current one report once each, and the
  // repeated loss writes nothing.
  EXPECT_EQ(capture.finish(),
            "quorvel-hal: DEVICE PERDIDO (Unknown): viejo\n"
            "quorvel-hal: DEVICE PERDIDO (Unknown): actual\n");
}

}  // namespace
