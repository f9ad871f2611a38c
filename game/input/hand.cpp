/*
 * Makes a hand image follow the pointer and switches between two looks: the first from a press,
 * the second from the release. Following runs while the button is held, or on every frame with
 * alwaysFollow.
 */
#include "game/input/hand.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

void Hand::Remap(const engine::CloneMap& m) {
  for (auto& image : handSpriteRenderers) image.Remap(m);
  parentCanvas.Remap(m);
}

void Hand::OnFirstFrame() {
  if (!parentCanvas) parentCanvas = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>());
}

void Hand::OnFrame() {
  if (engine::Input::GetMouseButtonDown(0)) ShowLook(0);
  if (alwaysFollow || engine::Input::GetMouseButton(0)) FollowPointer();
  if (engine::Input::GetMouseButtonUp(0)) ShowLook(1);
}

void Hand::ShowLook(size_t look) {
  // Images past the second are left alone. With a single image, look 1 hides it.
  for (size_t i = 0; i < handSpriteRenderers.size() && i < 2; ++i)
    if (handSpriteRenderers[i]) handSpriteRenderers[i]->SetEnabled(i == look);
}

void Hand::FollowPointer() {
  if (!parentCanvas) return;
  engine::Vec2 local;
  const engine::Vec2 screen(engine::Input::mousePosition());
  // The pointer is mapped into the canvas plane and then back to world space; if the mapping
  // fails, the hand stays where it was.
  if (!engine::RectTransform::ScreenPointToLocalPointInRectangle(parentCanvas->rectTransform(), screen,
                                                                 parentCanvas->worldCamera(), local))
    return;
  transform()->setPosition(parentCanvas->transform()->TransformPoint(engine::Vec3(local, 0)));
}
