/*
 * Creates canvas objects and the pieces put on them, with sizes, colours and texts handed in by
 * the caller. Every object comes from the first UiObject, which the other two forward to; AddText
 * and AddImage add a graphic to an existing object, and AddButton joins these pieces with a click.
 */
#include "app/scene_ui.h"

#include "engine/core/layers.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"

namespace app {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;

GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 anchoredPosition, Vec2 size, bool isTemplate) {
  GameObject* go = isTemplate ? s.CreateTemplate(name, parent) : s.CreateObject(name, parent);
  go->layer = engine::Layers::kUI;
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->setAnchors(anchorMin, anchorMax);
  rt->setAnchoredPosition(anchoredPosition);
  rt->setSizeDelta(size);
  return go;
}
GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     const UiBox& box, bool isTemplate) {
  return UiObject(s, name, parent, anchorMin, anchorMax, box.position, box.size, isTemplate);
}
// Only the rectangle of `label` is used here; its fontSize has to be given to AddText by the
// caller.
GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     const UiLabel& label, bool isTemplate) {
  return UiObject(s, name, parent, anchorMin, anchorMax, label.position, label.size, isTemplate);
}

engine::Text* AddText(GameObject* go, const std::string& text, int size, engine::Color color, engine::Alignment align) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->color = color;
  return t;
}

engine::Image* AddImage(GameObject* go, const std::string& sprite, engine::Color color, bool raycastTarget) {
  // The shape the symbol baker paints the button card for.
  constexpr float kButtonPictureAspect = 3.4f;
  auto* i = go->AddComponent<engine::Image>();
  i->sprite = sprite;
  i->color = color;
  i->raycastTarget = raycastTarget;
  // Only the sprite named exactly "button" gets the aspect; other pictures keep what Image starts
  // with.
  if (sprite == "button") i->sliceAspect = kButtonPictureAspect;
  return i;
}

// Turns the object `b`, made by the caller, into a button and returns it. The label becomes a
// child stretched over it, so it follows the size of `b`.
GameObject* AddButton(engine::Scene& s, GameObject* b, const std::string& sprite, engine::Color color,
                      const std::string& text, int fontSize, engine::Color textColor, std::function<void()> onClick) {
  AddImage(b, sprite, color, true);
  if (!text.empty())
    AddText(UiObject(s, "Label", b->transform(), kFull0, kFull1, {0, 0}, {0, 0}), text, fontSize, textColor);
  b->AddComponent<engine::Button>()->AddListener(std::move(onClick));
  return b;
}

}  // namespace app
