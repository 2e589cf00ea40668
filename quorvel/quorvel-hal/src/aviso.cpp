#include "quorvel_hal/aviso.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>

namespace quorvel_hal::aviso {

namespace {

std::atomic<bool> ENMUDECIDO { false };
std::mutex stderr_lock;

// A broken pipe must come back as EPIPE instead of ending the process, so the writer can
// mute itself; a handler the program installed itself is left alone.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(SIGPIPE, SIG_IGN);
    }
  });
}

}  // namespace

bool enmudecido() { return ENMUDECIDO.load(); }

void write_line(std::string_view text) {
  if (ENMUDECIDO.load()) {
    return;
  }
  ignore_sigpipe_once();
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');

  bool broken_pipe = false;
  {
    std::lock_guard lock(stderr_lock);
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) {
        continue;
      }
      broken_pipe = n < 0 && errno == EPIPE;
      break;  // any other failure drops the line
    }
  }
  if (broken_pipe) {
    ENMUDECIDO.exchange(true);
  }
}

void append_to_private_file(const std::string& path, std::string_view text) {
  // O_NONBLOCK: a FIFO planted at the name must not hold the caller up waiting for a reader;
  // with one, the check below still refuses it before a byte is written.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

}  // namespace quorvel_hal::aviso
