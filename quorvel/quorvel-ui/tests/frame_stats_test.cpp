// The frame statistics and the repaint-boundary hints of the running frame pipeline. Both read
// their switches once per process, so each case runs in a process of its own.
#include "semantic_app.hpp"

#include <cstdlib>
#include <regex>

using namespace semantic_app;

namespace {

class FrameStats : public A11yRuntime {
 protected:
  void SetUp() override {
    A11yRuntime::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // Forty clicks, each giving a full frame, then two unchanged redraws (retained frames).
  void forty_full_frames() {
    script().pass();
    for (int i = 0; i < 40; ++i) request(BUTTON, Action::Click);
    script().event(window::RedrawRequested {}).pass();
    script().event(window::RedrawRequested {}).pass();
  }
};

// Ends the child process: 0 when every pattern is found in `text`, otherwise 1 after writing
// what is missing and the text on standard error, where the parent reads it.
[[noreturn]] void exit_matching(const std::string& text, const std::vector<std::string>& patterns) {
  int status = 0;
  for (const std::string& p : patterns) {
    if (!std::regex_search(text, std::regex(p))) {
      std::fprintf(stderr, "missing: %s\n", p.c_str());
      status = 1;
    }
  }
  if (status != 0) std::fprintf(stderr, "in:\n%s\n", text.c_str());
  std::exit(status);
}

// Ends the child process with status 1 unless `needle` occurs `n` times in `text`.
void require_count(const std::string& text, std::string_view needle, std::size_t n) {
  std::size_t found = 0;
  for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++found;
  if (found == n) return;
  std::fprintf(stderr, "%zu times \"%.*s\" (want %zu) in:\n%s\n", found, static_cast<int>(needle.size()), needle.data(), n,
               text.c_str());
  std::exit(1);
}

TEST_F(FrameStats, EveryNFullFramesWriteOneSummaryLine) {
  EXPECT_EXIT(
      {
        ::setenv("QUORVEL_PERF", "+20", 1);
        ::unsetenv("QUORVEL_BOUNDARY_HINT");
        forty_full_frames();
        ::testing::internal::CaptureStderr();
        run(Client::Absent);
        const std::string err = ::testing::internal::GetCapturedStderr();
        require_count(err, "[quorvel-perf] ", 2);
        exit_matching(err, {
            // 25 nodes: the root, the button, the label, the board and its 20 cells, the second
            // button; the census of the first frame counts the same views.
            R"(\[quorvel-perf\] n=20 nodes=25 View=[0-9]+B rare=[0-9]+/25\([0-9]+%\) \| total [0-9]+/[0-9]+ \| view )",
            R"(µs \(media/p95\) \| pared [0-9]+ = entre [0-9]+/[0-9]+ \(eventos [0-9]+ \+ ocio [0-9]+\) \+ acquire )",
            R"([0-9.]+ fps \| layout-reuso [0-9]+/20 mount-reciclo 20/20 layout-reciclo 20/20)",
            R"(\| alloc n/a)",
        });
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameStats, StatisticsOffWriteNothing) {
  EXPECT_EXIT(
      {
        ::setenv("QUORVEL_PERF", "0", 1);
        forty_full_frames();
        ::testing::internal::CaptureStderr();
        run(Client::Absent);
        const std::string err = ::testing::internal::GetCapturedStderr();
        require_count(err, "[quorvel-perf]", 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameStats, BoundaryHintsPrintTheStillBoardOnStandardOutputEveryNthFrame) {
  EXPECT_EXIT(
      {
        ::unsetenv("QUORVEL_PERF");
        ::setenv("QUORVEL_BOUNDARY_HINT", "5", 1);
        forty_full_frames();
        ::testing::internal::CaptureStdout();
        run(Client::Absent);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The board is suggested once it has stayed the same for 30 frames: of the frames that
        // print (every 5th), frames 30, 35 and 40 print it, each as a header and one line.
        require_count(out, "[quorvel] ", 3);
        exit_matching(out, {
            R"(\[quorvel\] 1 subárbol\(es\) quieto\(s\), 21 nodos que se repintan de gusto — poneles \.repaint_boundary\(clave\):)",
            R"(\n  nodo 3 · 21 nodos · \(10,200 400×20\) · 30 cuadros quieto\n)",
        });
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
