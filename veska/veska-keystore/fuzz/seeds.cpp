// Writes the seed corpus of the key file's fuzzer: a file the store writes for a seed. Run by
// hand when the writer changes: veska-keystore-fuzz-seeds veska/veska-keystore/fuzz/corpus
#include "veska_keystore/keystore.hpp"

#include <format_fuzz/seeds.hpp>

#include <array>

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(5);
  auto blob = veska_keystore::encrypt_seed(veska_keystore::Seed(bytes), "frase de paso");
  if (!blob) return 1;
  const auto file = blob->to_bytes();
  s.put("veska-keyfile", "guardado", std::span<const std::uint8_t>(file));
  return 0;
}
