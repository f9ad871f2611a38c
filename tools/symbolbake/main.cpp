// Bakes the game's pictures into one sheet: each block symbol's colour emoji on a rounded
// tile tinted with the symbol's colour, so symbols differ in outline as well as hue; then
// the overlay's pictures (see kOverlay): controls, cards, switches, the gear, the hint
// pictures and the pointer hand.
// Usage: symbolbake SCENE_JSON OUT_DIR
// Writes OUT_DIR/symbols.png (cells of kCell pixels, rows of kPerRow), OUT_DIR/symbols.json
// ({"cell": kCell, "names": [sprite names in sheet order]}) and OUT_DIR/tapheap.png (the icon).
//
// Overlay pictures that the image colour tints are drawn in white and greys; the others
// carry their own colours. A picture meant to be stretched to a known shape (a button, a
// switch) is drawn squeezed by that shape's aspect, so its corners come out round.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>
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

// ---- overlay pictures ---------------------------------------------------------------

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// "src over dst", straight alpha.
Rgba Over(Rgba dst, Rgba src) {
  float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return {};
  auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

// A shade function gives the colour at (x, y) in -1..1, y up; 4x4 samples per pixel.
using Shade = std::function<Rgba(float x, float y)>;

void PaintCell(engine::Image8& sheet, int cx, int cy, int size, const Shade& shade) {
  constexpr int kSamples = 4;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float acc[4] = {};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          float x = (i + (sx + 0.5f) / kSamples) / size * 2 - 1, y = 1 - (j + (sy + 0.5f) / kSamples) / size * 2;
          Rgba c = shade(x, y);
          acc[0] += c.r * c.a, acc[1] += c.g * c.a, acc[2] += c.b * c.a, acc[3] += c.a;
        }
      uint8_t* p = &sheet.rgba[(static_cast<size_t>(cy + j) * sheet.width + cx + i) * 4];
      const float a = acc[3] / (kSamples * kSamples);
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(std::clamp(acc[3] > 0 ? acc[k] / acc[3] : 0.0f, 0.0f, 1.0f) * 255));
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
}

// An emoji scaled into the square of side `box` (pixels) centred at (x, y) of the cell.
void PlaceEmoji(engine::Image8& sheet, int cx, int cy, SDL_Surface* emoji, float x, float y, int box) {
  SDL_Surface* src = SDL_ConvertSurfaceFormat(emoji, SDL_PIXELFORMAT_RGBA32, 0);
  if (!src) return;
  const float scale = static_cast<float>(std::max(src->w, src->h)) / box;
  const int w = static_cast<int>(src->w / scale), h = static_cast<int>(src->h / scale);
  const int ox = static_cast<int>(x) - w / 2, oy = static_cast<int>(y) - h / 2;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int px = ox + i, py = oy + j;
      if (px < 0 || py < 0 || px >= kCell || py >= kCell) continue;
      float acc[4] = {};
      int n = 0;
      for (int sy = static_cast<int>(j * scale); sy < std::min(static_cast<int>((j + 1) * scale), src->h); ++sy)
        for (int sx = static_cast<int>(i * scale); sx < std::min(static_cast<int>((i + 1) * scale), src->w); ++sx) {
          const uint8_t* s = static_cast<const uint8_t*>(src->pixels) + sy * src->pitch + sx * 4;
          const float sa = s[3] / 255.0f;
          for (int k = 0; k < 3; ++k) acc[k] += s[k] / 255.0f * sa;
          acc[3] += sa;
          ++n;
        }
      if (n == 0 || acc[3] <= 0) continue;
      uint8_t* p = &sheet.rgba[(static_cast<size_t>(cy + py) * sheet.width + cx + px) * 4];
      Rgba under{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
      Rgba c = Over(under, {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3] / n});
      p[0] = static_cast<uint8_t>(std::lround(c.r * 255)), p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
      p[2] = static_cast<uint8_t>(std::lround(c.b * 255)), p[3] = static_cast<uint8_t>(std::lround(c.a * 255));
    }
  SDL_FreeSurface(src);
}

// Signed distances, negative inside.
float Box(float x, float y, float hx, float hy, float r) {
  float qx = std::abs(x) - hx + r, qy = std::abs(y) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Segment(float x, float y, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
  float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(wx - vx * t, wy - vy * t);
}

// A rounded card for a shape `aspect` times as wide as tall, white, with a soft lower rim
// when `rim`. A card drawn at many shapes (the panels' window) has none: stretched, the rim
// of its lower half would show as a band across the middle.
Shade Card(float aspect, float radius, float alpha, bool rim = true) {
  return [=](float x, float y) {
    // Stretched coordinates: the card as it will be seen.
    float sx = x * aspect, d = Box(sx, y, aspect * 0.97f, 0.97f, radius);
    if (d >= 0) return Rgba{};
    float edge = rim && d > -0.1f && y < 0 ? 0.8f : 1.0f, light = 0.94f + 0.06f * y;
    return Rgba{edge * light, edge * light, edge * light, alpha};
  };
}

// A switch for a shape `aspect` times as wide as tall: a track and a knob at one end.
Shade Switch(float aspect, bool on) {
  return [=](float x, float y) {
    float sx = x * aspect;
    float track = Box(sx, y, aspect * 0.96f, 0.8f, 0.8f);
    float kx = (on ? 1 : -1) * (aspect * 0.96f - 0.8f);
    float knob = std::hypot(sx - kx, y) - 0.66f;
    Rgba c{};
    if (track < 0) c = {0.74f, 0.74f, 0.74f, 1};
    if (knob < 0.08f) c = Over(c, {0.35f, 0.35f, 0.35f, 0.9f});
    if (knob < 0) c = {1, 1, 1, 1};
    return c;
  };
}

Shade Gear() {
  return [](float x, float y) {
    float r = std::hypot(x, y), a = std::atan2(y, x);
    Rgba c{};
    if (r < 0.96f) c = {0.17f, 0.23f, 0.45f, 0.85f};
    float teeth = std::cos(a * 8) > 0.25f ? 0.74f : 0.56f;
    if (r < teeth && r > 0.24f) c = {1, 1, 1, 1};
    return c;
  };
}

// Arrow heads and shafts in white with a dark edge, so they read on any background.
Shade Strokes(std::function<float(float, float)> distance) {
  return [distance](float x, float y) {
    float d = distance(x, y);
    if (d < 0) return Rgba{1, 1, 1, 1};
    if (d < 0.05f) return Rgba{0.1f, 0.12f, 0.25f, 0.8f};
    return Rgba{};
  };
}

// Tap: rings where the finger lands.
float TapRings(float x, float y) {
  float r = std::hypot(x, (y + 0.55f) * 2.2f);
  return std::min(std::abs(r - 0.35f), std::abs(r - 0.7f)) - 0.05f;
}
// Drag: a double-headed arrow across the top.
float DragArrow(float x, float y) {
  float shaft = Segment(x, y, -0.78f, 0.72f, 0.78f, 0.72f) - 0.06f;
  float left = std::min(Segment(x, y, -0.86f, 0.72f, -0.6f, 0.92f), Segment(x, y, -0.86f, 0.72f, -0.6f, 0.52f)) - 0.06f;
  float right = std::min(Segment(x, y, 0.86f, 0.72f, 0.6f, 0.92f), Segment(x, y, 0.86f, 0.72f, 0.6f, 0.52f)) - 0.06f;
  return std::min({shaft, left, right});
}
// Pinch: two arrows pointing apart along the diagonal.
float PinchArrows(float x, float y) {
  float d = 1e9f;
  for (float s : {-1.0f, 1.0f}) {
    float tx = 0.86f * s, ty = 0.86f * s;
    d = std::min({d, Segment(x, y, 0.45f * s, 0.45f * s, tx, ty) - 0.06f,
                  Segment(x, y, tx, ty, tx - 0.3f * s, ty) - 0.06f, Segment(x, y, tx, ty, tx, ty - 0.3f * s) - 0.06f});
  }
  return d;
}

// The overlay's pictures, in sheet order after the symbols. `emoji` (may be empty) goes on
// top of the painted shape at (x, y) in pixels of the cell, scaled into `box` pixels.
struct OverlayPicture {
  const char* name;
  Shade shade;
  const char* emoji = nullptr;
  float x = kCell / 2.0f, y = kCell / 2.0f;
  int box = kCell;
};

std::vector<OverlayPicture> Overlay() {
  // The aspects of the controls as the scene lays them out.
  constexpr float kButton = 3.4f, kToggleRow = 5.3f, kSwitch = 1.86f;
  // The hand's fingertip (near the top of the emoji) sits at the picture's centre, where
  // the pointer is.
  return {
      {"button", Card(kButton, 0.9f, 1)},
      {"window", Card(1, 0.2f, 1, false)},
      {"toggle", Card(kToggleRow, 0.45f, 0.16f)},
      {"toggle_on", Switch(kSwitch, true)},
      {"toggle_off", Switch(kSwitch, false)},
      {"settings", Gear()},
      {"hint_tap", Strokes(TapRings), "\U0001F447", kCell * 0.5f, kCell * 0.36f, kCell * 62 / 100},
      {"hint_drag", Strokes(DragArrow), "\U0001F446", kCell * 0.5f, kCell * 0.62f, kCell * 66 / 100},
      {"hint_pinch", Strokes(PinchArrows), "\U0001F90F", kCell * 0.5f, kCell * 0.5f, kCell * 60 / 100},
      {"hand_up", [](float, float) { return Rgba{}; }, "\U0001F446", kCell * 0.56f, kCell * 0.8f, kCell * 64 / 100},
      {"hand_down",
       [](float x, float y) {
         float d = std::abs(std::hypot(x, y) - 0.3f) - 0.05f;
         return d < 0 ? Rgba{1, 1, 1, 0.85f} : Rgba{};
       },
       "\U0001F446", kCell * 0.56f, kCell * 0.78f, kCell * 58 / 100},
  };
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
    const std::vector<OverlayPicture> overlay = Overlay();
    const int symbolCount = static_cast<int>(rows.size());
    const int count = symbolCount + static_cast<int>(overlay.size());
    engine::Image8 sheet{kCell * kPerRow, kCell * ((count + kPerRow - 1) / kPerRow), {}};
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
    nlohmann::json names = nlohmann::json::array();
    for (int k = 0; k < symbolCount; ++k) {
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
    for (int k = symbolCount; k < count; ++k) {
      const OverlayPicture& pic = overlay[static_cast<size_t>(k - symbolCount)];
      const int cx = k % kPerRow * kCell, cy = k / kPerRow * kCell;
      PaintCell(sheet, cx, cy, kCell, pic.shade);
      if (pic.emoji) {
        SDL_Surface* s = Render(font, pic.emoji);
        if (!s) throw std::runtime_error(std::string("cannot render the picture '") + pic.name + "': " + TTF_GetError());
        PlaceEmoji(sheet, cx, cy, s, pic.x, pic.y, pic.box);
        SDL_FreeSurface(s);
      }
      names.push_back(pic.name);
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
