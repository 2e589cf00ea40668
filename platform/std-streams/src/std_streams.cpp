#include "std_streams/std_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

namespace std_streams {

namespace {

// A broken pipe must come back as EPIPE instead of ending the process; a handler the program
// installed itself is left alone.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      (void)std::signal(SIGPIPE, SIG_IGN);
    }
  });
}

// A way to write to a descriptor that returns EAGAIN where a write would wait. The descriptor's
// own flags are shared with every process that holds it (a terminal with the shell), so they
// are never changed: a pipe or a terminal is opened anew, with a description of its own.
class Immediate {
 public:
  explicit Immediate(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if (S_ISSOCK(st.st_mode)) {
      how_ = How::Socket;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      const std::string path = "/proc/self/fd/" + std::to_string(fd);
      own_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (own_ >= 0) {
        fd_ = own_;
        how_ = How::Own;
      }
      // Else (no /proc, no right to open it, a FIFO nobody reads) the descriptor is written
      // as it is, once poll says it takes something.
    }
  }
  ~Immediate() {
    if (own_ >= 0) ::close(own_);
  }
  Immediate(const Immediate&) = delete;
  Immediate& operator=(const Immediate&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  // Whether a write may wait: it then goes only after poll said the descriptor takes bytes.
  [[nodiscard]] bool may_wait() const { return how_ == How::Plain; }

  ssize_t write(const char* data, std::size_t size) const {
    if (how_ == How::Socket) return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    return ::write(fd_, data, size);
  }

 private:
  enum class How : std::uint8_t { Plain, Own, Socket };
  int fd_;
  int own_{-1};
  How how_{How::Plain};
};

// Waits until `fd` takes bytes or `until` passes; false when it passed.
bool wait_writable(int fd, Clock::time_point until) {
  while (true) {
    const auto now = Clock::now();
    const auto left = now < until ? std::chrono::ceil<std::chrono::milliseconds>(until - now).count() : 0;
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    const int n = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (n < 0 && errno == EINTR) continue;
    // An error of poll itself, or the stream's hang-up, is for the write to name.
    return n != 0;
  }
}

}  // namespace

void ensure_open() noexcept {
  // In order, so that each open takes the lowest free number, which is the one missing.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (got < 0) got = ::open("/", O_PATH | O_DIRECTORY);
    if (got < 0 || got == fd) continue;
    (void)::dup2(got, fd);
    (void)::close(got);
  }
}

tl::expected<void, Unwritten> write_within(int fd, std::string_view bytes, Clock::time_point until) {
  if (fd < 0) return tl::unexpected(Unwritten{.kind = Unwritten::Kind::Failed, .error = EBADF, .written = 0});
  ignore_sigpipe_once();
  const Immediate out(fd);
  std::size_t written = 0;
  const auto stop = [&](Unwritten::Kind kind, int error) {
    return tl::unexpected(Unwritten{.kind = kind, .error = error, .written = written});
  };
  while (written < bytes.size()) {
    if (out.may_wait() && !wait_writable(out.fd(), until)) return stop(Unwritten::Kind::NotTaken, 0);
    const std::size_t piece = std::min<std::size_t>(bytes.size() - written, PIPE_BUF);
    const ssize_t n = out.write(bytes.data() + written, piece);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() >= until || !wait_writable(out.fd(), until)) return stop(Unwritten::Kind::NotTaken, 0);
    } else if (n < 0 && errno == EPIPE) {
      return stop(Unwritten::Kind::Broken, EPIPE);
    } else if (n < 0) {
      return stop(Unwritten::Kind::Failed, errno);
    } else {
      return stop(Unwritten::Kind::NotTaken, 0);  // a write that takes nothing and says nothing
    }
  }
  return {};
}

std::string LineWriter::notice(std::uint64_t n) {
  std::string text = "(";
  text.append(std::to_string(n));
  text.append(n == 1 ? " línea anterior no se pudo escribir)" : " líneas anteriores no se pudieron escribir)");
  return text;
}

LineWriter::Said LineWriter::line(std::string_view text, Clock::time_point until) {
  if (muted_.load()) return Said::Muted;
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!lock.try_lock_until(std::max(until, Clock::now() + LOCK_WAIT))) {
    dropped_.fetch_add(1);
    return Said::Dropped;
  }
  if (muted_.load()) return Said::Muted;
  // What was dropped is said first, on a line of its own.
  std::string out;
  if (cut_) out.push_back('\n');
  const std::uint64_t lost = dropped_.load();
  if (lost > 0) out += notice(lost) + "\n";
  const std::size_t before = out.size();
  out.append(text);
  out.push_back('\n');

  const auto done = write_within(fd_, out, until);
  const std::size_t written = done ? out.size() : done.error().written;
  if (written >= before) {
    dropped_.fetch_sub(lost);
    cut_ = false;
  } else if (written > 0) {
    cut_ = true;
  }
  if (done) return Said::Written;
  if (written > before) cut_ = true;
  dropped_.fetch_add(1);
  if (done.error().kind == Unwritten::Kind::Broken) {
    muted_.store(true);
    return Said::Muted;
  }
  return Said::Dropped;
}

LineWriter& standard_error() {
  // Never destroyed: a thread may still write while the process ends.
  static LineWriter* const writer = new LineWriter(STDERR_FILENO);
  return *writer;
}

}  // namespace std_streams
