// Several chunks compressed in the lanes of one vector per state word. The vectors are
// the compiler's generic vector type: it maps them onto whatever SIMD the target has (one SSE2
// register each on x86-64), and onto plain scalar code where there is none.
#include "compress.hpp"

namespace blake3::detail {
namespace {

using V = std::uint32_t __attribute__((vector_size(4 * WIDE_CHUNKS)));

inline V splat(std::uint32_t x) {
  V v;
  for (std::size_t l = 0; l < WIDE_CHUNKS; ++l) v[l] = x;
  return v;
}

}  // namespace

void hash_chunks(const std::uint8_t* input, std::uint64_t counter, std::array<std::uint32_t, 8>* out) {
  V h[8];
  for (std::size_t i = 0; i < 8; ++i) h[i] = splat(IV[i]);
  V counter_lo, counter_hi;
  for (std::size_t l = 0; l < WIDE_CHUNKS; ++l) {
    counter_lo[l] = std::uint32_t(counter + l);
    counter_hi[l] = std::uint32_t((counter + l) >> 32);
  }
  for (std::size_t block = 0; block < CHUNK_LEN / BLOCK_LEN; ++block) {
    V m[16];
    for (std::size_t w = 0; w < 16; ++w) {
      for (std::size_t l = 0; l < WIDE_CHUNKS; ++l) m[w][l] = load_le32(input + l * CHUNK_LEN + block * BLOCK_LEN + 4 * w);
    }
    const std::uint32_t flags =
        (block == 0 ? CHUNK_START : 0) | (block == CHUNK_LEN / BLOCK_LEN - 1 ? CHUNK_END : 0);
    V s[16] = {h[0],     h[1],     h[2],     h[3],       h[4],       h[5],       h[6],           h[7],
               splat(IV[0]), splat(IV[1]), splat(IV[2]), splat(IV[3]), counter_lo, counter_hi,
               splat(BLOCK_LEN), splat(flags)};
    rounds(s, m);
    for (std::size_t i = 0; i < 8; ++i) h[i] = s[i] ^ s[i + 8];
  }
  for (std::size_t l = 0; l < WIDE_CHUNKS; ++l) {
    for (std::size_t i = 0; i < 8; ++i) out[l][i] = h[i][l];
  }
}

}  // namespace blake3::detail
