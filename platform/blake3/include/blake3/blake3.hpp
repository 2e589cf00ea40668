// BLAKE3 in its default (unkeyed) hashing mode with a 32-byte output.
//
// Portable code: inputs are split into 1024-byte chunks, each chunk is compressed block by
// block (runs of whole chunks several at a time in the lanes of the compiler's generic vectors),
// and chunk chaining values are merged pairwise into the parent tree; only the final
// compression of the whole input carries the ROOT flag.
//
// Thread safety: `Hasher` is a plain value; distinct hashers may be used on distinct threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace blake3 {

using Digest = std::array<std::uint8_t, 32>;

// Incremental hasher: feed any number of `update` calls, then `finalize` (which leaves the
// hasher unchanged, so more input may follow).
class Hasher {
 public:
  Hasher();
  void update(std::span<const std::uint8_t> input);
  void update(std::string_view input);
  [[nodiscard]] Digest finalize() const;

 private:
  struct ChunkState {
    std::array<std::uint32_t, 8> cv{};
    std::uint64_t counter{0};
    std::array<std::uint8_t, 64> block{};
    std::uint8_t block_len{0};
    std::uint8_t blocks_compressed{0};
  };
  void add_chunk_cv(std::array<std::uint32_t, 8> cv, std::uint64_t total_chunks);

  ChunkState chunk_;
  // One chaining value per tree level at most: 2^54 chunks cover any 64-bit length.
  std::array<std::array<std::uint32_t, 8>, 54> stack_;  // only the first stack_len_ are set
  std::uint8_t stack_len_{0};
};

// One-shot hash of a byte string.
[[nodiscard]] Digest hash(std::span<const std::uint8_t> input);
[[nodiscard]] Digest hash(std::string_view input);

}  // namespace blake3
