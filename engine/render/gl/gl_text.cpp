#include "engine/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "engine/storage/paths.h"
#include "engine/storage/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

// The rasteriser's code is compiled here and kept private to this file (static), so it
// cannot clash with a copy in a system library.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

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

namespace {

// Far above any UI font (a bold sans is well under a megabyte).
constexpr size_t kMaxFontBytes = 32u << 20;

uint32_t BigEndian(const std::string& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

// The offset of the font's table directory in `data`, once every table it lists lies
// inside the file; else what is wrong. The rasteriser follows these offsets unchecked.
std::string CheckFontFile(const std::string& data, int& offset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 16) return "is " + std::to_string(data.size()) + " bytes, too short for a font";
  offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0) return "is not a TrueType or OpenType font";
  const size_t at = static_cast<size_t>(offset);
  if (at + 12 > data.size()) return "is cut short: its table directory lies past the end of the file";
  const size_t tables = BigEndian(data, at + 4, 2);
  if (at + 12 + tables * 16 > data.size()) return "is cut short: its table directory runs past the end of the file";
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = at + 12 + i * 16;
    const uint64_t start = BigEndian(data, record + 8, 4), length = BigEndian(data, record + 12, 4);
    if (start + length > data.size())
      return "is cut short: its table '" + data.substr(record, 4) + "' runs past the end of the file (" +
             std::to_string(data.size()) + " bytes)";
  }
  return {};
}

}  // namespace

std::filesystem::path FindUiFont() {
  std::vector<std::filesystem::path> candidates = {
      Paths::AssetsDir() / "ui-font.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
  };
  std::string looked;
  for (const auto& c : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) return c;
    looked += (looked.empty() ? "" : ", ") + c.string();
  }
  throw RenderError("no bold sans font found (looked for " + looked +
                    "); install the Debian package fonts-dejavu-core");
}

void GlRenderer::Impl::LoadFont(const std::filesystem::path& file) {
  std::string data;
  try {
    data = ReadRegularFile(file, kMaxFontBytes, "font file");
  } catch (const FileReadError& e) {
    throw RenderError(e.what());
  }
  int offset = 0;
  if (std::string problem = CheckFontFile(data, offset); !problem.empty())
    throw RenderError(file.string() + ": " + problem);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  stbtt_fontinfo font;
  if (!stbtt_InitFont(&font, bytes, offset))
    throw RenderError(file.string() + ": is not a usable font (a table it needs is missing)");

  // Sized as 48-point type at 72 dots per inch: an em of kGlyphPixels * 3/4 pixels. A glyph's
  // picture is one line tall (ascent above the baseline, descent below) and starts at the
  // pen's position, or at the glyph's left edge when that lies left of the pen; text layout
  // relies on both.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, kGlyphPixels * 3 / 4);
  int ascender = 0, descender = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&font, &ascender, &descender, &lineGap);
  const int ascent = static_cast<int>(std::ceil(ascender * scale));
  const int descent = static_cast<int>(std::ceil(descender * scale));
  if (ascent - descent <= 0 || ascent - descent > 4 * kGlyphPixels)
    throw RenderError(file.string() + ": its line height (ascent " + std::to_string(ascender) + ", descent " +
                      std::to_string(descender) + " font units) is not usable");
  glyphHeight = ascent - descent;

  // Latin letters, digits and punctuation, and the few symbols the HUD uses.
  std::vector<uint32_t> codes;
  for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
  for (uint32_t c : {0xD7u, 0x2713u, 0xB7u}) codes.push_back(c);
  std::vector<uint8_t> coverage, px;
  for (uint32_t c : codes) {
    const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(c));
    if (index == 0) continue;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
    Glyph g;
    g.advance = static_cast<int>(std::lround(advance * scale));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y down from the baseline
    if (c != ' ' && !stbtt_IsGlyphEmpty(&font, index))
      stbtt_GetGlyphBitmapBox(&font, index, scale, scale, &x0, &y0, &x1, &y1);
    const int left = std::min(0, x0), width = std::max(g.advance, x1) - left;
    const int inkWidth = x1 - x0, inkHeight = y1 - y0;
    if (inkWidth > 0 && inkHeight > 0 && width <= 4 * kGlyphPixels && inkHeight <= 4 * kGlyphPixels) {
      coverage.assign(static_cast<size_t>(inkWidth) * inkHeight, 0);
      stbtt_MakeGlyphBitmap(&font, coverage.data(), inkWidth, inkHeight, inkWidth, scale, scale, index);
      // White everywhere, the coverage in alpha: filtering then never darkens the edges.
      px.assign(static_cast<size_t>(width) * glyphHeight * 4, 255);
      for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
      for (int row = 0; row < inkHeight; ++row) {
        const int y = ascent + y0 + row;
        if (y < 0 || y >= glyphHeight) continue;  // ink beyond the line is cut, as the line box is
        for (int col = 0; col < inkWidth; ++col)
          px[(static_cast<size_t>(y) * width + (x0 - left + col)) * 4 + 3] =
              coverage[static_cast<size_t>(row) * inkWidth + col];
      }
      std::string key = "glyph:" + std::to_string(c);
      if (atlas.Add(key, width, glyphHeight, px.data())) g.region = *atlas.Find(key);
    }
    glyphs[c] = g;
  }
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
