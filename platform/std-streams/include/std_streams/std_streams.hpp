// The process's standard streams as something that can never hold the program up.
//
// A program started with a standard descriptor closed (`2>&-`, as some launchers do) would
// hand that number to the first descriptor it opens, the display connection or a file, and
// every line meant for the stream would then be written into that. `ensure_open` keeps the
// three numbers taken.
//
// A standard stream may be a pipe nobody reads, full, or a stopped terminal, on which a plain
// write waits for ever. `write_within` waits for a stream no longer than its caller says, and
// `LineWriter` writes lines that wait for nothing: what the stream does not take at once is
// dropped and counted, and the count is said before the next line the stream takes.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace std_streams {

using Clock = std::chrono::steady_clock;

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed (where /dev/null cannot be
// opened, a descriptor of the root folder, which reads and writes nothing). Call it before
// anything in the program opens a descriptor; it is cheap, and does nothing when all three are
// open. Not safe while another thread opens descriptors.
void ensure_open() noexcept;

// Why a bounded write did not put all of its bytes.
struct Unwritten {
  enum class Kind : std::uint8_t {
    NotTaken,  // the stream took nothing more before the deadline (a full pipe, a stopped terminal)
    Broken,    // nobody reads the stream any more (EPIPE)
    Failed,    // another error of the system, in `error`
  };
  Kind kind{Kind::NotTaken};
  int error{0};
  std::size_t written{0};  // bytes that went before it stopped
};

// Writes `bytes` to `fd`, waiting for it to take them no later than `until`; past `until` what
// it takes at once is still written. The bytes go in pieces of PIPE_BUF at most, so that a pipe
// takes each piece whole or not at all. Pipes, FIFOs and terminals are written through a
// description of their own that never waits and sockets without waiting, so that another
// process writing into the same pipe cannot make a write wait past `until` either. A broken
// pipe comes back as `Broken`, not as SIGPIPE (SIGPIPE is ignored from the first write on, unless
// the program handles it itself).
[[nodiscard]] tl::expected<void, Unwritten> write_within(int fd, std::string_view bytes, Clock::time_point until);

// Whole lines to one stream, from any thread, none of them waiting for the stream unless its
// caller gives it a deadline. A line the stream does not take (full, stopped, failing) is
// dropped and counted; before the next line it takes, `notice` of the count is written. After
// a broken pipe the writer is silent for the rest of the run.
class LineWriter {
 public:
  enum class Said : std::uint8_t { Written, Dropped, Muted };

  explicit LineWriter(int fd) : fd_(fd) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes `text` and a line feed, waiting for the stream until `until` at most (by default not
  // at all). A line that meets another thread's line in the middle of its write waits for it a
  // few milliseconds at most, or `until`, whichever is later.
  Said line(std::string_view text, Clock::time_point until = {});
  [[nodiscard]] bool muted() const { return muted_.load(); }
  // Lines dropped and not said yet.
  [[nodiscard]] std::uint64_t dropped() const { return dropped_.load(); }

  // The line said for `n` lines dropped.
  [[nodiscard]] static std::string notice(std::uint64_t n);

  // How long a line waits for another thread's line being written.
  static constexpr std::chrono::milliseconds LOCK_WAIT{20};

 private:
  const int fd_;
  std::timed_mutex mutex_;
  std::atomic<bool> muted_{false};
  std::atomic<std::uint64_t> dropped_{0};
  bool cut_{false};  // the last write stopped inside a line (under `mutex_`)
};

// The process's standard error, for every diagnostic line of the program.
[[nodiscard]] LineWriter& standard_error();

}  // namespace std_streams
