#pragma once
// The overlay objects of the game scene that sit beside the HUD: the three gesture hints
// (a picture and a line each, switched off), the settings button, the settings panel
// with its three toggles and close button (switched off), the pointer hand on a canvas
// of its own above the overlay, and the music source. Their numbers come from the
// "overlays" section of content/scene.json, the hints' lines from its "hints" section.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/math.h"

class UIManager;

namespace app {

struct OverlayValues {
  struct Hint {
    std::string picture;
    std::string text;
  };
  Hint hints[3];  // tap, turn, zoom
  engine::Vec2 hintPosition{0};  // from the bottom centre of the canvas
  engine::Vec2 hintSize{0};
  float hintPictureSize = 0;
  int hintFontSize = 0;

  float handSize = 0;
  bool handAlwaysFollow = false;
  int handSortingOrder = 0;

  engine::Vec2 settingsButtonPosition{0};  // from the top left corner of the canvas
  float settingsButtonSize = 0;

  engine::Vec2 panelSize{0};
  engine::Vec2 toggleSize{0};
  float toggleSpacing = 0;
  int panelFontSize = 0;

  std::string musicClip;
  float musicLength = 0;  // of the silent stand-in when the clip's file is missing
  float musicVolume = 0;
  bool musicLoop = true;
  bool musicIgnoresListenerPause = false;
};

// Reads the "overlays" and "hints" sections of the scene values. Throws ContentError
// naming the file, the field and the value for a missing, mistyped, unknown or out of
// range field.
OverlayValues ReadOverlayValues(const nlohmann::json& sceneValues, const std::string& file);

// Adds the overlay objects under `canvas` (the HUD canvas), the hand's canvas, and an
// "Options" object with the settings manager and the music source; the hints go to `ui`.
void BuildSceneOverlays(engine::Scene& s, engine::Transform* canvas, UIManager* ui, const OverlayValues& values);

}  // namespace app
