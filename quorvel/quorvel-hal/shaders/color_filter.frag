#version 450
// A 4 x 5 colour matrix: each output channel is its row dotted with the colour, plus its bias.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform Matrix {
  vec4 r;
  vec4 g;
  vec4 b;
  vec4 a;
  vec4 bias;
} u;

void main() {
  vec4 c = texture(sampler2D(source, source_sampler), uv);
  color = clamp(vec4(dot(u.r, c), dot(u.g, c), dot(u.b, c), dot(u.a, c)) + u.bias, 0.0, 1.0);
}
