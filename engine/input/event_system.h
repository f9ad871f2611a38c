#pragma once
#include <vector>

#include "engine/input/pointer_event.h"
#include "engine/math/math.h"

namespace engine {

class GameObject;

// Hands pointer events to UI elements. A press goes to the topmost raycast target under
// the pointer (the last drawn: later canvases by sorting order, later siblings, children
// over parents); each event type is taken by the first active, enabled component on that
// element or above it that implements the event's handler interface. A topmost target
// without a handler swallows the press. The pointer's drags, release and exit then go to
// the element that took the press, even off it; the click goes with a release over the
// same click handler. Input::BeginFrame feeds it; tests may call Dispatch directly.
class UiEventSystem {
 public:
  static void Dispatch(PointerEventKind kind, const PointerEventData& data);

  // The topmost raycast target under the screen point, or null.
  static GameObject* RaycastTopmost(Vec2 screenPoint);
  // Every raycast target under the point, topmost first.
  static std::vector<GameObject*> RaycastAll(Vec2 screenPoint);
  // The element that took this pointer's press, while it is held.
  static GameObject* PressedObject(int pointerId);

  // Forgets every pointer (tests, scene changes).
  static void Reset();
};

}  // namespace engine
