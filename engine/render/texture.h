#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A picture. A shared asset: materials hold it by shared_ptr.
class Texture : public Object {
 public:
  Texture() = default;
  explicit Texture(std::string textureName, int w = 0, int h = 0) : width(w), height(h) { name = std::move(textureName); }

  int width = 0;
  int height = 0;
  // RGBA, 8 bits per channel, rows from the top. Empty when the pixels are not loaded;
  // a back end then draws the texture as plain white.
  std::vector<uint8_t> pixels;
};

}  // namespace engine
