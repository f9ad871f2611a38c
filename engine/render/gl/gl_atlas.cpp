/*
 * Fills the atlas with pictures: the renderer's own UI shapes, then the registered painters, then
 * symbols cut from a sheet with a JSON index. All of it only writes to the page in main memory, so
 * it has to run before the page is uploaded as a texture. A problem with the symbol files is
 * logged and not passed on; symbols added before it stay.
 */
#include "engine/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/render/gl/image_file.h"
#include "engine/services/log.h"

namespace engine {

using namespace gl_detail;

namespace gl_detail {

void AddUiSprites(TextureAtlas& atlas) {
  const int n = kSpritePixels;
  std::vector<uint8_t> white(4 * 4 * 4, 255);
  atlas.Add("", 4, 4, white.data());
  // Buttons and panels: white rounded boxes with a slightly darker rim (tinted by the image colour).
  auto box = [n](float radius) {
    return PaintPixels(n, [n, radius](float x, float y) {
      float d = RoundedBoxDistance(x, y, 0.98f, radius);
      float a = PaintCoverage(d, n);
      // Within 0.08 of the edge the rim is a flat 0.82; further in, the shade falls from 1.0 at
      // the top to 0.9 at the bottom.
      float shade = d > -0.08f ? 0.82f : 1.0f - 0.1f * (1 - y) * 0.5f;
      return Vec4(shade, shade, shade, a);
    });
  };
  atlas.Add("button", n, n, box(0.45f).data());
  atlas.Add("panel", n, n, box(0.25f).data());
  // The owner's pictures, in the order registered.
  for (const AtlasPainter& p : AtlasPainters::All())
    if (!atlas.Add(p.name, p.size, p.size, PaintPixels(p.size, p.paint).data()))
      Log::Warning("Renderer: picture \"" + p.name + "\" does not fit in the atlas");
}

}  // namespace gl_detail

void GlRenderer::Impl::LoadSymbols(const std::filesystem::path& dir) {
  std::filesystem::path png = dir / "symbols.png", index = dir / "symbols.json";
  try {
    std::ifstream in(index);
    if (!in) throw std::runtime_error(index.string() + ": cannot open");
    nlohmann::json j = nlohmann::json::parse(in);
    int cell = j.at("cell").get<int>();
    Image8 sheet = ReadPng(png);
    const auto& names = j.at("names");
    // Both limits keep the division and the modulo below away from zero. A sheet 256 wide with
    // 64-pixel cells has 4 per row, so picture 5 is cut at (64, 64).
    int perRow = std::max(sheet.width / std::max(cell, 1), 1);
    std::vector<uint8_t> px(static_cast<size_t>(cell) * cell * 4);
    for (size_t k = 0; k < names.size(); ++k) {
      int cx = static_cast<int>(k) % perRow * cell, cy = static_cast<int>(k) / perRow * cell;
      // Checked before copying, so that no row is read from below the end of the sheet.
      if (cy + cell > sheet.height) throw std::runtime_error(png.string() + ": smaller than its index says");
      for (int row = 0; row < cell; ++row)
        std::copy_n(&sheet.rgba[(static_cast<size_t>(cy + row) * sheet.width + cx) * 4], cell * 4,
                    &px[static_cast<size_t>(row) * cell * 4]);
      atlas.Add(names[k].get<std::string>(), cell, cell, px.data());
    }
  } catch (const std::exception& e) {
    Log::Warning(std::string("Renderer: no symbol pictures (") + e.what() + "); blocks show plain tiles");
  }
}

}  // namespace engine
