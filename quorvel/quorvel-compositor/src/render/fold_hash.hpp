// A 64-bit fingerprint folded field by field: each piece is hashed with the running value as
// the seed. Fixed start seed, so equal input gives equal values in a run; allocates nothing.
#pragma once

#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace quorvel_compositor::hashing {

class FoldHash {
 public:
  static constexpr std::uint64_t SEED = 0x636f6d706f736974ull;

  void bytes(const void* data, std::size_t n) { h_ = XXH3_64bits_withSeed(data, n, h_); }
  // A string with its length, so adjacent strings cannot trade bytes.
  void text(std::string_view s) {
    u64(s.size());
    if (!s.empty()) bytes(s.data(), s.size());
  }
  void u64(std::uint64_t v) { bytes(&v, sizeof v); }
  // Words gathered by the caller and hashed at once (cheaper than one call per field).
  template <std::size_t N>
  void words(const std::uint32_t (&w)[N]) { bytes(w, sizeof w); }
  [[nodiscard]] std::uint64_t value() const { return h_; }

  [[nodiscard]] static std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

 private:
  std::uint64_t h_ { SEED };
};

}  // namespace quorvel_compositor::hashing
