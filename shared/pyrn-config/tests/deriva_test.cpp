/*
 * Checks the drift step, the number whose change signals that the theme should move. It covers the
 * step taken from the clock, the step taken from the gradient's angle, the choice between them
 * from the settings, and the rule for when a step counts as new. The power supply tests build
 * small folder trees that imitate the system's and ask whether the machine runs on mains, since
 * drift stops on battery.
 */
#include "pyrn_config/deriva.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "new_step.hpp"
#include "pyrn_config/config.hpp"

namespace pyrn_config {
namespace {

TEST(Deriva, ClockSteps) {
  struct Case {
    std::uint64_t seconds;
    std::uint32_t hours;
    std::uint32_t step;
  };
  // A cycle has 720 steps: over 24 hours each lasts 120 seconds, so 119 is still step 0 and 86400
  // wraps to 0. Zero hours behaves as one hour, with 5-second steps. In the last row a step lasts
  // 4294967295 * 5 seconds, which needs 64 bits; 858993459 whole steps have passed, and that
  // modulo 720 is 339.
  const Case cases[] = {
      {0, 24, 0},
      {119, 24, 0},
      {120, 24, 1},
      {86399, 24, 719},
      {86400, 24, 0},
      {4, 0, 0},
      {5, 0, 1},
      {3599, 0, 719},
      {3600, 1, 0},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint32_t>::max(), 339},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paso_de_deriva(c.seconds, c.hours), c.step) << c.seconds << " s, " << c.hours << " h";
  }
}

TEST(Deriva, GradientWobbleAndItsStep) {
  EXPECT_NEAR(giro_continuo(0.0), 4.6696f, 1e-3f);
  // The continuous angle of about 4.67 is rounded to the nearest half, so small movements do not
  // change the step.
  EXPECT_EQ(giro_del_gradiente(0.0), 4.5f);
  EXPECT_EQ(giro_del_gradiente(1000.0), -14.0f);
  // The step is 100000 plus twice the angle: 4.5 gives 100009 and -14 gives 99972. The offset
  // keeps negative angles representable as unsigned and ordinary angles well apart from the clock
  // steps, which end at 719.
  EXPECT_EQ(paso_del_giro(giro_del_gradiente(0.0)), 100009u);
  EXPECT_EQ(paso_del_giro(giro_del_gradiente(1000.0)), 99972u);
  // A non-finite gradient time gives a not-a-number angle, which counts as 0.
  for (const double t :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(giro_del_gradiente(t)));
    EXPECT_EQ(paso_del_giro(giro_del_gradiente(t)), 100000u);
  }
  // Infinite angles are clamped to the ends of the range instead of being converted, as converting
  // them to an integer would be undefined.
  EXPECT_EQ(paso_del_giro(std::numeric_limits<float>::infinity()), 200000u);
  EXPECT_EQ(paso_del_giro(-std::numeric_limits<float>::infinity()), 0u);
}

TEST(Deriva, StepFromSettingsAndSources) {
  struct Case {
    const char* name;
    bool drift;
    const char* accent;
    bool palette_accent;
    bool mains;
    std::optional<std::uint64_t> seconds;
    std::optional<std::uint32_t> step;
  };
  // The clock rows rely on the default cycle, where 120 seconds make one step and 240 make two.
  // Gradient time is fixed at 0, hence 100009. Battery power or an unreadable clock gives no step
  // at all.
  const Case cases[] = {
      {"drift off", false, "gradient", false, true, 120, std::nullopt},
      {"on battery", true, "gradient", false, false, 120, std::nullopt},
      {"gradient drift", true, " gradient ", false, true, 120, 100009},
      {"palette accent uses clock drift", true, "gradient", true, true, 120, 1},
      {"fixed accent uses clock drift", true, "velmoran", false, true, 240, 2},
      {"clock before the epoch", true, "velmoran", false, true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    PyrnConfig config;
    config.theme_drift = c.drift;
    config.accent = c.accent;
    if (c.palette_accent) config.palette["accent"] = "#000000";
    int reads = 0;
    // Fake sources stand in for the power state, the gradient time and the clock, and count how
    // often they are read.
    const DriftSources fuentes{
        .en_corriente =
            [&] {
              ++reads;
              return c.mains;
            },
        .tiempo_del_gradiente =
            [&](const PyrnConfig&) {
              ++reads;
              return 0.0;
            },
        .epoch_seconds =
            [&] {
              ++reads;
              return c.seconds;
            },
    };
    EXPECT_EQ(paso_de_deriva_con(config, fuentes), c.step) << c.name;
    if (!c.drift) {
      // With drift off the answer must come from the settings alone, without touching a source.
      EXPECT_EQ(reads, 0) << c.name;
    }
  }
}

TEST(Deriva, NewStepRule) {
  // The checks below share this value, so their order matters: each one depends on the step
  // recorded before it.
  std::atomic<std::uint32_t> ultimo{detail::NO_STEP};
  EXPECT_FALSE(detail::record_step(ultimo, 5));  // the first step is only recorded
  EXPECT_FALSE(detail::record_step(ultimo, 5));
  EXPECT_TRUE(detail::record_step(ultimo, 6));
  EXPECT_FALSE(detail::record_step(ultimo, std::nullopt));  // drift off keeps the last step
  EXPECT_EQ(ultimo.load(), 6u);
  EXPECT_FALSE(detail::record_step(ultimo, 6));
  EXPECT_TRUE(detail::record_step(ultimo, 7));

  PyrnConfig off;
  off.theme_drift = false;
  EXPECT_FALSE(deriva_paso_nuevo(off));
}

class PowerSupply : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path;
  }
  test_support::TempDir dir_;

  // A null type or online leaves that file out, which differs from writing an empty one.
  void entry(const std::string& name, const char* type, const char* online = nullptr) {
    std::filesystem::create_directories(root_ / name);
    if (type != nullptr) std::ofstream(root_ / name / "type") << type;
    if (online != nullptr) std::ofstream(root_ / name / "online") << online;
  }

  std::filesystem::path root_;
};

TEST_F(PowerSupply, MainsUnlessABatteryRunsWithoutMains) {
  struct Entry {
    const char* name;
    const char* type;
    const char* online;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool mains;
  };
  // The answer is battery only if some entry is a battery and no mains entry reads "1" once
  // trimmed. A missing online file or odd text counts as offline, and without a battery even
  // offline mains still counts as mains.
  const Case cases[] = {
      {"empty folder", {}, true},
      {"battery with mains online",
       {{"BAT0", "Battery\n", nullptr}, {"AC", "Mains\n", "1\n"}},
       true},
      {"battery with mains offline", {{"BAT0", "Battery", nullptr}, {"AC", "Mains", "0"}}, false},
      {"battery with odd online text",
       {{"BAT0", "Battery", nullptr}, {"AC", "Mains", "yes"}},
       false},
      {"battery alone", {{"BAT0", " Battery ", nullptr}}, false},
      {"mains offline, no battery", {{"AC", "Mains", "0"}}, true},
      {"entries without a type", {{"BAT0", nullptr, nullptr}, {"usb", "USB", nullptr}}, true},
      {"mains without online file",
       {{"BAT0", "Battery", nullptr}, {"AC", "Mains", nullptr}},
       false},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, so entries of the previous case cannot affect it.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const Entry& e : c.entries) entry(e.name, e.type, e.online);
    EXPECT_EQ(en_corriente_en(root_), c.mains) << c.name;
  }
  // A folder that cannot be listed counts as mains, as on a machine without power supply
  // information.
  EXPECT_TRUE(en_corriente_en(root_ / "missing"));
  // Entries whose "type" cannot be read are passed over, and the battery after them still counts:
  // a FIFO (never waited on), a folder, a link to nowhere.
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "fifo");
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain read of this
  // file would hang the test.
  ASSERT_EQ(::mkfifo((root_ / "fifo" / "type").c_str(), 0600), 0);
  std::filesystem::create_directories(root_ / "folder" / "type");
  std::filesystem::create_directories(root_ / "dangling");
  std::filesystem::create_symlink(root_ / "nowhere", root_ / "dangling" / "type");
  std::filesystem::create_symlink(root_ / "gone", root_ / "link-to-nowhere");
  entry("BAT1", "Battery", nullptr);
  // Only BAT1 has a readable type, so a battery answer proves that the scan went on past the bad
  // entries.
  EXPECT_FALSE(en_corriente_en(root_));
}

}  // namespace
}  // namespace pyrn_config
