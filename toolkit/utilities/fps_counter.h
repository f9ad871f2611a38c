#pragma once
// A frame-time and frame-rate readout. The frame time is an exponential moving average of
// the unscaled frame length (weight 0.1 on the newest frame), so it ignores the time scale
// and, starting from 0, reads high for the first few tens of frames. The text turns red
// below 25 frames per second, orange below 35, green otherwise. The frame time uses the
// device's decimal separator.
#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/graphic.h"

namespace Trevalin {

class FPSCounter : public engine::ComponentOf<FPSCounter> {
 public:
  static const engine::Color RedColor;
  static const engine::Color OrangeColor;
  static const engine::Color GreenColor;

  float deltaTime = 0;
  engine::Ref<engine::Text> fpsText;
  engine::Ref<engine::Text> levelNameText;  // may be absent

  void OnFrame() override;
  // Empty text for an empty name.
  void UpdateLevelText(const std::string& levelName);

  void Remap(const engine::CloneMap& m) override {
    ComponentOf<FPSCounter>::Remap(m);
    fpsText.Remap(m);
    levelNameText.Remap(m);
  }

 private:
  void UpdateVisuals();
};

}  // namespace Trevalin
