#pragma once
// The immediate-mode GUI: controls drawn by components from their OnGUI hook, every frame,
// with no objects in the scene.
//
// Rules:
//  - Screen pixels, origin at the top left, y down (unlike the pointer input, whose origin
//    is the bottom left).
//  - The frame loop brackets each pass: BeginPass with the frame's primary pointer, the
//    scene's OnGUI hooks, EndPass. Calls outside a pass draw nothing and click nothing.
//  - A button is clicked in the pass whose primary-pointer release lies inside its rect,
//    when the press that began it lay inside the rect too.
//  - Automatic layout stacks cells from the top left corner, one under the other; a
//    horizontal group puts its cells side by side and takes the height of its tallest.
//    A cell takes its margin outside, its padding inside; fixed width and height options
//    replace the size worked out from the text.
//  - The pass is recorded (what was drawn, where, with which text and style). Headless
//    runs keep only the record; a renderer draws the last finished one.
//  - The pass is drawn over every canvas, so a press on one of its buttons is not handed
//    to the canvases' elements beneath (ButtonAt, asked by the event system).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/texture.h"
#include "engine/ui/rect.h"

namespace engine {

// Four edge offsets in pixels.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// How a text cell looks. `overflow` grows the drawn background beyond the cell, `border`
// is the unstretched edge of a background picture; neither moves the layout.
struct GuiStyle {
  int fontSize = 16;
  RectOffset border, padding, margin, overflow;
  Color textColor{1, 1, 1, 1};
  friend bool operator==(const GuiStyle&, const GuiStyle&) = default;
};

struct GuiLayoutOption {
  enum class Kind { FixedWidth, FixedHeight };
  Kind kind = Kind::FixedWidth;
  float value = 0;
  static GuiLayoutOption Width(float w) { return {Kind::FixedWidth, w}; }
  static GuiLayoutOption Height(float h) { return {Kind::FixedHeight, h}; }
};

// The primary pointer during one frame, in the pointer input's coordinates (origin bottom
// left): whether it went down, whether it went up, and where it is.
struct GuiPointer {
  bool down = false;
  bool up = false;
  Vec2 position{0, 0};
};

// One thing drawn in a pass.
struct GuiItem {
  enum class Kind { Button, Label };
  Kind kind = Kind::Label;
  Rect rect;  // origin top left
  std::string text;
  GuiStyle style;
  std::shared_ptr<const Texture> texture;  // buttons
  int group = -1;  // index of the horizontal group it was laid out in; -1 for none
  friend bool operator==(const GuiItem&, const GuiItem&) = default;
};

struct GuiPass {
  std::vector<GuiItem> items;
  int groups = 0;
  int screenHeight = 0;
  // The texts of each horizontal group's labels, in drawing order, one list per group.
  std::vector<std::vector<std::string>> GroupTexts() const;
};

class Gui {
 public:
  // Frame loop: opens a pass laid out on a screen of this size.
  static void BeginPass(const GuiPointer& pointer, int screenWidth, int screenHeight);
  static void EndPass();
  static bool inPass();

  // True in the pass in which the button was clicked.
  static bool Button(const Rect& rect, std::shared_ptr<const Texture> texture);
  static void BeginHorizontal();
  static void EndHorizontal();
  static void Label(std::string_view text, const GuiStyle& style, std::span<const GuiLayoutOption> options = {});

  // The style of a plain label cell, the base that callers copy and change.
  static GuiStyle LabelStyle();
  // A 1x1 opaque black picture.
  static std::shared_ptr<const Texture> BlackTexture();
  // The width the layout gives a line of text (the back end's font may differ slightly).
  static float TextWidth(std::string_view text, int fontSize);
  static float LineHeight(int fontSize);

  // The last finished pass.
  static const GuiPass& LastPass();
  // Whether a point in the pointer input's coordinates lies on a button of the last pass.
  static bool ButtonAt(Vec2 pointerPosition);
  // Forgets the pointer's press and the last pass (tests).
  static void Reset();
};

}  // namespace engine
