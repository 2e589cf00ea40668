#version 450
// One triangle covering the viewport: corners (-1,-1), (3,-1), (-1,3) with y up, texture
// coordinates u = (x + 1) / 2, v = (1 - y) / 2 so the texture's top row lands at the top.
layout(location = 0) out vec2 uv;

void main() {
  vec2 corner = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? 3.0 : -1.0);
  uv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
  // Vulkan's clip space has y pointing down.
  gl_Position = vec4(corner.x, -corner.y, 0.0, 1.0);
}
