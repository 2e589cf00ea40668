// A statement about a subject, signed through an attestation.
#pragma once

#include <format/codec.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veska_core::claim {

struct Claim {
  std::string scope;
  std::string statement;
  std::array<std::uint8_t, 32> subject{};
  std::uint64_t stamp{0};

  // "veska_app-claim", 01, subject, stamp u64 LE, then scope and statement each behind its
  // byte length as u64 LE: 72 + both lengths bytes.
  [[nodiscard]] std::vector<std::uint8_t> canonical_bytes() const;

  friend bool operator==(const Claim&, const Claim&) = default;
  FORMAT_FIELDS(scope, statement, subject, stamp)
};

}  // namespace veska_core::claim
