/*
 * Finds a UI element by its object's name and tells where its centre is on the screen, so that a
 * pointer can be aimed at it.
 */
#include "engine/ui/ui_controls.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/pointer_event.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// One component implementing one of the four handler interfaces is enough; whether it is enabled
// or interactable is not considered.
bool TakesPointer(const GameObject* go) {
  for (const auto& c : go->components()) {
    const Component* p = c.get();
    if (dynamic_cast<const IPointerClickHandler*>(p) || dynamic_cast<const IPointerDownHandler*>(p) ||
        dynamic_cast<const IPointerUpHandler*>(p) || dynamic_cast<const IDragHandler*>(p))
      return true;
  }
  return false;
}

}  // namespace

RectTransform* FindUiControl(std::string_view name) {
  if (!SceneManager::HasActive()) return nullptr;
  RectTransform* first = nullptr;
  for (RectTransform* rt : FindAll<RectTransform>()) {
    if (rt->gameObject()->name != name) continue;
    if (TakesPointer(rt->gameObject())) return rt;
    if (!first) first = rt;
  }
  return first;
}

std::optional<Vec2> UiControlScreenCenter(std::string_view name) {
  RectTransform* rt = FindUiControl(name);
  if (!rt) return std::nullopt;
  // Marked canvases are laid out first, since pending changes could still move the element.
  Canvas::LayoutAllIfMarked();
  return rt->ScreenCenter();
}

}  // namespace engine
