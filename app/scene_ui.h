#pragma once
// The UI pieces the game scene is assembled from: objects with a rectangle on the canvas,
// texts, pictures and buttons. Shared by the scene's assembly steps (game_scene.cpp,
// rescue_scene.cpp).
//
// Rules:
//  - Every UI object is on the UI layer and has a RectTransform with the anchors, anchored
//    position and size delta given.
//  - The "button" picture is painted for a 3.4:1 card; drawn wider it keeps its round ends
//    (Image::sliceAspect).
#include <functional>
#include <string>

#include "app/scene_values.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"

namespace app {

inline const engine::Vec2 kFull0{0, 0}, kFull1{1, 1}, kCentre{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0},
    kTopLeft{0, 1};

engine::GameObject* UiObject(engine::Scene& s, const std::string& name, engine::Transform* parent,
                             engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 anchoredPosition,
                             engine::Vec2 size, bool isTemplate = false);
engine::GameObject* UiObject(engine::Scene& s, const std::string& name, engine::Transform* parent,
                             engine::Vec2 anchorMin, engine::Vec2 anchorMax, const UiBox& box, bool isTemplate = false);
engine::GameObject* UiObject(engine::Scene& s, const std::string& name, engine::Transform* parent,
                             engine::Vec2 anchorMin, engine::Vec2 anchorMax, const UiLabel& label,
                             bool isTemplate = false);

engine::Text* AddText(engine::GameObject* go, const std::string& text, int size, engine::Color color,
                      engine::Alignment align = engine::Alignment::Center);
engine::Image* AddImage(engine::GameObject* go, const std::string& sprite, engine::Color color, bool raycastTarget);

// A control: a picture that takes the press, a label over it unless `text` is empty, and
// what a click does.
engine::GameObject* AddButton(engine::Scene& s, engine::GameObject* b, const std::string& sprite, engine::Color color,
                              const std::string& text, int fontSize, engine::Color textColor,
                              std::function<void()> onClick);

}  // namespace app
