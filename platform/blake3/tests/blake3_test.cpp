/*
 * Checks the hasher against fixed digests, against the `b3sum` command, and against itself when
 * the same bytes arrive in pieces. The comparison needs `b3sum` on the PATH and a writable /tmp;
 * without the command its digest comes back empty and the test fails instead of being skipped.
 */
#include "blake3/blake3.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string to_hex(const blake3::Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Deterministic pseudo-random bytes (xorshift), the same for every run.
std::vector<std::uint8_t> bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // The seed must be nonzero, as xorshift would stay at zero forever.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = std::uint8_t(x >> 24);
  }
  return v;
}

// The reference tool's digest of the same bytes.
std::string b3sum_of(const std::vector<std::uint8_t>& data) {
  // `mkstemp` replaces the X's in place, so this has to be a writable array.
  char path[] = "/tmp/blake3-test-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  std::size_t off = 0;
  while (off < data.size()) {
    // `write` may accept fewer bytes than asked, so the loop resumes from `off`.
    ssize_t w = ::write(fd, data.data() + off, data.size() - off);
    if (w <= 0) break;
    off += std::size_t(w);
  }
  ::close(fd);
  std::string cmd = std::string("b3sum --no-names ") + path;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[128];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  ::unlink(path);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Blake3, KnownDigests) {
  EXPECT_EQ(to_hex(blake3::hash(std::string_view{})),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(to_hex(blake3::hash(std::string_view{"abc"})),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, MatchesReferenceToolAcrossBlockChunkAndTreeBoundaries) {
  // Lengths sit on both sides of each limit: 64/65 for a block, 1024/1025 for a chunk, and
  // 4096/4097 where the side-by-side path first runs.
  const std::size_t lengths[] = {0,    1,    63,   64,   65,    1023,  1024,  1025,
                                 2048, 2049, 3072, 3073, 8193, 65537, (1u << 20) + 1,
                                 // around the batches of whole chunks hashed side by side
                                 4096, 4097, 5120, 5121, 8192, 9217, 16384, 16385, 33793};
  for (std::size_t n : lengths) {
    auto data = bytes(n);
    EXPECT_EQ(to_hex(blake3::hash(data)), b3sum_of(data)) << "length " << n;
  }
}

TEST(Blake3, IncrementalUpdatesEqualOneShot) {
  auto data = bytes(5000);
  // No step exceeds 4096 bytes, so these updates go block by block, while the one-shot hash of
  // 5000 bytes starts with a batch of four chunks; both paths must agree.
  const std::size_t steps[] = {1, 7, 64, 100, 1024, 1500};
  for (std::size_t step : steps) {
    blake3::Hasher h;
    for (std::size_t off = 0; off < data.size(); off += step) {
      h.update(std::span(data).subspan(off, std::min(step, data.size() - off)));
    }
    EXPECT_EQ(h.finalize(), blake3::hash(data)) << "step " << step;
  }
}

TEST(Blake3, IncrementalUpdatesAcrossChunkBatches) {
  auto data = bytes(40000);
  // Steps of 4096 never batch, 4097 batches on the first call and leaves one byte buffered, and
  // 13000 must first complete a partial chunk before batching again.
  const std::size_t steps[] = {1000, 4096, 4097, 13000, 39999};
  for (std::size_t step : steps) {
    blake3::Hasher h;
    for (std::size_t off = 0; off < data.size(); off += step) {
      h.update(std::span(data).subspan(off, std::min(step, data.size() - off)));
    }
    EXPECT_EQ(h.finalize(), blake3::hash(data)) << "step " << step;
  }
}

}  // namespace
