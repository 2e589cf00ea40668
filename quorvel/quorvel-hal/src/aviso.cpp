#include "quorvel_hal/aviso.hpp"

#include <std_streams/std_streams.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorvel_hal::aviso {

bool enmudecido() { return std_streams::standard_error().muted(); }

void write_line(std::string_view text) { (void)std_streams::standard_error().line(text); }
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
