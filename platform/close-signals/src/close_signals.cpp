#include "close_signals/close_signals.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace close_signals {

namespace {

constexpr std::array<int, 3> SIGNALS { SIGTERM, SIGINT, SIGHUP };

// The pipe's write end while a watch lives, -1 otherwise; read by the handler.
std::atomic<int> g_write_end { -1 };
std::array<struct sigaction, SIGNALS.size()> g_before {};

// Async-signal-safe: one write(2) of a byte, errno as it was.
void on_signal(int number) {
  const int saved = errno;
  const int fd = g_write_end.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

void put_back(std::size_t installed) {
  for (std::size_t i = 0; i < installed; ++i) (void)::sigaction(SIGNALS[i], &g_before[i], nullptr);
}

std::error_code last_error() { return { errno, std::generic_category() }; }

}  // namespace

// A raised signal is the calling thread's own, so it is unblocked there. The three signals'
// default action is to end the process; should it return all the same, the status says which
// one it was.
void end_as_by_default(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)::sigaction(number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  (void)::raise(number);
  ::_exit(128 + number);
}

tl::expected<std::unique_ptr<Watch>, std::error_code> Watch::start(std::function<void(int)> on_signal_call,
                                                                   std::chrono::milliseconds grace) {
  int ends[2] = { -1, -1 };
  if (::pipe2(ends, O_CLOEXEC) != 0) return tl::unexpected(last_error());
  // The handler never waits: with the pipe full, a byte already says what it would.
  if (::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    const auto e = last_error();
    ::close(ends[0]);
    ::close(ends[1]);
    return tl::unexpected(e);
  }
  int expected = -1;
  if (!g_write_end.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return tl::unexpected(std::make_error_code(std::errc::device_or_resource_busy));
  }
  std::unique_ptr<Watch> watch(new Watch(ends[0], ends[1], std::move(on_signal_call), grace));
  struct sigaction action {};
  action.sa_handler = &on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
    // A signal the program was started ignoring (SIGHUP under nohup) stays ignored: whoever
    // started it asked that this signal not end it.
    const bool read = ::sigaction(SIGNALS[i], nullptr, &g_before[i]) == 0;
    if (read && g_before[i].sa_handler == SIG_IGN && (g_before[i].sa_flags & SA_SIGINFO) == 0) continue;
    if (!read || ::sigaction(SIGNALS[i], &action, nullptr) != 0) {
      const auto e = last_error();
      put_back(i);
      g_write_end.store(-1);
      return tl::unexpected(e);  // the watch's destructor stops its thread
    }
  }
  return watch;
}

Watch::Watch(int read_end, int write_end, std::function<void(int)> on_signal_call, std::chrono::milliseconds grace)
    : read_end_(read_end),
      write_end_(write_end),
      on_signal_(std::move(on_signal_call)),
      grace_(grace),
      thread_([this] { watch(); }) {}

Watch::~Watch() {
  if (g_write_end.load() == write_end_) {
    put_back(SIGNALS.size());
    g_write_end.store(-1);
  }
  // A zero byte is no signal: it tells the thread to stop.
  const unsigned char stop = 0;
  while (::write(write_end_, &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) std::this_thread::yield();
  if (thread_.joinable()) thread_.join();
  ::close(read_end_);
  ::close(write_end_);
}

void Watch::watch() {
  using Clock = std::chrono::steady_clock;
  // The first signal and when the process must have ended after it.
  int first = 0;
  Clock::time_point deadline {};
  while (true) {
    int timeout = -1;
    if (first != 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) end_as_by_default(first);
      timeout = static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
    }
    pollfd readable { .fd = read_end_, .events = POLLIN, .revents = 0 };
    const int ready = ::poll(&readable, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (ready == 0) continue;  // the deadline, checked above
    unsigned char byte = 0;
    const ssize_t n = ::read(read_end_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || byte == 0) return;
    const int number = byte;
    if (number == first) end_as_by_default(number);
    on_signal_(number);
    if (first == 0) {
      first = number;
      deadline = Clock::now() + grace_;
    }
  }
}

}  // namespace close_signals
