#pragma once
#include "engine/core/component.h"
#include "engine/input/pointer_event.h"
#include "engine/ui/listener_list.h"

namespace engine {

// Calls its listeners on a click (press and release over it) while interactable.
// Needs a raycast target (an Image) on its element or below it to be pressed.
class Button final : public ComponentOf<Button>, public IPointerClickHandler {
 public:
  bool interactable = true;
  ListenerList<> onClick;

  int AddListener(std::function<void()> listener, const void* owner = nullptr) {
    return onClick.AddListener(std::move(listener), owner);
  }
  // Clicks as if pressed, if interactable and active.
  void Press();

  void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace engine
