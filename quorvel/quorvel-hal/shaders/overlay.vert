#version 450
// Two triangles over the destination rectangle, given in normalised device coordinates with
// y up: (x0, y0) the upper-left corner, (x1, y1) the lower-right one.
layout(set = 0, binding = 2) uniform Rect { vec4 rect; } u;
layout(location = 0) out vec2 uv;

const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));

void main() {
  vec2 q = corners[gl_VertexIndex];
  vec2 pos = vec2(mix(u.rect.x, u.rect.z, q.x), mix(u.rect.y, u.rect.w, q.y));
  uv = q;
  // Vulkan's clip space has y pointing down.
  gl_Position = vec4(pos.x, -pos.y, 0.0, 1.0);
}
