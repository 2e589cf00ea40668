// A small open-addressing hash map whose capacity the caller controls.
//
// Per-frame maps are rebuilt every frame and should keep their allocation between frames, but
// not forever after one unusually large frame; `clear_for_reuse` applies that rule. Entries live
// in one table with linear probing and backward-shift deletion, so erasing leaves no tombstones.
//
// Capacity is the number of entries the map holds before it grows; the table behind it has a
// power-of-two number of slots, at most 7/8 full. Growth doubles the capacity (starting at 4).
// Pointers to values stay valid until the next insertion, erase, rehash or clear.
//
// Not thread-safe; one owner at a time, like a standard container.
#pragma once

// The hash inlined: a per-entry call into the shared library costs more than hashing 8 bytes.
#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <type_traits>
#include <utility>

namespace flat_map {

// A fresh random 64-bit seed: one draw from the system source per thread, then a splitmix64
// sequence, so creating many maps costs no system call each.
inline std::uint64_t fresh_seed() noexcept {
  thread_local std::uint64_t state = [] {
    std::random_device device;
    return (std::uint64_t{ device() } << 32) ^ device();
  }();
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The fast 64-bit hash of a key's bytes with a seed chosen per hasher (a default-constructed
// hasher draws a fresh seed). Only for keys whose bytes are their value.
struct SeededHash {
  std::uint64_t seed { fresh_seed() };

  SeededHash() = default;
  explicit SeededHash(std::uint64_t fixed_seed) noexcept : seed(fixed_seed) {}

  template <class K>
    requires std::has_unique_object_representations_v<K>
  std::uint64_t operator()(const K& key) const noexcept {
    return XXH3_64bits_withSeed(&key, sizeof key, seed);
  }
};

template <class K, class V, class Hash = SeededHash, class Eq = std::equal_to<K>>
class FlatMap {
 public:
  struct Entry {
    K key;
    V value;
  };

  FlatMap() = default;
  explicit FlatMap(Hash hash, Eq eq = Eq{}) : hash_(std::move(hash)), eq_(std::move(eq)) {}
  ~FlatMap() { destroy_all(); }

  FlatMap(FlatMap&& other) noexcept { swap(other); }
  FlatMap& operator=(FlatMap&& other) noexcept {
    if (this != &other) {
      FlatMap gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  FlatMap(const FlatMap& other) : hash_(other.hash_), eq_(other.eq_) {
    rehash(other.capacity_);
    for (const Entry& e : other) insert_or_assign(e.key, e.value);
  }
  FlatMap& operator=(const FlatMap& other) {
    if (this != &other) {
      FlatMap copy(other);
      swap(copy);
    }
    return *this;
  }

  void swap(FlatMap& other) noexcept {
    using std::swap;
    swap(cells_, other.cells_);
    swap(used_, other.used_);
    swap(mask_, other.mask_);
    swap(size_, other.size_);
    swap(capacity_, other.capacity_);
    swap(hash_, other.hash_);
    swap(eq_, other.eq_);
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // Entries the map holds before its next growth.
  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

  // Makes room for at least `n` entries without growing.
  void reserve(std::size_t n) {
    if (n > capacity_) rehash(n);
  }

  // Gives back room down to max(n, size()) entries.
  void shrink_to(std::size_t n) {
    const std::size_t target = n > size_ ? n : size_;
    if (target < capacity_) rehash(target);
  }

  // Removes every entry and keeps the allocation.
  void clear() noexcept {
    if (size_ == 0) return;
    for (std::size_t i = 0; i <= mask_ && cells_; ++i) {
      if (used_[i]) {
        cells_[i].entry.~Entry();
        used_[i] = 0;
      }
    }
    size_ = 0;
  }

  // The rule for per-frame maps: when the capacity is more than four times what is used
  // (counting an empty map as one entry), shrink to twice that first; then clear.
  void clear_for_reuse() {
    const std::size_t used = size_ > 0 ? size_ : 1;
    if (capacity_ > 4 * used) {
      clear();
      rehash(2 * used);
    } else {
      clear();
    }
  }

  [[nodiscard]] V* find(const K& key) noexcept {
    const std::size_t i = locate(key);
    return i == npos ? nullptr : &cells_[i].entry.value;
  }
  [[nodiscard]] const V* find(const K& key) const noexcept {
    const std::size_t i = locate(key);
    return i == npos ? nullptr : &cells_[i].entry.value;
  }
  [[nodiscard]] bool contains(const K& key) const noexcept { return locate(key) != npos; }

  // Inserts (key, V(args...)) unless the key is present; returns the value and whether it
  // was inserted.
  template <class... Args>
  std::pair<V*, bool> try_emplace(const K& key, Args&&... args) {
    if (const std::size_t i = locate(key); i != npos) return { &cells_[i].entry.value, false };
    if (size_ >= capacity_) rehash(capacity_ < 2 ? 4 : capacity_ * 2);
    std::size_t i = slot_of(key);
    while (used_[i]) i = (i + 1) & mask_;
    ::new (&cells_[i].entry) Entry{ key, V(std::forward<Args>(args)...) };
    used_[i] = 1;
    ++size_;
    return { &cells_[i].entry.value, true };
  }

  // Sets the value of `key`; returns true when the key was new.
  template <class M>
  bool insert_or_assign(const K& key, M&& value) {
    auto [slot, inserted] = try_emplace(key, std::forward<M>(value));
    if (!inserted) *slot = std::forward<M>(value);
    return inserted;
  }

  V& operator[](const K& key) { return *try_emplace(key).first; }

  // Removes `key`; returns whether it was present.
  bool erase(const K& key) noexcept {
    std::size_t hole = locate(key);
    if (hole == npos) return false;
    cells_[hole].entry.~Entry();
    used_[hole] = 0;
    --size_;
    // Backward shift: pull later members of the probe run into the hole.
    for (std::size_t i = (hole + 1) & mask_; used_[i]; i = (i + 1) & mask_) {
      const std::size_t home = slot_of(cells_[i].entry.key);
      // Move the entry at i unless its home lies cyclically in (hole, i].
      const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      ::new (&cells_[hole].entry) Entry(std::move(cells_[i].entry));
      used_[hole] = 1;
      cells_[i].entry.~Entry();
      used_[i] = 0;
      hole = i;
    }
    return true;
  }

  template <bool Const>
  class Iter {
   public:
    using Map = std::conditional_t<Const, const FlatMap, FlatMap>;
    using Ref = std::conditional_t<Const, const Entry&, Entry&>;
    Iter(Map* map, std::size_t i) : map_(map), i_(i) { skip(); }
    Ref operator*() const { return map_->cells_[i_].entry; }
    auto* operator->() const { return &map_->cells_[i_].entry; }
    Iter& operator++() {
      ++i_;
      skip();
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    void skip() {
      while (i_ < map_->slot_count() && !map_->used_[i_]) ++i_;
    }
    Map* map_;
    std::size_t i_;
  };

  Iter<false> begin() { return { this, 0 }; }
  Iter<false> end() { return { this, slot_count() }; }
  Iter<true> begin() const { return { this, 0 }; }
  Iter<true> end() const { return { this, slot_count() }; }

 private:
  union Cell {
    Cell() {}
    ~Cell() {}
    Entry entry;
  };
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t slot_count() const noexcept { return cells_ ? mask_ + 1 : 0; }
  std::size_t slot_of(const K& key) const noexcept {
    return static_cast<std::size_t>(hash_(key)) & mask_;
  }

  std::size_t locate(const K& key) const noexcept {
    if (size_ == 0) return npos;
    for (std::size_t i = slot_of(key); used_[i]; i = (i + 1) & mask_) {
      if (eq_(cells_[i].entry.key, key)) return i;
    }
    return npos;
  }

  void destroy_all() noexcept {
    clear();
    cells_.reset();
    used_.reset();
  }

  // Rebuilds the table with room for `capacity` entries (at least the current size).
  void rehash(std::size_t capacity) {
    std::size_t slots = 8;
    while (slots - slots / 8 < capacity) slots *= 2;
    auto cells = std::make_unique<Cell[]>(slots);
    auto used = std::make_unique<std::uint8_t[]>(slots);  // zeroed
    const std::size_t mask = slots - 1;
    if (cells_) {
      for (std::size_t i = 0; i <= mask_; ++i) {
        if (!used_[i]) continue;
        Entry& e = cells_[i].entry;
        std::size_t j = static_cast<std::size_t>(hash_(e.key)) & mask;
        while (used[j]) j = (j + 1) & mask;
        ::new (&cells[j].entry) Entry(std::move(e));
        used[j] = 1;
        e.~Entry();
      }
    }
    cells_ = std::move(cells);
    used_ = std::move(used);
    mask_ = mask;
    capacity_ = capacity;
  }

  std::unique_ptr<Cell[]> cells_;
  std::unique_ptr<std::uint8_t[]> used_;
  std::size_t mask_ { 0 };
  std::size_t size_ { 0 };
  std::size_t capacity_ { 0 };
  [[no_unique_address]] Hash hash_ {};
  [[no_unique_address]] Eq eq_ {};
};

}  // namespace flat_map
