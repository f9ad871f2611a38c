#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Camera;
class RectTransform;

// Root of a screen-space overlay: its rectangle is the whole screen, in canvas units of
// 1 / scaleFactor pixels. The canvas keeps its object's Transform at the screen centre,
// scaled by the scale factor, so child world positions come out in pixels.
// Later siblings and children draw on top; canvases draw in sortingOrder (ties: the
// later-created on top).
class Canvas final : public ComponentOf<Canvas> {
 public:
  int sortingOrder = 0;

  // From the CanvasScaler on the same object; 1 without one.
  float scaleFactor() const;
  // An overlay has no camera; conversions of screen points take null.
  Camera* worldCamera() const { return nullptr; }
  // True when no canvas sits above this one.
  bool isRoot() const;
  // The canvas's own RectTransform (added when missing).
  RectTransform* rectTransform();

  // Places the canvas and every element under it for the current screen.
  void UpdateLayout();

  void OnEnable() override { UpdateLayout(); }
  void OnLateFrame() override {
    if (isRoot()) UpdateLayout();
  }

  // Active, enabled root canvases of the active scene, bottom first.
  static std::vector<Canvas*> RootCanvasesInDrawOrder();
  // UpdateLayout on each of them.
  static void UpdateAllLayouts();

 private:
  friend class RectTransform;
  void PlaceRoot();  // the Transform of a root canvas
};

// Sets a canvas's scale factor from the screen size.
class CanvasScaler final : public ComponentOf<CanvasScaler> {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  // ConstantPixelSize: the factor itself.
  float scaleFactor = 1;
  // ScaleWithScreenSize: the design resolution, and 0 to match its width, 1 its height
  // (between: a blend in log space).
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;
  // ConstantPhysicalSize: one canvas unit is one pixel at this many dots per inch.
  float referenceDpi = 96;

  float ComputeScaleFactor() const;
  // For given screen pixels and dpi.
  float ComputeScaleFactor(float screenWidth, float screenHeight, float dpi) const;
};

}  // namespace engine
