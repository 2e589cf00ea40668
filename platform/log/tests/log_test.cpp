/*
 * Checks that reports reach the logging::Capture currently installed and vanish when there is
 * none. A capture acts as the sink from construction to destruction, then puts the previous one
 * back. The sink is shared across threads and tests, so a capture left alive would upset later
 * checks.
 */
#include "log/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Log, NoSinkByDefaultAndReportsGoNowhere) {
  // Holds only while nothing earlier in the process has left a sink installed.
  EXPECT_FALSE(logging::enabled());
  logging::warn("t", "dropped", {{"path", "/x"}});  // must not crash or block
  logging::Capture capture;
  EXPECT_TRUE(logging::enabled());
  EXPECT_TRUE(capture.records().empty());  // the earlier report was not kept anywhere
}

TEST(Log, CaptureKeepsLevelTargetMessageAndFieldsInOrder) {
  logging::Capture capture;
  logging::warn("pyrn_config", "read failed", {{"path", "/a/b"}, {"error", "denied"}});
  logging::emit(logging::Level::Debug, "other", "plain");
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, logging::Level::Warn);
  EXPECT_EQ(records[0].target, "pyrn_config");
  EXPECT_EQ(records[0].message, "read failed");
  ASSERT_EQ(records[0].fields.size(), 2u);
  EXPECT_EQ(records[0].fields[0].first, "path");
  EXPECT_EQ(records[0].field("error"), "denied");
  // A missing key gives nullopt, which keeps it distinct from a field with an empty value.
  EXPECT_EQ(records[0].field("missing"), std::nullopt);
  EXPECT_EQ(records[1].level, logging::Level::Debug);
  EXPECT_TRUE(records[1].fields.empty());
  EXPECT_EQ(logging::level_name(records[1].level), "debug");
}

TEST(Log, NestedCapturesRestoreThePreviousSink) {
  logging::Capture outer;
  {
    logging::Capture inner;
    logging::info("t", "to inner");
    EXPECT_EQ(inner.records().size(), 1u);
  }
  logging::info("t", "to outer");
  // Exactly one record shows that the inner capture's report was not passed on to the outer one.
  ASSERT_EQ(outer.records().size(), 1u);
  EXPECT_EQ(outer.records()[0].message, "to outer");
  outer.clear();
  EXPECT_TRUE(outer.records().empty());
}

TEST(Log, EndingTheLastCaptureUninstallsTheSink) {
  { logging::Capture capture; }
  EXPECT_FALSE(logging::enabled());
}

TEST(Log, ReportsFromManyThreadsAreAllKept) {
  logging::Capture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::string value = std::to_string(t);
      for (int i = 0; i < 100; ++i) logging::warn("t", "m", {{"thread", value}});
    });
  }
  // Joining first makes the count final: 4 threads with 100 reports each give 400.
  for (auto& th : threads) th.join();
  EXPECT_EQ(capture.records().size(), 400u);
}

}  // namespace
