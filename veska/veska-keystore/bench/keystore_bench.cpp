/*
 * Compares loading a key from the store with the bare Argon2id derivation inside it. The
 * difference between the two timings is the cost of file access, decryption and the identity
 * check.
 */
#include "veska_keystore/keystore.hpp"

#include <benchmark/benchmark.h>
#include <test_support/temp_dir.hpp>
#include <sodium.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

static void BM_KeystoreLoad(benchmark::State& state) {
  const test_support::TempDir dir;
  auto ks = veska_keystore::Keystore::open(dir.path);
  std::array<std::uint8_t, 32> raw{};
  raw.fill(5);
  veska_keystore::Seed seed{std::span<const std::uint8_t, 32>(raw)};
  auto id = veska_core::identity::Keypair::from_seed(seed).identity_id();
  // Saving derives a key as well, so it happens once before the timed loop.
  if (!ks || !ks->save(id, seed, "passphrase")) {
    state.SkipWithError("could not save");
    return;
  }
  for (auto _ : state) {
    // Nothing is cached between iterations, so each load pays for a full derivation.
    auto s = ks->load(id, "passphrase");
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_KeystoreLoad)->Unit(benchmark::kMillisecond);

// The floor: one bare key derivation with the store's parameters.
static void BM_BarePwhash(benchmark::State& state) {
  if (sodium_init() < 0) return;
  std::uint8_t out[32];
  std::uint8_t salt[16] = {};
  for (auto _ : state) {
    // The passphrase has 10 characters. The pass count and memory size must match the store's own,
    // or the comparison means nothing.
    int rc = crypto_pwhash(out, sizeof out, "passphrase", 10, salt, 2, 19456u * 1024u,
                           crypto_pwhash_ALG_ARGON2ID13);
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_BarePwhash)->Unit(benchmark::kMillisecond);

}  // namespace
