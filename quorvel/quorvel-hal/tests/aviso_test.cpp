#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "capture.hpp"
#include "quorvel_hal/aviso.hpp"

#include <std_streams/std_streams.hpp>
#include <test_support/full_pipe.hpp>

#include <future>

namespace aviso = quorvel_hal::aviso;

namespace {

TEST(Aviso, WritesTheTextAndOneLineFeedUnchanged) {
  hal_test::StderrCapture capture;
  aviso::escribir("quorvel-hal: {} de {}", 3, "ocho");
  aviso::escribir("linea\ncon saltos\n");
  aviso::write_line("");
  EXPECT_EQ(capture.finish(), "quorvel-hal: 3 de ocho\nlinea\ncon saltos\n\n\n");
  EXPECT_FALSE(aviso::enmudecido());
}

TEST(Aviso, LinesFromManyThreadsNeverInterleave) {
  hal_test::StderrCapture capture;
  std::vector<std::thread> threads;
  const std::string body(300, 'x');
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &body] {
      for (int i = 0; i < 100; ++i) {
        aviso::escribir("hilo {} {} {}", t, i, body);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const std::string out = capture.finish();
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = out.substr(start, end - start);
    EXPECT_EQ(line.rfind("hilo ", 0), 0U) << line.substr(0, 40);
    EXPECT_EQ(line.size() - line.rfind(' ') - 1, body.size());
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, 400U);
}

TEST(Aviso, BrokenPipeMutesForTheRestOfTheRun) {
  auto status = hal_test::in_child([] {
    int broken[2];
    if (pipe(broken) != 0) return 10;
    close(broken[0]);  // nobody reads: writes fail with a broken pipe
    dup2(broken[1], 2);
    aviso::escribir("primera {}", 1);  // fails silently, and the process survives it
    if (!aviso::enmudecido()) return 11;
    // Standard error accepts data again, but the writer stays silent.
    int good[2];
    if (pipe(good) != 0) return 12;
    dup2(good[1], 2);
    aviso::escribir("segunda");
    close(2);
    close(good[1]);
    char buffer[16];
    if (read(good[0], buffer, sizeof buffer) != 0) return 13;
    return aviso::enmudecido() ? 0 : 14;
  });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

TEST(Aviso, OtherWriteFailuresLeaveTheFlagClear) {
  auto status = hal_test::in_child([] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) return 10;
    dup2(full, 2);
    aviso::escribir("no cabe");  // ENOSPC
    aviso::escribir("tampoco");
    if (aviso::enmudecido()) return 11;
    // The next call tries again and gets through, after the count of the two it lost.
    int good[2];
    if (pipe(good) != 0) return 12;
    dup2(good[1], 2);
    aviso::escribir("ahora si");
    char buffer[256] = {};
    const ssize_t n = read(good[0], buffer, sizeof buffer);
    const std::string expected = std_streams::LineWriter::notice(2) + "\nahora si\n";
    return n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == expected ? 0 : 13;
  });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

// Standard error a pipe nobody reads, full: a line costs no wait, and the lines lost are
// counted and said before the first line it takes once it is read again.
TEST(Aviso, AFullStandardErrorCostsTheLineNotAWait) {
  auto status = hal_test::in_child([] {
    test_support::FullPipe full;
    dup2(full.write_end(), 2);
    auto lines = std::async(std::launch::async, [] {
      aviso::escribir("quorvel-ui: uno");
      aviso::escribir("quorvel-ui: dos");
    });
    if (lines.wait_for(std::chrono::seconds(60)) != std::future_status::ready) _exit(20);
    if (aviso::enmudecido()) return 21;
    if (!full.drain().empty()) return 22;
    aviso::escribir("quorvel-ui: tres");
    return full.drain() == std_streams::LineWriter::notice(2) + "\nquorvel-ui: tres\n" ? 0 : 23;
  });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

}  // namespace
