#include "engine/render/gl/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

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
  // Encoded in memory first: the library's own file writer does not check its writes, and a
  // full disk would leave an empty file reported as written.
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    throw std::runtime_error(file.string() + ": cannot encode PNG");
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) throw std::runtime_error(file.string() + ": cannot write PNG: " + std::strerror(errno));
  bool ok = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  ok = std::fflush(out) == 0 && ok;
  const int error = errno;
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    // Nothing half-written stays behind to be taken for the picture.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    throw std::runtime_error(file.string() + ": cannot write PNG: " + std::strerror(error ? error : errno));
  }
}

}  // namespace engine
