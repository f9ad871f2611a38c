#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/not_copied.h"
#include "engine/math/math.h"

namespace engine {

class Camera;
class RectTransform;

// Root of a screen-space overlay: its rectangle is the whole screen, in canvas units of
// 1 / scaleFactor pixels. The canvas keeps its object's Transform at the screen centre,
// scaled by the scale factor, so child world positions come out in pixels.
// Later siblings and children draw on top; canvases draw in sortingOrder (ties: the
// later-created on top).
//
// Layout runs only when something marked it: a rect transform's setter, a child added,
// removed or switched on or off anywhere under the canvas, a new screen size or scale
// factor. The late frame, pointer events and drawing all lay out a marked canvas and use
// the last layout otherwise.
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
  // Marks the canvas for layout.
  void MarkLayout() { laidOut_->valid = false; }
  // Whether the next LayoutIfMarked lays out: marked, or the screen size or the scale
  // factor is not what the last layout was made for.
  bool NeedsLayout() const;
  // UpdateLayout when NeedsLayout.
  void LayoutIfMarked();

  void OnEnable() override;
  void OnLateFrame() override { LayoutIfMarked(); }

  // Active, enabled root canvases of the active scene, bottom first.
  static std::vector<Canvas*> RootCanvasesInDrawOrder();
  // UpdateLayout on each of them.
  static void UpdateAllLayouts();
  // LayoutIfMarked on each of them.
  static void LayoutAllIfMarked();
  // Marks the root canvas above `t` (or on it); nothing for an object outside any canvas.
  static void MarkLayoutAbove(Transform& t);
  // Layout passes run so far (UpdateLayout calls), for tests.
  static long long layoutCount();

 private:
  friend class RectTransform;
  void PlaceRoot();  // the Transform of a root canvas

  // What the last layout was made for; a copy starts unlaid.
  struct LaidOut {
    bool valid = false;
    int width = 0, height = 0;
    float scale = 0;
  };
  NotCopied<LaidOut> laidOut_;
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
