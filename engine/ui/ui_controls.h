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
// Queues a press and a release of the primary pointer at the control's centre for the
// next frame; they take the normal pointer path (whatever is on top there gets them).
// False if there is no such control.
bool QueueClickOnUiControl(std::string_view name);

}  // namespace engine
