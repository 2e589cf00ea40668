#include "flat_map/flat_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

using flat_map::FlatMap;

// Sends every key to a few home slots so probe runs are long and wrap around the table.
struct CrowdedHash {
  std::uint64_t operator()(std::uint64_t key) const noexcept { return key % 3 == 0 ? 7 : key & 1; }
};

TEST(FlatMap, AgreesWithStdMapUnderRandomOperations) {
  // The crowded hasher exercises backward-shift deletion across wrapped probe runs; the
  // seeded one the ordinary path.
  auto run = [](auto map) {
    std::map<std::uint64_t, std::string> model;
    std::mt19937_64 rng(42);
    for (int step = 0; step < 20000; ++step) {
      const std::uint64_t key = rng() % 97;
      switch (rng() % 3) {
        case 0:
          EXPECT_EQ(map.insert_or_assign(key, std::to_string(step)),
                    model.insert_or_assign(key, std::to_string(step)).second);
          break;
        case 1:
          EXPECT_EQ(map.erase(key), model.erase(key) == 1);
          break;
        default: {
          const auto* found = map.find(key);
          const auto it = model.find(key);
          ASSERT_EQ(found != nullptr, it != model.end()) << key;
          if (found) {
            EXPECT_EQ(*found, it->second);
          }
        }
      }
      ASSERT_EQ(map.size(), model.size());
    }
    std::size_t seen = 0;
    for (const auto& entry : map) {
      EXPECT_EQ(model.at(entry.key), entry.value);
      ++seen;
    }
    EXPECT_EQ(seen, model.size());
  };
  run(FlatMap<std::uint64_t, std::string>{});
  run(FlatMap<std::uint64_t, std::string, CrowdedHash>{});
}

TEST(FlatMap, ClearForReuseShrinksOnlyWhenFourTimesTooBig) {
  struct Case {
    std::size_t grown_to;
    std::size_t used_next;
    std::size_t capacity_after;
  };
  // Growth doubles from 4, so 1,000 entries leave room for 1,024.
  const Case cases[] = {
    { 1000, 10, 20 },     // 1,024 > 4 × 10: shrink to 2 × 10
    { 1000, 300, 1024 },  // 1,024 ≤ 4 × 300: only cleared
    { 1000, 0, 2 },       // an empty map counts as one entry
    { 3, 1, 4 },          // small maps stay as they are
  };
  for (const Case& c : cases) {
    FlatMap<std::uint64_t, float> map;
    for (std::uint64_t k = 0; k < c.grown_to; ++k) map.insert_or_assign(k, 1.0f);
    map.clear_for_reuse();
    EXPECT_TRUE(map.empty());
    for (std::uint64_t k = 0; k < c.used_next; ++k) map.insert_or_assign(k + 5000, 2.0f);
    map.clear_for_reuse();
    EXPECT_EQ(map.capacity(), c.capacity_after) << c.grown_to << " then " << c.used_next;
    EXPECT_TRUE(map.empty());
    // The shrunk map still works and grows again.
    for (std::uint64_t k = 0; k < 50; ++k) map.insert_or_assign(k, float(k));
    EXPECT_EQ(map.size(), 50u);
    EXPECT_EQ(*map.find(49), 49.0f);
  }
}

TEST(FlatMap, ClearKeepsRoomAndShrinkToKeepsEntries) {
  FlatMap<std::uint64_t, std::string> map;
  map.reserve(100);
  EXPECT_EQ(map.capacity(), 100u);
  for (std::uint64_t k = 0; k < 30; ++k) map[k] = std::string(40, 'x');
  map.clear();
  EXPECT_EQ(map.capacity(), 100u);
  EXPECT_FALSE(map.contains(3));
  for (std::uint64_t k = 0; k < 30; ++k) map[k] = std::to_string(k);
  map.shrink_to(5);  // never below the size
  EXPECT_EQ(map.capacity(), 30u);
  for (std::uint64_t k = 0; k < 30; ++k) ASSERT_EQ(*map.find(k), std::to_string(k));
}

TEST(FlatMap, CopiesAndMovesAreIndependent) {
  FlatMap<std::uint64_t, std::string> a;
  for (std::uint64_t k = 0; k < 20; ++k) a[k] = std::to_string(k);
  FlatMap<std::uint64_t, std::string> b = a;
  b[3] = "changed";
  EXPECT_EQ(*a.find(3), "3");
  FlatMap<std::uint64_t, std::string> c = std::move(a);
  EXPECT_EQ(c.size(), 20u);
  EXPECT_TRUE(a.empty());
  a = c;
  EXPECT_EQ(*a.find(19), "19");
  c = std::move(b);
  EXPECT_EQ(*c.find(3), "changed");
}

TEST(FlatMap, SeedsDifferBetweenHashers) {
  EXPECT_NE(flat_map::SeededHash{}.seed, flat_map::SeededHash{}.seed);
  const flat_map::SeededHash fixed(7);
  EXPECT_EQ(fixed(std::uint64_t{ 99 }), flat_map::SeededHash(7)(std::uint64_t{ 99 }));
}

}  // namespace
