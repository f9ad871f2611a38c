/*
 * Finds the canvas scaler at scene start and sets its reference width from the screen's aspect
 * ratio; without a scaler nothing is changed.
 */
#include "toolkit/utilities/canvas_reference_scaler.h"

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"

namespace Trevalin {

void CanvasReferenceScaler::OnSceneStart() {
  canvasScaler = engine::Ref<engine::CanvasScaler>(GetComponent<engine::CanvasScaler>());
  AdjustReferenceResolution();
}

void CanvasReferenceScaler::AdjustReferenceResolution() {
  if (!canvasScaler) return;
  canvasScaler->uiScaleMode = uiScaleMode;
  canvasScaler->matchWidthOrHeight = matchWidthOrHeight;
  // The casts avoid integer division. A 1080 by 1920 screen gives 0.5625, so a width of 1536
  // becomes about 1871.
  const float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  canvasScaler->referenceResolution =
      engine::Vec2(mainReferenceResolution.x * aspect / kDesignAspect, mainReferenceResolution.y);
}

}  // namespace Trevalin
