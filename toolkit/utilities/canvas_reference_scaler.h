#pragma once
// Widens the reference resolution of the canvas scaler on the same object with the
// screen's aspect ratio, so that a layout made for a tall portrait screen keeps its
// height-based proportions on narrower and wider screens.
#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/canvas.h"

namespace Trevalin {

class CanvasReferenceScaler : public engine::ComponentOf<CanvasReferenceScaler> {
 public:
  // Width over height at which the reference width stays mainReferenceResolution.x.
  static constexpr float kDesignAspect = 0.4618f;

  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Vec2 mainReferenceResolution{1536, 2048};
  float matchWidthOrHeight = 0;
  engine::CanvasScaler::ScaleMode uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;

  void OnSceneStart() override;
  void Remap(const engine::CloneMap& m) override { canvasScaler.Remap(m); }

  // Recomputes and applies the scaler's settings for the current screen.
  void AdjustReferenceResolution();
};

}  // namespace Trevalin
