#include "quorvel_compositor/properties.hpp"

#include <cmath>

namespace quorvel_compositor {

float ease_out_cubic(float t) {
  // Written so that a NaN falls to 0 rather than through.
  const float c = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
  const float u = 1.0f - c;
  return 1.0f - u * u * u;
}

}  // namespace quorvel_compositor
