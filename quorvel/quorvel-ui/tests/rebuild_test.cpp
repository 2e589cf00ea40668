/*
 * Scripts a lost device and failing rebuilds, plays the loop to its end, then checks the runtime's
 * state, the log's counters and the messages on stderr.
 */
#include "runtime_fixture.hpp"

using fake::RuntimeTest;

namespace {

TEST_F(RuntimeTest, ADeviceLossRebuildsTheStackAndAFailedRebuildIsRetriedAtTheNextRedraw) {
  // While the device is lost every acquisition says so, until a rebuild succeeds.
  for (int i = 0; i < 3; ++i) log->acquire_errors.push_back({ quorvel_hal::SurfaceErrorKind::DeviceLost, {} });
  // Two scripted failures, one at the device stage and one at the renderer stage, leave the third
  // attempt to succeed, hence three rebuilds below.
  log->rebuild_errors.push_back({ "hal", "no adapter" });
  log->rebuild_errors.push_back({ "renderer", "no memory" });
  ::testing::internal::CaptureStderr();
  run([&](fake::Runtime& rt) {
    EXPECT_FALSE(rt.state()->gpu_rebuild_requested);
    EXPECT_EQ(rt.state()->frames_full, 1u);  // the first frame that reached presentation
  });
  // Read only after the run, so the text holds both retry messages and the final success message.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log->rebuilds, 3);
  EXPECT_NE(err.find("quorvel-ui: rebuild de device tras DeviceLost falló: no adapter; reintento al próximo frame"),
            std::string::npos) << err;
  EXPECT_NE(err.find("quorvel-ui: renderer quorvel-raster no reinicializó tras DeviceLost: no memory; reintento al "
                     "próximo frame"),
            std::string::npos) << err;
  EXPECT_NE(err.find("quorvel-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 "
                     "secundaria/s)."),
            std::string::npos) << err;
  // Redraws that hit the loss present nothing, so one present matches the single full frame.
  EXPECT_EQ(log->presents, 1);
}

}  // namespace
