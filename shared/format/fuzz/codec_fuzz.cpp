// libFuzzer entry over the compact codec itself: a record that nests every shape the codec
// knows (integers of each width, booleans, floats, texts, optionals, variants, arrays,
// sequences, recursion), and flat sequences and tuples.
#include "rama.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <string>
#include <tuple>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  format_fuzz::codec_roundtrip<format_fuzz::Rama>(bytes);
  format_fuzz::codec_roundtrip<std::vector<std::string>>(bytes);
  format_fuzz::codec_roundtrip<std::tuple<std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t>>(bytes);
  return 0;
}
