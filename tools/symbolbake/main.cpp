// Bakes the block symbol pictures into one sheet: each symbol's colour emoji on a rounded
// tile tinted with the symbol's colour, so symbols differ in outline as well as hue.
// Usage: symbolbake SCENE_JSON OUT_DIR
// Writes OUT_DIR/symbols.png (cells of kCell pixels, rows of kPerRow), OUT_DIR/symbols.json
// ({"cell": kCell, "names": [sprite names in sheet order]}) and OUT_DIR/tapheap.png (the icon).
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/render/gl/image_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCell = 128;
constexpr int kPerRow = 8;
constexpr int kEmojiStrike = 109;  // the colour emoji font's bitmap size
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Sprite name -> the emoji that reads as it at a glance.
const std::map<std::string, const char*> kEmoji = {
    {"clover", "\U0001F340"}, {"crown", "\U0001F451"},   {"dropwater", "\U0001F4A7"}, {"fire", "\U0001F525"},
    {"heart", "\u2764"},      {"leaf", "\U0001F343"},    {"moon", "\U0001F319"},      {"paw", "\U0001F43E"},
    {"rocket", "\U0001F680"}, {"seashell", "\U0001F41A"}, {"shield", "\U0001F6E1"},   {"star", "\u2B50"},
    {"sun", "\u2600"},        {"world", "\U0001F30D"},
};

float RoundedBox(float x, float y, float half, float radius) {
  float qx = std::abs(x) - half + radius, qy = std::abs(y) - half + radius;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A cell: a light tile of the tint with a darker rim, then the emoji scaled on top.
void DrawCell(engine::Image8& sheet, int cx, int cy, int size, SDL_Color tint, SDL_Surface* emoji) {
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float x = (i + 0.5f) / size * 2 - 1, y = (j + 0.5f) / size * 2 - 1;
      float d = RoundedBox(x, y, 0.97f, 0.3f);
      float a = std::clamp(0.5f - d * size * 0.5f, 0.0f, 1.0f);
      float light = d > -0.09f ? 0.75f : 1.0f;
      uint8_t* p = &sheet.rgba[(static_cast<size_t>(cy + j) * sheet.width + cx + i) * 4];
      auto mixc = [&](uint8_t c) { return static_cast<uint8_t>(std::lround((c * 0.55f + 255 * 0.45f) * light)); };
      p[0] = mixc(tint.r), p[1] = mixc(tint.g), p[2] = mixc(tint.b), p[3] = static_cast<uint8_t>(a * 255);
    }
  if (!emoji) return;
  SDL_Surface* src = SDL_ConvertSurfaceFormat(emoji, SDL_PIXELFORMAT_RGBA32, 0);
  int inner = size * 3 / 4, off = (size - inner) / 2;
  float scale = static_cast<float>(std::max(src->w, src->h)) / inner;
  int ox = off + (inner - static_cast<int>(src->w / scale)) / 2, oy = off + (inner - static_cast<int>(src->h / scale)) / 2;
  // Box filter down to the cell, then "over" the tile.
  for (int j = 0; j < static_cast<int>(src->h / scale); ++j)
    for (int i = 0; i < static_cast<int>(src->w / scale); ++i) {
      float acc[4] = {};
      int n = 0;
      for (int sy = static_cast<int>(j * scale); sy < std::min(static_cast<int>((j + 1) * scale), src->h); ++sy)
        for (int sx = static_cast<int>(i * scale); sx < std::min(static_cast<int>((i + 1) * scale), src->w); ++sx) {
          const uint8_t* s = static_cast<const uint8_t*>(src->pixels) + sy * src->pitch + sx * 4;
          float sa = s[3] / 255.0f;
          for (int k = 0; k < 3; ++k) acc[k] += s[k] * sa;
          acc[3] += sa;
          ++n;
        }
      if (n == 0 || acc[3] <= 0) continue;
      float a = acc[3] / n;
      uint8_t* p = &sheet.rgba[(static_cast<size_t>(cy + oy + j) * sheet.width + cx + ox + i) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(acc[k] / acc[3] * a + p[k] * (1 - a)));
      p[3] = static_cast<uint8_t>(std::lround(std::max(p[3] / 255.0f, a) * 255));
    }
  SDL_FreeSurface(src);
}

SDL_Surface* Render(TTF_Font* font, const char* text) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: symbolbake SCENE_JSON OUT_DIR\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot open");
    nlohmann::json scene = nlohmann::json::parse(in);
    const auto& rows = scene.at("symbols");
    if (TTF_Init() < 0) throw std::runtime_error(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
    std::error_code ec;
    if (!fs::is_regular_file(kEmojiFont, ec))
      throw std::runtime_error(std::string(kEmojiFont) + " not found; install the Debian package fonts-noto-color-emoji");
    TTF_Font* font = TTF_OpenFont(kEmojiFont, kEmojiStrike);
    if (!font) throw std::runtime_error(std::string(kEmojiFont) + ": " + TTF_GetError());
    int count = static_cast<int>(rows.size());
    engine::Image8 sheet{kCell * kPerRow, kCell * ((count + kPerRow - 1) / kPerRow), {}};
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
    nlohmann::json names = nlohmann::json::array();
    for (int k = 0; k < count; ++k) {
      std::string where = std::string(argv[1]) + ": symbols[" + std::to_string(k) + "]";
      std::string sprite = rows[k].value("sprite", "");
      auto emoji = kEmoji.find(sprite);
      if (emoji == kEmoji.end()) throw std::runtime_error(where + ".sprite: no picture for '" + sprite + "'");
      const auto& c = rows[k].at("color");
      SDL_Color tint{static_cast<uint8_t>(c.value("r", 1.0f) * 255), static_cast<uint8_t>(c.value("g", 1.0f) * 255),
                     static_cast<uint8_t>(c.value("b", 1.0f) * 255), 255};
      SDL_Surface* s = Render(font, emoji->second);
      if (!s) throw std::runtime_error(where + ": cannot render '" + sprite + "': " + TTF_GetError());
      DrawCell(sheet, k % kPerRow * kCell, k / kPerRow * kCell, kCell, tint, s);
      SDL_FreeSurface(s);
      names.push_back(sprite);
    }
    fs::create_directories(argv[2]);
    engine::WritePng(fs::path(argv[2]) / "symbols.png", sheet);
    std::ofstream(fs::path(argv[2]) / "symbols.json") << nlohmann::json{{"cell", kCell}, {"names", names}}.dump(1) << "\n";
    // The icon: the star on a warm tile.
    engine::Image8 icon{256, 256, std::vector<uint8_t>(256 * 256 * 4, 0)};
    SDL_Surface* star = Render(font, "\u2B50");
    DrawCell(icon, 0, 0, 256, SDL_Color{255, 170, 60, 255}, star);
    SDL_FreeSurface(star);
    engine::WritePng(fs::path(argv[2]) / "tapheap.png", icon);
    TTF_CloseFont(font);
    TTF_Quit();
  } catch (const std::exception& e) {
    std::cerr << "symbolbake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
