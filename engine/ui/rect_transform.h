#pragma once
#include <array>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/rect.h"

namespace engine {

class Camera;
class Canvas;

// The rectangle of a UI element, placed relative to its parent's rectangle. Lives beside
// the object's Transform and keeps it in step: the Transform's local position is the
// pivot's place in the parent's rectangle, so under an overlay canvas the world position
// of every UI object is its pivot in screen pixels. When something else moves the
// Transform (a tween, a re-parent), the move is taken into anchoredPosition.
//
// Sizes and positions are canvas units (pixels divided by the canvas scale factor).
// Every setter, and the element's arrival, marks its canvas for layout.
class RectTransform final : public ComponentOf<RectTransform> {
 public:
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  // Pivot's offset from the anchor reference point.
  Vec2 anchoredPosition() const;
  // Size minus the span of the anchors in the parent's rectangle.
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 v);
  void setAnchoredPosition(Vec2 v);
  void setSizeDelta(Vec2 v);
  // Sets sizeDelta so that the rectangle gets this size.
  void SetSize(Vec2 size);

  // This element's rectangle in its own space (relative to the pivot), canvas units.
  Rect rect() const;
  // Corners in world space: bottom left, top left, top right, bottom right.
  std::array<Vec3, 4> WorldCorners() const;
  // Bounding rectangle on the screen, pixels (scale and rotation of the hierarchy included).
  Rect GetScreenRect() const;
  // Centre of the rectangle on the screen, pixels.
  Vec2 ScreenCenter() const;

  void OnEnable() override { MarkCanvas(); }

  // Brings the Transform in line with the rectangle (this element only).
  void Apply();
  // Apply for this element and everything under it; layout groups arrange their children.
  void ApplyTree();

  // The screen point in the rectangle's local space (relative to the pivot). camera is
  // null for a screen-space overlay. False if the rectangle is flattened or edge-on.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                                 Vec2& localPoint);
  static bool ContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint,
                                           const Camera* camera = nullptr);

  // The rectangle of the parent (or the whole screen, in pixels, for a top element).
  Rect parentRect() const;
  RectTransform* parentRectTransform() const;
  // The canvas at the root of this element's tree that drives it, if this is that root.
  Canvas* drivingCanvas() const;

 private:
  void ApplyChildren();
  void MarkCanvas();
  void Sync() const;  // takes outside moves of the Transform into anchoredPosition

  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 pivot_{0.5f};
  mutable Vec2 anchoredPosition_{0};
  Vec2 sizeDelta_{100, 100};
  // The local position last written to the Transform.
  mutable Vec3 written_{0};
  mutable bool hasWritten_ = false;
};

}  // namespace engine
