// libFuzzer entry over one record type of the identity library, chosen when the program is
// built (FUZZ_RECORD names the type): what its decoder accepts must encode and decode again
// to the same encoding, and its checks must take whatever decodes.
#include "veska_core/registros.hpp"

#include <format_fuzz/roundtrip.hpp>

#ifndef FUZZ_RECORD
#error "FUZZ_RECORD names the record type this program fuzzes"
#endif

namespace {

// The record's own checks, where it has them, must take whatever decodes.
template <typename T>
void run_checks(const T& value) {
  if constexpr (requires { value.verify(); }) {
    (void)value.verify();
  } else if constexpr (requires { value.signatures_valid(); }) {
    (void)value.signatures_valid();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using T = FUZZ_RECORD;
  const std::span<const std::uint8_t> bytes(data, size);
  auto value = veska_core::decodificar<T>(bytes);
  if (!value) return 0;
  format_fuzz::codec_roundtrip<T>(bytes);
  run_checks(*value);
  return 0;
}
