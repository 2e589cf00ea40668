#version 450
// One direction of a separable Gaussian: taps i = -r..r at uv + i * direction * pixel size,
// weighted exp(-i^2 / (2 sigma^2)) and normalised.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform Blur {
  vec2 direction;
  vec2 pixel_size;
  float sigma;
  float radius;
  vec2 pad;
} u;

void main() {
  vec2 d = u.direction * u.pixel_size;
  int r = int(u.radius);
  float s = 2.0 * u.sigma * u.sigma;
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int i = -r; i <= r; ++i) {
    float w = exp(-float(i * i) / s);
    sum += texture(sampler2D(source, source_sampler), uv + float(i) * d) * w;
    weights += w;
  }
  color = sum / weights;
}
