/*
 * Builds the exact bytes that attestations sign and hash, so any change to order or width
 * invalidates existing signatures.
 */
#include "veska_core/claim.hpp"

#include <format/fixed_width.hpp>

namespace veska_core::claim {

std::vector<std::uint8_t> Claim::canonical_bytes() const {
  std::vector<std::uint8_t> m;
  // 72 is tag 15, version 1, subject 32, stamp 8 and two lengths of 8.
  m.reserve(72 + scope.size() + statement.size());
  format::fixed::put_text(m, "veska_app-claim");
  m.push_back(0x01);
  format::fixed::put_bytes(m, subject);
  format::fixed::put_le(m, stamp, 8);
  // The lengths keep "ab" + "c" distinct from "a" + "bc".
  format::fixed::put_le(m, scope.size(), 8);
  format::fixed::put_text(m, scope);
  format::fixed::put_le(m, statement.size(), 8);
  format::fixed::put_text(m, statement);
  return m;
}

}  // namespace veska_core::claim
