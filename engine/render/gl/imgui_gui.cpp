#include "engine/render/gl/imgui_gui.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

namespace engine {
namespace {

// Rasterised once at this size; other sizes are scaled from it.
constexpr float kFontPixels = 32;
// Printable ASCII: what value texts are made of. Fewer glyphs keep the atlas quick to build.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x007E, 0};

ImFont*& TextFont() {
  static ImFont* font = nullptr;
  return font;
}

ImU32 ToImColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// A button shows its picture as one colour: the first pixel, or white when unloaded.
ImU32 PictureColor(const Texture* t) {
  if (!t || t->pixels.size() < 4) return IM_COL32_WHITE;
  return IM_COL32(t->pixels[0], t->pixels[1], t->pixels[2], t->pixels[3]);
}

}  // namespace

bool LoadImGuiFont(const std::string& ttfPath) {
  std::error_code ec;
  if (ttfPath.empty() || !std::filesystem::is_regular_file(ttfPath, ec)) return false;
  ImGuiIO& io = ImGui::GetIO();
  ImFont* font = io.Fonts->AddFontFromFileTTF(ttfPath.c_str(), kFontPixels, nullptr, kGlyphRanges);
  if (!font) return false;
  // Rasterised now, while the renderer starts, rather than in the first frame.
  if (!io.Fonts->Build()) return false;
  TextFont() = font;
  return true;
}

void DrawGuiPassWithImGui(const GuiPass& pass, float scale) {
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  ImFont* font = TextFont() ? TextFont() : ImGui::GetFont();
  const auto at = [scale](float x, float y) { return ImVec2(x * scale, y * scale); };
  for (const GuiItem& item : pass.items) {
    const Rect& r = item.rect;
    if (item.kind == GuiItem::Kind::Button) {
      list->AddRectFilled(at(r.x, r.y), at(r.x + r.width, r.y + r.height), PictureColor(item.texture.get()));
      continue;
    }
    const GuiStyle& st = item.style;
    const ImVec2 clipMin = at(r.x - static_cast<float>(st.overflow.left), r.y - static_cast<float>(st.overflow.top));
    const ImVec2 clipMax = at(r.x + r.width + static_cast<float>(st.overflow.right),
                              r.y + r.height + static_cast<float>(st.overflow.bottom));
    const float size = static_cast<float>(std::max(st.fontSize, 1)) * scale;
    // Centred in the cell's height, from the left padding, with a dark shadow.
    const float textHeight = font->CalcTextSizeA(size, FLT_MAX, 0, item.text.c_str()).y;
    const float innerTop = r.y + static_cast<float>(st.padding.top);
    const float innerHeight = r.height - static_cast<float>(st.padding.top + st.padding.bottom);
    const ImVec2 pos(at(r.x + static_cast<float>(st.padding.left), 0).x,
                     innerTop * scale + std::max(0.0f, innerHeight * scale - textHeight) * 0.5f);
    const ImVec4 clip(clipMin.x, clipMin.y, clipMax.x, clipMax.y);
    list->PushClipRect(clipMin, clipMax, true);
    // A dark veil under the text, over the cell and its overflow: the cells lie on top of
    // the HUD and the scene.
    list->AddRectFilled(clipMin, clipMax, IM_COL32(0, 0, 0, 140));
    const float shadow = std::max(1.0f, size / 12);
    list->AddText(font, size, ImVec2(pos.x + shadow, pos.y + shadow), IM_COL32(0, 0, 0, 200), item.text.c_str(),
                  nullptr, 0, &clip);
    list->AddText(font, size, pos, ToImColor(st.textColor), item.text.c_str(), nullptr, 0, &clip);
    list->PopClipRect();
  }
}

}  // namespace engine
