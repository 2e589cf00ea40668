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

template <int N>
inline V rotr(V x) {
  return (x >> N) | (x << (32 - N));
}

inline void g(V* s, int a, int b, int c, int d, V mx, V my) {
  s[a] = s[a] + s[b] + mx;
  s[d] = rotr<16>(s[d] ^ s[a]);
  s[c] = s[c] + s[d];
  s[b] = rotr<12>(s[b] ^ s[c]);
  s[a] = s[a] + s[b] + my;
  s[d] = rotr<8>(s[d] ^ s[a]);
  s[c] = s[c] + s[d];
  s[b] = rotr<7>(s[b] ^ s[c]);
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
    for (const auto& sched : SCHEDULE) {
      g(s, 0, 4, 8, 12, m[sched[0]], m[sched[1]]);
      g(s, 1, 5, 9, 13, m[sched[2]], m[sched[3]]);
      g(s, 2, 6, 10, 14, m[sched[4]], m[sched[5]]);
      g(s, 3, 7, 11, 15, m[sched[6]], m[sched[7]]);
      g(s, 0, 5, 10, 15, m[sched[8]], m[sched[9]]);
      g(s, 1, 6, 11, 12, m[sched[10]], m[sched[11]]);
      g(s, 2, 7, 8, 13, m[sched[12]], m[sched[13]]);
      g(s, 3, 4, 9, 14, m[sched[14]], m[sched[15]]);
    }
    for (std::size_t i = 0; i < 8; ++i) h[i] = s[i] ^ s[i + 8];
  }
  for (std::size_t l = 0; l < WIDE_CHUNKS; ++l) {
    for (std::size_t i = 0; i < 8; ++i) out[l][i] = h[i][l];
  }
}

}  // namespace blake3::detail
