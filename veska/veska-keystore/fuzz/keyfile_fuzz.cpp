// libFuzzer entry over the key store's file: what parses as an encrypted seed must write back
// to exactly the bytes it was read from. Decryption is left out: each try costs a full key
// derivation, and its failure is the cipher's to report.
#include "veska_keystore/keystore.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto blob = veska_keystore::EncryptedSeed::from_bytes(bytes);
  if (!blob) return 0;
  const auto written = blob->to_bytes();
  format_fuzz::require(written.size() == bytes.size() && std::equal(written.begin(), written.end(), bytes.begin()));
  return 0;
}
