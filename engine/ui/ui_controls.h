#pragma once
#include <optional>
#include <string_view>

#include "engine/math/math.h"

namespace engine {

class RectTransform;

// The active UI element of that name in the active scene: among active elements with a
// RectTransform (creation order), the first that takes pointer events (a button, a slider
// or any pointer handler on it), else the first of that name. Null if there is none.
RectTransform* FindUiControl(std::string_view name);
// Its centre on the screen, pixels.
std::optional<Vec2> UiControlScreenCenter(std::string_view name);
// (QueueClickOnUiControl in input.h clicks one.)

}  // namespace engine
