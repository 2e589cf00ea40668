// Errors of single-signature verification, with their fixed display texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace veska_core {

enum class VeskaError : std::uint8_t {
  InvalidPublicKey,
  InvalidSignature,
  AttesterMismatch,
};

[[nodiscard]] std::string_view mensaje(VeskaError e);

}  // namespace veska_core
