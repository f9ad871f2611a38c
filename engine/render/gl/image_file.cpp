#include "engine/render/gl/image_file.h"

#include <stdexcept>

// Debian's libstb carries the implementations.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {

Image8 ReadPng(const std::filesystem::path& file) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  if (!data) throw std::runtime_error(file.string() + ": cannot read PNG (" + stbi_failure_reason() + ")");
  Image8 out{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4)};
  stbi_image_free(data);
  return out;
}

void WritePng(const std::filesystem::path& file, const Image8& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    throw std::runtime_error(file.string() + ": no picture to write");
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
    throw std::runtime_error(file.string() + ": cannot write PNG");
}

}  // namespace engine
