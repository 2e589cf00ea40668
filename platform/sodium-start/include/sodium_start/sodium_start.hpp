// The one start of libsodium for every library that uses it (signing, key derivation,
// encryption, random bytes, wiping). sodium_init runs once per process and its answer is kept:
// a failed start is never retried, and never ignored. Until libsodium has started its random
// source is not ready and no other call of it may be made.
//
// Thread safety: any thread may ask, at any time; the first call starts libsodium.
#pragma once

#include <tl/expected.hpp>

#include <string_view>

namespace sodium_start {

// The text of a failed start, for the callers' own errors and the fatal hook.
inline constexpr std::string_view FALLO = "libsodium no se pudo iniciar";

// Starts libsodium if it has not started yet; fails with FALLO when it cannot start.
[[nodiscard]] tl::expected<void, std::string_view> start();

// The same for operations that cannot fail (making a key pair, signing): a failed start is a
// broken invariant of the process, and ends it through the fatal hook with FALLO.
void start_or_fail();

}  // namespace sodium_start
