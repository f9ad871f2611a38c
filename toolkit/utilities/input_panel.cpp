/*
 * Turns the engine's pointer callbacks into the panel's own events. Each handler invokes the
 * scaled values first and the unscaled record last; the bare notification comes between them,
 * except for drags, which have none. Switching the panel only toggles its image.
 */
#include "toolkit/utilities/input_panel.h"

#include "engine/platform/screen.h"

namespace Trevalin {

void InputPanel::OnSceneStart() { inputImage = engine::Ref<engine::Image>(GetComponent<engine::Image>()); }

// On a 3072-pixel-wide screen this gives 0.5, so x = 3072 becomes 1536. Vertical values use the
// same factor, so their range depends on the aspect ratio.
float InputPanel::ReferenceScale() { return kReferenceWidth / static_cast<float>(engine::Screen::width()); }

void InputPanel::OnDrag(const engine::PointerEventData& eventData) {
  const float k = ReferenceScale();
  OnDragDelta.Invoke(eventData.delta * k);
  OnDragPosition.Invoke(eventData.position * k);
  OnDragFullInfo.Invoke(eventData);
}

void InputPanel::OnPointerDown(const engine::PointerEventData& eventData) {
  OnPointDownPosition.Invoke(eventData.position * ReferenceScale());
  OnPointerDownEvent.Invoke();
  OnPointerDownFullInfo.Invoke(eventData);
}

void InputPanel::OnPointerUp(const engine::PointerEventData& eventData) {
  OnPointerUpPosition.Invoke(eventData.position * ReferenceScale());
  OnPointerUpEvent.Invoke();
  OnPointerUpFullInfo.Invoke(eventData);
}

void InputPanel::OnPointerExit(const engine::PointerEventData& eventData) {
  OnPointerExitPosition.Invoke(eventData.position * ReferenceScale());
  OnPointerExitEvent.Invoke();
  OnPointerExitFullInfo.Invoke(eventData);
}

void InputPanel::Enable() {
  // Looks again when the reference is empty, so a call before OnSceneStart still finds the image.
  if (!inputImage) inputImage = engine::Ref<engine::Image>(GetComponent<engine::Image>());
  if (inputImage) inputImage->SetEnabled(true);
}

void InputPanel::Disable() {
  if (!inputImage) inputImage = engine::Ref<engine::Image>(GetComponent<engine::Image>());
  if (inputImage) inputImage->SetEnabled(false);
}

}  // namespace Trevalin
