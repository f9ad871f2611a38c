#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/visible_change.h"
#include "engine/math/math.h"

namespace engine {

class RectTransform;

// Something drawn in a UI element's rectangle. A graphic that is a raycast target
// catches pointer presses for its element (when enabled, on an active object). What it
// draws is held in Marked fields: assigning a new value is a visible change.
class UiGraphic : public SearchableBase<UiGraphic> {
 public:
  Marked<Color> color{Color{1, 1, 1, 1}};
  bool raycastTarget = true;

  bool IsRaycastTarget() const { return raycastTarget && isActiveAndEnabled(); }
  RectTransform* rectTransform() const;
};

enum class Alignment {
  TopLeft, Top, TopRight,
  Left, Center, Right,
  BottomLeft, Bottom, BottomRight
};
// 0, 0.5 or 1 along each axis (x from the left, y from the bottom).
Vec2 AlignmentFraction(Alignment a);

// A picture by sprite name (empty: a plain rectangle of the colour).
// `sliceAspect` (0: off) is the width-to-height shape the picture was painted for: drawn
// on a wider rectangle, its left and right quarters keep that shape at the rectangle's
// height and only the middle half stretches, so rounded ends stay round and sharp.
class Image final : public ComponentOf<Image, UiGraphic> {
 public:
  Marked<std::string> sprite;
  Marked<bool> keepAspect{false};
  Marked<float> sliceAspect{0};
};

// A text label. Labels do not catch the pointer unless asked to (raycastTarget).
class Text final : public ComponentOf<Text, UiGraphic> {
 public:
  Text() {
    raycastTarget = false;
    color = Color{0.196f, 0.196f, 0.196f, 1};
  }
  Marked<std::string> text;
  Marked<std::string> font;  // empty: the default font
  Marked<int> fontSize{14};
  Marked<Alignment> alignment{Alignment::TopLeft};
  Marked<bool> markup{true};  // <b>, <i>, <color> tags
};

}  // namespace engine
