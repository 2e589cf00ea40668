/*
 * Input is gathered into a 64-byte block, blocks are compressed into the current chunk's chaining
 * value, and closed chunks are folded into a stack of subtree values. A full block or chunk stays
 * buffered until more input arrives, since the last one needs flags the others must not carry.
 * `finalize` works on copies, folding the stack down to the root.
 */
#include "blake3/blake3.hpp"

#include "compress.hpp"

#include <algorithm>
#include <cstring>

namespace blake3 {
namespace {

using namespace detail;

using Words16 = std::array<std::uint32_t, 16>;
using Cv = std::array<std::uint32_t, 8>;

inline Words16 load_block(const std::uint8_t* block) {
  Words16 m;
  for (std::size_t i = 0; i < 16; ++i) m[i] = load_le32(block + 4 * i);
  return m;
}

// The compression function, returning the first eight output words (all the default mode uses).
Cv compress(const Cv& cv, const std::uint8_t* block, std::uint32_t block_len,
            std::uint64_t counter, std::uint32_t flags) {
  const Words16 m = load_block(block);
  Words16 s = {cv[0], cv[1], cv[2], cv[3], cv[4], cv[5], cv[6], cv[7],
               IV[0], IV[1], IV[2], IV[3], std::uint32_t(counter), std::uint32_t(counter >> 32),
               block_len, flags};
  rounds(s.data(), m.data());
  Cv out;
  for (std::size_t i = 0; i < 8; ++i) out[i] = s[i] ^ s[i + 8];
  return out;
}

// Serializes both children little-endian, matching `load_block`, so the digest does not depend on
// the host's byte order.
Cv parent_cv(const Cv& left, const Cv& right, std::uint32_t extra_flags) {
  std::uint8_t block[BLOCK_LEN];
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      block[4 * i + b] = std::uint8_t(left[i] >> (8 * b));
      block[32 + 4 * i + b] = std::uint8_t(right[i] >> (8 * b));
    }
  }
  return compress(IV, block, BLOCK_LEN, 0, PARENT | extra_flags);
}

Digest to_bytes(const Cv& cv) {
  Digest d;
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t b = 0; b < 4; ++b) d[4 * i + b] = std::uint8_t(cv[i] >> (8 * b));
  }
  return d;
}

}  // namespace

Hasher::Hasher() { chunk_.cv = IV; }

// `total_chunks` includes the chunk being added, so it is never zero and the loop ends. The stack
// then holds one entry per set bit: adding chunk 4 (binary 100) merges it with 3, then that pair
// with 1-2, leaving one entry.
void Hasher::add_chunk_cv(Cv cv, std::uint64_t total_chunks) {
  // Merge completed subtrees: each trailing zero bit of the chunk count closes one level.
  while ((total_chunks & 1) == 0) {
    // The popped entry covers earlier input, so it must be the left child.
    cv = parent_cv(stack_[--stack_len_], cv, 0);
    total_chunks >>= 1;
  }
  stack_[stack_len_++] = cv;
}

void Hasher::update(std::span<const std::uint8_t> input) {
  const std::uint8_t* p = input.data();
  std::size_t n = input.size();
  while (n > 0) {
    std::size_t chunk_filled = std::size_t(chunk_.blocks_compressed) * BLOCK_LEN + chunk_.block_len;
    if (chunk_filled == CHUNK_LEN) {
      // The chunk is full and more input follows, so it is not the last one: close it.
      std::uint32_t flags = CHUNK_END | (chunk_.blocks_compressed == 0 ? CHUNK_START : 0);
      Cv cv = compress(chunk_.cv, chunk_.block.data(), chunk_.block_len, chunk_.counter, flags);
      std::uint64_t next = chunk_.counter + 1;
      add_chunk_cv(cv, next);
      chunk_ = ChunkState{};
      chunk_.cv = IV;
      chunk_.counter = next;
    }
    if (chunk_.block_len == BLOCK_LEN) {
      // A full block with more input behind it is never the chunk's last block.
      std::uint32_t flags = chunk_.blocks_compressed == 0 ? CHUNK_START : 0;
      chunk_.cv = compress(chunk_.cv, chunk_.block.data(), BLOCK_LEN, chunk_.counter, flags);
      chunk_.blocks_compressed++;
      chunk_.block_len = 0;
    }
    // The strict comparison holds back at least one byte: with exactly 4096 left, the fourth chunk
    // may be the last and must stay in `chunk_`, while 4097 takes this path and leaves 1.
    if (chunk_.blocks_compressed == 0 && chunk_.block_len == 0 && n > WIDE_CHUNKS * CHUNK_LEN) {
      // Whole chunks with input after them: none is the last, so hash them side by side.
      std::array<Cv, WIDE_CHUNKS> cvs;
      hash_chunks(p, chunk_.counter, cvs.data());
      // Starting from counter 0 this passes totals 1 to 4 and leaves 4, the next chunk's number.
      for (const Cv& cv : cvs) add_chunk_cv(cv, ++chunk_.counter);
      p += WIDE_CHUNKS * CHUNK_LEN;
      n -= WIDE_CHUNKS * CHUNK_LEN;
      continue;
    }
    // A full block was emptied above, so `take` is at least 1 and the loop advances.
    std::size_t take = std::min(n, BLOCK_LEN - chunk_.block_len);
    std::memcpy(chunk_.block.data() + chunk_.block_len, p, take);
    chunk_.block_len = std::uint8_t(chunk_.block_len + take);
    p += take;
    n -= take;
  }
}

void Hasher::update(std::string_view input) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

Digest Hasher::finalize() const {
  std::array<std::uint8_t, 64> block{};
  // Copying only `block_len` bytes into a zeroed block matters: `chunk_.block` can still hold
  // bytes of an earlier block past that point.
  std::memcpy(block.data(), chunk_.block.data(), chunk_.block_len);
  std::uint32_t flags = CHUNK_END | (chunk_.blocks_compressed == 0 ? CHUNK_START : 0);
  // With no stacked subtrees the input is one chunk, or empty, and its last compression is itself
  // the root.
  if (stack_len_ == 0) {
    return to_bytes(compress(chunk_.cv, block.data(), chunk_.block_len, chunk_.counter, flags | ROOT));
  }
  Cv cv = compress(chunk_.cv, block.data(), chunk_.block_len, chunk_.counter, flags);
  // Goes from the newest, smallest subtree to the oldest; only the merge with entry 0 spans the
  // whole input.
  for (std::size_t i = stack_len_; i-- > 0;) {
    cv = parent_cv(stack_[i], cv, i == 0 ? ROOT : 0);
  }
  return to_bytes(cv);
}

Digest hash(std::span<const std::uint8_t> input) {
  Hasher h;
  h.update(input);
  return h.finalize();
}

Digest hash(std::string_view input) {
  Hasher h;
  h.update(input);
  return h.finalize();
}

}  // namespace blake3
