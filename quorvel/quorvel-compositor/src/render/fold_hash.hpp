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

namespace quorvel_compositor::hashing {

// Words gathered in a buffer and hashed a block at a time, for records of many small fields.
class WordHash {
 public:
  void u32(std::uint32_t w) {
    if (n_ == BLOCK) flush();
    buf_[n_++] = w;
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void flag(bool b) { u32(b ? 1u : 0u); }
  // Presence first; the caller adds the value only when present.
  bool present(bool p) {
    flag(p);
    return p;
  }
  void text(std::string_view s) {
    u64(s.size());
    flush();
    if (!s.empty()) fold_.bytes(s.data(), s.size());
  }
  [[nodiscard]] std::uint64_t value() {
    flush();
    return fold_.value();
  }

 private:
  static constexpr std::size_t BLOCK = 64;
  void flush() {
    if (n_ == 0) return;
    fold_.bytes(buf_, n_ * sizeof(std::uint32_t));
    n_ = 0;
  }
  FoldHash fold_ {};
  std::uint32_t buf_[BLOCK] {};
  std::size_t n_ { 0 };
};

}  // namespace quorvel_compositor::hashing
