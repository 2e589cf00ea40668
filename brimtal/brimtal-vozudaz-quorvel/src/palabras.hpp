// A fingerprint of a handful of values, fed as 32-bit words and hashed at once: what a memoised
// part of the screen reads, so the part is built again only when one of them changed.
#pragma once

#include <vector/brush.hpp>

#include <xxhash.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brimtal_vozudaz_quorvel {

class Palabras {
 public:
  void u32(std::uint32_t v) { w_.push_back(v); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void color(vector::Color c) {
    f32(c.r);
    f32(c.g);
    f32(c.b);
    f32(c.a);
  }
  // The length first, so two texts in a row cannot run into each other.
  void texto(std::string_view s) {
    u64(s.size());
    u64(XXH3_64bits(s.data(), s.size()));
  }
  template <std::size_t N>
  void banderas(const std::array<bool, N>& b) {
    static_assert(N <= 64);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < N; ++i) bits |= std::uint64_t{b[i]} << i;
    u64(bits);
  }
  [[nodiscard]] std::uint64_t valor() const { return XXH3_64bits(w_.data(), w_.size() * sizeof(std::uint32_t)); }

 private:
  std::vector<std::uint32_t> w_;
};

}  // namespace brimtal_vozudaz_quorvel
