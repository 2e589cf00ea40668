#include "sodium_start/sodium_start.hpp"

#include "fatal/fatal.hpp"

#include <sodium.h>

namespace sodium_start {

tl::expected<void, std::string_view> start() {
  // sodium_init is itself safe to call from several threads; a static keeps its answer.
  static const bool started = sodium_init() >= 0;
  if (!started) return tl::unexpected(FALLO);
  return {};
}

void start_or_fail() {
  if (!start()) fatal::fail(FALLO);
}

}  // namespace sodium_start
