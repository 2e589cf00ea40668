// An account author's signed statement about one epoch of its signed log.
//
// A plain value: copied freely, compared field by field (signature included). It checks
// nothing itself; producing and verifying the signature is the business of its users.
#pragma once

#include "format/cable.hpp"
#include "format/codec.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace format::tipos {

struct SelloEpoca {
  std::uint64_t epoca{0};
  std::uint64_t gastado{0};
  // Digest of the epoch's last entry, or the log's genesis root when it has none.
  std::array<std::uint8_t, 32> cabeza{};
  std::uint64_t longitud{0};
  // Seal hash of the previous epoch's seal; zeros for the first epoch.
  std::array<std::uint8_t, 32> eslabon{};
  std::array<std::uint8_t, 32> autor{};
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(epoca, gastado, cabeza, longitud, eslabon, autor, firma)

  static constexpr std::size_t kMensajeLen = 139;

  // The bytes signed into `firma` and hashed by `hash`: domain tag, version 1 as u16 LE, then
  // every field but `firma` with integers as 8 bytes little-endian.
  [[nodiscard]] std::vector<std::uint8_t> mensaje() const;
  [[nodiscard]] cable::Hash hash() const;

  bool operator==(const SelloEpoca&) const = default;
};

}  // namespace format::tipos
