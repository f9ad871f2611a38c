#pragma once
// The immediate-mode GUI's drawing back end on the GL renderer: replays a recorded pass
// (engine/ui/immediate_gui.h) through ImGui's draw lists. Layout and clicks are the
// recorded pass's; this only paints it, so a window shows what a headless run records.
#include <string>

#include "engine/ui/immediate_gui.h"

struct ImFont;

namespace engine {

// Loads the font ImGui draws the pass's texts with; false (ImGui's own font stays) when
// the file cannot be used.
bool LoadImGuiFont(const std::string& ttfPath);

// Inside an ImGui frame: paints the pass on a framebuffer `scale` times the screen size.
void DrawGuiPassWithImGui(const GuiPass& pass, float scale);

}  // namespace engine
