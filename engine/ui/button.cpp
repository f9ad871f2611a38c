/*
 * Turns a click of pointer button 0 into a listener call, while interactable and active.
 */
#include "engine/ui/button.h"

namespace engine {

void Button::Press() {
  if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& data) {
  if (data.button == 0) Press();
}

}  // namespace engine
