/*
 * Keeps finished layouts in two generations, so that old entries go without tracking each one's
 * age. New layouts enter current; when it is full it becomes previous, and what was in previous is
 * dropped. A hit in previous moves the entry back to current, so layouts still in use survive the
 * next turnover.
 */
#include <xxhash.h>

#include <array>
#include <cstring>
#include <random>

#include "quorvel_text/typesetter.hpp"

namespace quorvel_text {

namespace {

std::uint64_t fresh_seed() {
  thread_local std::mt19937_64 generator { std::random_device {}() };
  return generator();
}

void put(std::uint8_t*& p, std::uint32_t v) {
  std::memcpy(p, &v, sizeof v);
  p += sizeof v;
}

std::uint64_t hash_string(std::string_view s, std::uint64_t seed) { return XXH3_64bits_withSeed(s.data(), s.size(), seed); }

}  // namespace

std::size_t ShapeKeyHash::operator()(const ShapeKey& k) const {
  // Seven 32-bit values and seven single bytes fill 35 of the 36 bytes; the braces zero the last
  // one, which is hashed too.
  std::array<std::uint8_t, 7 * 4 + 8> fixed {};
  std::uint8_t* p = fixed.data();
  put(p, k.size);
  put(p, k.line_height);
  put(p, k.weight);
  put(p, k.letter_spacing);
  put(p, k.word_spacing);
  put(p, k.width);
  // An absent width and a width of 0 both write 0 here; the has_value byte below tells them apart.
  put(p, k.max_width.value_or(0));
  *p++ = k.max_width.has_value();
  *p++ = k.align;
  *p++ = k.italic;
  *p++ = k.underline;
  *p++ = k.strikethrough;
  *p++ = k.break_anywhere;
  *p++ = k.family.has_value();
  std::uint64_t h = XXH3_64bits_withSeed(fixed.data(), fixed.size(), seed);
  h = hash_string(k.text, h);
  if (k.family) h = hash_string(*k.family, h);
  if (!k.font_features.empty()) h = hash_string(k.font_features, h ^ 0x66);
  if (!k.font_variations.empty()) h = hash_string(k.font_variations, h ^ 0x76);
  return static_cast<std::size_t>(h);
}

ShapeCache::ShapeCache()
    : current(0, ShapeKeyHash { fresh_seed() }), previous(0, ShapeKeyHash { fresh_seed() }) {}

std::optional<PlainLayout> ShapeCache::find(const ShapeKey& key) {
  if (!current.empty()) {
    if (auto it = current.find(key); it != current.end()) {
      ++hits;
      return it->second;
    }
  }
  if (auto node = previous.extract(key)) {
    PlainLayout layout = node.mapped();
    // The key is hashed again on insertion, as each map has its own seed.
    current.insert(std::move(node));
    ++hits;
    return layout;
  }
  ++misses;
  return std::nullopt;
}

void ShapeCache::insert(ShapeKey key, PlainLayout layout) {
  if (current.size() >= limit) {
    previous = std::move(current);
    current = Map(0, ShapeKeyHash { fresh_seed() });
  }
  current.insert_or_assign(std::move(key), std::move(layout));
}

void ShapeCache::clear() {
  current.clear();
  previous.clear();
}

}  // namespace quorvel_text
