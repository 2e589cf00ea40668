// Constants and the message schedule shared by the one-block and the many-chunk compressors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace blake3::detail {

inline constexpr std::size_t BLOCK_LEN = 64;
inline constexpr std::size_t CHUNK_LEN = 1024;

inline constexpr std::uint32_t CHUNK_START = 1u << 0;
inline constexpr std::uint32_t CHUNK_END = 1u << 1;
inline constexpr std::uint32_t PARENT = 1u << 2;
inline constexpr std::uint32_t ROOT = 1u << 3;

inline constexpr std::array<std::uint32_t, 8> IV = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                                    0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Which message word each round reads at each position: the permutation applied r times, so
// no round has to shuffle the message itself.
inline constexpr auto SCHEDULE = [] {
  constexpr std::array<std::uint8_t, 16> permutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  std::array<std::array<std::uint8_t, 16>, 7> s{};
  for (std::uint8_t i = 0; i < 16; ++i) s[0][i] = i;
  for (std::size_t r = 1; r < 7; ++r) {
    for (std::size_t i = 0; i < 16; ++i) s[r][i] = s[r - 1][permutation[i]];
  }
  return s;
}();

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The seven rounds of the compression function over a 16-word state `s` and a 16-word
// message `m`. W is one 32-bit word, or a vector of words from several blocks at once.
template <int N, typename W>
inline W rotr(W x) {
  return (x >> N) | (x << (32 - N));
}

template <typename W>
inline void g(W* s, int a, int b, int c, int d, W mx, W my) {
  s[a] = s[a] + s[b] + mx;
  s[d] = rotr<16>(W(s[d] ^ s[a]));
  s[c] = s[c] + s[d];
  s[b] = rotr<12>(W(s[b] ^ s[c]));
  s[a] = s[a] + s[b] + my;
  s[d] = rotr<8>(W(s[d] ^ s[a]));
  s[c] = s[c] + s[d];
  s[b] = rotr<7>(W(s[b] ^ s[c]));
}

template <typename W>
inline void rounds(W* s, const W* m) {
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
}

// Chunks hashed side by side by `hash_chunks`.
inline constexpr std::size_t WIDE_CHUNKS = 4;

// Chaining values of WIDE_CHUNKS whole consecutive chunks at `input`, the first numbered
// `counter`. None of them may be the input's only chunk (the root is never among them).
void hash_chunks(const std::uint8_t* input, std::uint64_t counter, std::array<std::uint32_t, 8>* out);

}  // namespace blake3::detail
