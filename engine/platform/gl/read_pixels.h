#pragma once
// The hosts' read-back of the frame drawn (SDL window and browser canvas).
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

// The current back buffer, width x height, as RGBA with rows from the top (GL's run from
// the bottom).
inline std::vector<uint8_t> ReadGlPixelsTopDown(int width, int height) {
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<uint8_t> out(rows.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) std::copy_n(rows.data() + (height - 1 - y) * stride, stride, out.data() + y * stride);
  return out;
}

}  // namespace engine
