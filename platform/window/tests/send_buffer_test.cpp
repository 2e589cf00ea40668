// Growing a connection's send buffer: a local socket's grows to the size asked for and never
// shrinks; a TCP socket's, which the system tunes as the connection goes, is left as it is.
#include "display_connection.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// The system's limit on what a program may ask for, in bytes; none when it cannot be read.
std::int64_t send_buffer_limit() {
  std::ifstream in("/proc/sys/net/core/wmem_max");
  std::int64_t limit = 0;
  return in >> limit ? limit : 0;
}

int send_buffer(int socket) {
  int bytes = 0;
  socklen_t size = sizeof bytes;
  return ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, &size) == 0 ? bytes : -1;
}

// Closes a descriptor when the test is done with it.
struct Descriptor {
  int fd{-1};
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(SendBuffer, ALocalSocketGrowsAndNeverShrinks) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const Descriptor a{pair[0]};
  const Descriptor b{pair[1]};
  const std::int64_t limit = send_buffer_limit();
  if (limit == 0) GTEST_SKIP() << "the system's limit cannot be read";
  const int before = send_buffer(a.fd);
  const std::int64_t wanted = std::int64_t{before} * 4;
  window::grow_send_buffer(a.fd, wanted);
  const int grown = send_buffer(a.fd);
  // The system reports twice the bytes it grants a send buffer.
  EXPECT_GE(grown / 2, std::min(wanted, limit)) << "limit " << limit;
  EXPECT_GE(grown, before);
  window::grow_send_buffer(a.fd, 1);
  EXPECT_EQ(send_buffer(a.fd), grown);
}

TEST(SendBuffer, ATcpSocketIsLeftToTheSystem) {
  const Descriptor tcp{::socket(AF_INET, SOCK_STREAM, 0)};
  if (tcp.fd < 0) GTEST_SKIP() << "no TCP socket here";
  const int before = send_buffer(tcp.fd);
  window::grow_send_buffer(tcp.fd, std::int64_t{before} * 4);
  EXPECT_EQ(send_buffer(tcp.fd), before);
}

}  // namespace
