// Standard streams that cannot hold the program up: closed descriptors are taken by /dev/null
// before anything else can take them, and a stream that takes nothing (a full pipe or socket
// nobody reads, one nobody reads any more) costs a line, counted and said once it takes lines
// again, never a wait.
#include "std_streams/std_streams.hpp"

#include <test_support/full_pipe.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std_streams::LineWriter;
using std_streams::Unwritten;

// A call that waits for the stream would hang the test: it runs on a thread of its own, and
// the test fails when it has not returned long after it should have.
template <typename F>
auto returns(F&& f) {
  auto done = std::async(std::launch::async, std::forward<F>(f));
  EXPECT_EQ(done.wait_for(60s), std::future_status::ready) << "the write waited for a stream that takes nothing";
  return done.get();
}

// A stream that takes nothing until `drain`: a pipe or a socket filled to the brim, whose
// reading end the test holds.
class Full {
 public:
  virtual ~Full() = default;
  [[nodiscard]] virtual int write_end() const = 0;
  // Reads all it holds now; returns what was written after the filling.
  virtual std::string drain() = 0;
  // Nobody reads it any more.
  virtual void close_reader() = 0;
};

class FullPipe final : public Full {
 public:
  int write_end() const override { return pipe_.write_end(); }
  std::string drain() override { return pipe_.drain(); }
  void close_reader() override {
    // The pipe's reader is the test's own; a fresh pipe without one stands for it.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    broken_ = ends[1];
  }
  ~FullPipe() override {
    if (broken_ >= 0) ::close(broken_);
  }
  [[nodiscard]] int broken() const { return broken_; }

 private:
  test_support::FullPipe pipe_;
  int broken_{-1};
};

class FullSocket final : public Full {
 public:
  FullSocket() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_.data()), 0);
    const std::string block(4096, 'x');
    while (true) {
      const ssize_t n = ::send(ends_[1], block.data(), block.size(), MSG_DONTWAIT);
      if (n > 0) {
        filler_ += static_cast<std::size_t>(n);
        continue;
      }
      EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
  ~FullSocket() override {
    for (int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int write_end() const override { return ends_[1]; }
  std::string drain() override {
    std::string after;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(ends_[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      const std::size_t skip = std::min(filler_, static_cast<std::size_t>(n));
      filler_ -= skip;
      after.append(buffer + skip, static_cast<std::size_t>(n) - skip);
    }
    return after;
  }
  void close_reader() override {
    ::close(ends_[0]);
    ends_[0] = -1;
  }

 private:
  std::array<int, 2> ends_{-1, -1};
  std::size_t filler_{0};
};

struct Kind {
  const char* name;
  std::function<std::unique_ptr<Full>()> make;
};
const Kind KINDS[] = {
    {"a pipe", [] { return std::make_unique<FullPipe>(); }},
    {"a socket", [] { return std::make_unique<FullSocket>(); }},
};

TEST(LineWriter, AFullStreamCostsTheLinesItDoesNotTakeAndHearsTheirCountOnceItTakesLinesAgain) {
  for (const Kind& kind : KINDS) {
    SCOPED_TRACE(kind.name);
    const auto stream = kind.make();
    LineWriter out(stream->write_end());
    EXPECT_EQ(returns([&] { return out.line("uno"); }), LineWriter::Said::Dropped);
    EXPECT_EQ(returns([&] { return out.line("dos"); }), LineWriter::Said::Dropped);
    EXPECT_EQ(out.dropped(), 2u);
    EXPECT_EQ(stream->drain(), "");

    EXPECT_EQ(out.line("tres"), LineWriter::Said::Written);
    EXPECT_EQ(stream->drain(), LineWriter::notice(2) + "\ntres\n");
    EXPECT_EQ(out.dropped(), 0u);
    // Said once: the next line goes alone.
    EXPECT_EQ(out.line("cuatro"), LineWriter::Said::Written);
    EXPECT_EQ(stream->drain(), "cuatro\n");
  }
}

TEST(LineWriter, ALineGivenADeadlineWaitsForTheStreamUntilThen) {
  for (const Kind& kind : KINDS) {
    SCOPED_TRACE(kind.name);
    const auto stream = kind.make();
    LineWriter out(stream->write_end());
    // Nobody reads before the deadline: dropped once it has passed.
    EXPECT_EQ(returns([&] { return out.line("tarde", std_streams::Clock::now() + 50ms); }), LineWriter::Said::Dropped);
    // Someone reads before it: the line goes, after the count of the one dropped.
    std::atomic<bool> said{false};
    std::string read;
    std::thread reader([&] {
      while (!said.load()) read += stream->drain();
      read += stream->drain();
    });
    const auto r = out.line("a tiempo", std_streams::Clock::now() + 60s);
    said.store(true);
    reader.join();
    EXPECT_EQ(r, LineWriter::Said::Written);
    EXPECT_EQ(read, LineWriter::notice(1) + "\na tiempo\n");
  }
}

TEST(LineWriter, AStreamNobodyReadsAnyMoreMutesItForGood) {
  for (const Kind& kind : KINDS) {
    SCOPED_TRACE(kind.name);
    const auto stream = kind.make();
    int fd = stream->write_end();
    stream->close_reader();
    if (auto* pipe = dynamic_cast<FullPipe*>(stream.get())) fd = pipe->broken();
    LineWriter out(fd);
    EXPECT_EQ(returns([&] { return out.line("uno"); }), LineWriter::Said::Muted);
    EXPECT_TRUE(out.muted());
    EXPECT_EQ(out.line("dos"), LineWriter::Said::Muted);
  }
}

// A line longer than the room left, which the stream takes only in part: the next line it takes
// starts on a line of its own, after the count, so that no line is glued to the cut one.
TEST(LineWriter, ALineCutShortIsEndedBeforeTheNextOne) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  LineWriter out(ends[1]);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(returns([&] { return out.line(big); }), LineWriter::Said::Dropped);
  const auto drain = [&] {
    std::string read;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
    return read;
  };
  const std::string cut = drain();
  EXPECT_GT(cut.size(), 0u);
  EXPECT_EQ(cut, std::string(cut.size(), 'x'));
  EXPECT_EQ(out.line("siguiente"), LineWriter::Said::Written);
  std::string expected = "\n";
  expected += LineWriter::notice(1) + "\nsiguiente\n";
  EXPECT_EQ(drain(), expected);
  ::close(ends[0]);
  ::close(ends[1]);
}

// Lines of many threads into a stream that takes everything come out whole, none lost, none
// mixed with another.
TEST(LineWriter, LinesOfManyThreadsComeOutWhole) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::string read;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
  });
  {
    LineWriter out(ends[1]);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
      writers.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) EXPECT_EQ(out.line(std::string(100, static_cast<char>('a' + t))), LineWriter::Said::Written);
      });
    }
    for (auto& w : writers) w.join();
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  std::array<int, 4> counts{};
  std::size_t from = 0;
  while (from < read.size()) {
    const std::size_t end = read.find('\n', from);
    ASSERT_NE(end, std::string::npos);
    const std::string line = read.substr(from, end - from);
    ASSERT_EQ(line.size(), 100u) << line;
    ASSERT_EQ(line, std::string(100, line[0]));
    ++counts.at(static_cast<std::size_t>(line[0] - 'a'));
    from = end + 1;
  }
  EXPECT_EQ(counts, (std::array<int, 4>{200, 200, 200, 200}));
}

TEST(WriteWithin, SaysHowFarItGotAndWhy) {
  test_support::FullPipe pipe;
  const auto r = returns([&] { return std_streams::write_within(pipe.write_end(), "x", std_streams::Clock::now()); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Unwritten::Kind::NotTaken);
  EXPECT_EQ(r.error().written, 0u);

  const auto bad = std_streams::write_within(-1, "x", std_streams::Clock::now());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, Unwritten::Kind::Failed);
  EXPECT_EQ(bad.error().error, EBADF);

  // More than the pipe holds, with a deadline past: what it took at once, and no more.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const std::string big(1 << 20, 'y');
  const auto part = returns([&] { return std_streams::write_within(ends[1], big, std_streams::Clock::now()); });
  ASSERT_FALSE(part);
  EXPECT_EQ(part.error().kind, Unwritten::Kind::NotTaken);
  EXPECT_GT(part.error().written, 0u);
  EXPECT_LT(part.error().written, big.size());
  ::close(ends[0]);
  ::close(ends[1]);
}

// In a child of its own, which closes `closed` and then takes the standard descriptors back:
// where each of 0, 1 and 2 points, and the number the next open gets, as the child saw them.
struct Seen {
  std::array<std::string, 3> targets;
  int next{-1};
};
Seen in_child_with_closed(const std::vector<int>& closed) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    for (int fd : closed) ::close(fd);
    std_streams::ensure_open();
    std::string out;
    for (int fd = 0; fd <= 2; ++fd) {
      char target[256] = {};
      const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      out += (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("closed")) + "\n";
    }
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    out += std::to_string(next) + "\n";
    (void)!::write(report[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buffer[1024];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Seen seen;
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = got.find('\n', from);
    if (end == std::string::npos) return seen;
    const std::string part = got.substr(from, end - from);
    if (i < 3) {
      seen.targets[static_cast<std::size_t>(i)] = part;
    } else {
      seen.next = std::stoi(part);
    }
    from = end + 1;
  }
  return seen;
}

std::string target_of(int fd) {
  char target[256] = {};
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("closed");
}

TEST(EnsureOpen, ClosedStandardDescriptorsGoToDevNullAndNothingElseTakesThem) {
  struct Case {
    std::vector<int> closed;
  };
  const Case cases[] = {{{}}, {{1}}, {{2}}, {{0}}, {{0, 2}}, {{0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    const Seen seen = in_child_with_closed(c.closed);
    for (int fd = 0; fd <= 2; ++fd) {
      const bool was_closed = std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
      EXPECT_EQ(seen.targets[static_cast<std::size_t>(fd)], was_closed ? "/dev/null" : target_of(fd)) << fd;
    }
    EXPECT_GT(seen.next, 2);
  }
}

}  // namespace
