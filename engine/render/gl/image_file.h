#pragma once
// PNG files for the renderer and the tools: RGBA, 8 bits per channel, rows from the top.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct Image8 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Throws std::runtime_error naming the file and the reason.
Image8 ReadPng(const std::filesystem::path& file);
void WritePng(const std::filesystem::path& file, const Image8& image);

}  // namespace engine
