#include "engine/render/gl/gl_renderer_impl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

using namespace gl_detail;

namespace gl_detail {

std::string StripMarkup(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        if (!tag.empty() && tag.find(' ') == std::string::npos) {
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace gl_detail

std::filesystem::path FindUiFont() {
  static const char* const kCandidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
  };
  std::string looked;
  for (const char* c : kCandidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) return c;
    looked += std::string(looked.empty() ? "" : ", ") + c;
  }
  throw RenderError("no bold sans font found (looked for " + looked +
                    "); install the Debian package fonts-dejavu-core");
}

void GlRenderer::Impl::LoadFont(const std::filesystem::path& file) {
  if (!TTF_WasInit() && TTF_Init() < 0) throw RenderError(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
  TTF_Font* font = TTF_OpenFont(file.string().c_str(), kGlyphPixels * 3 / 4);
  if (!font) throw RenderError(file.string() + ": cannot open font (" + TTF_GetError() + ")");
  glyphHeight = TTF_FontHeight(font);
  // Latin letters, digits and punctuation, and the few symbols the HUD uses.
  std::vector<uint32_t> codes;
  for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
  for (uint32_t c : {0xD7u, 0x2713u, 0xB7u}) codes.push_back(c);
  for (uint32_t c : codes) {
    if (!TTF_GlyphIsProvided32(font, c)) continue;
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) < 0) continue;
    Glyph g;
    g.advance = advance;
    if (c != ' ') {
      SDL_Surface* s = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
      if (!s) continue;
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
      if (!rgba) continue;
      std::vector<uint8_t> px(static_cast<size_t>(rgba->w) * rgba->h * 4);
      for (int row = 0; row < rgba->h; ++row)
        std::copy_n(static_cast<uint8_t*>(rgba->pixels) + row * rgba->pitch, rgba->w * 4, &px[static_cast<size_t>(row) * rgba->w * 4]);
      std::string key = "glyph:" + std::to_string(c);
      if (atlas.Add(key, rgba->w, rgba->h, px.data())) g.region = *atlas.Find(key);
      SDL_FreeSurface(rgba);
    }
    glyphs[c] = g;
  }
  TTF_CloseFont(font);
}

void GlRenderer::Impl::DrawText(const Text& t, const RectTransform& rt, const std::array<Vec3, 4>& w) {
  std::string text = t.markup ? StripMarkup(t.text) : t.text.get();
  if (text.empty()) return;
  Rect r = rt.rect();
  if (r.width <= 0 || r.height <= 0) return;
  Vec2 origin(w[0]), ux = (Vec2(w[3]) - origin) / r.width, uy = (Vec2(w[1]) - origin) / r.height;  // per canvas unit
  float scale = static_cast<float>(t.fontSize) / glyphHeight;  // canvas units per glyph pixel
  // Decode UTF-8 and wrap at spaces to the rectangle's width.
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < text.size(); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    codes.push_back(c);
    i += n;
  }
  auto advance = [&](uint32_t c) {
    auto it = glyphs.find(c);
    return (it != glyphs.end() ? it->second.advance : glyphHeight / 2) * scale;
  };
  std::vector<std::vector<uint32_t>> lines(1);
  float lineWidth = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    uint32_t c = codes[i];
    if (c == '\n') {
      lines.emplace_back();
      lineWidth = 0;
      continue;
    }
    float a = advance(c);
    if (lineWidth + a > r.width && c != ' ' && !lines.back().empty()) {
      // Move the last word to the next line when there is a space to break at.
      auto& line = lines.back();
      auto space = std::find(line.rbegin(), line.rend(), ' ');
      std::vector<uint32_t> carry;
      if (space != line.rend()) {
        auto cut = space.base();
        carry.assign(cut, line.end());
        line.erase(cut - 1, line.end());
      }
      lines.push_back(carry);
      lineWidth = 0;
      for (uint32_t k : carry) lineWidth += advance(k);
    }
    lines.back().push_back(c);
    lineWidth += a;
  }
  Vec2 align = AlignmentFraction(t.alignment);
  float lineHeight = glyphHeight * scale;
  float blockHeight = lineHeight * lines.size();
  float top = r.height - (r.height - blockHeight) * (1 - align.y);  // from the rectangle's bottom
  bool light = t.color->r * 0.3f + t.color->g * 0.59f + t.color->b * 0.11f > 0.5f;
  for (int pass = light ? 0 : 1; pass < 2; ++pass) {
    // Pass 0: a dark drop shadow under light text, so numbers read on any background.
    Color col = pass == 0 ? Color{0.1f, 0.12f, 0.25f, t.color->a * 0.55f} : t.color.get();
    Vec2 shadow = pass == 0 ? Vec2(0.05f, -0.07f) * static_cast<float>(t.fontSize) : Vec2(0);
    float y = top;
    for (auto& line : lines) {
      float width = 0;
      for (uint32_t c : line) width += advance(c);
      float x = (r.width - width) * align.x;
      y -= lineHeight;
      for (uint32_t c : line) {
        auto it = glyphs.find(c);
        if (it != glyphs.end() && it->second.region.width > 0) {
          const AtlasRegion& g = it->second.region;
          float gx = x + shadow.x, gy = y + shadow.y, gw = g.width * scale, gh = g.height * scale;
          auto at = [&](float px, float py) { return origin + ux * px + uy * py; };
          Quad({at(gx, gy), at(gx, gy + gh), at(gx + gw, gy + gh), at(gx + gw, gy)}, atlas.UvRect(g), col);
        }
        x += advance(c);
      }
    }
  }
}

}  // namespace engine
