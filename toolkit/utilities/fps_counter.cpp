/*
 * Smooths the frame time once per frame, derives the rate from it, then writes both to the label,
 * so the average keeps running even while no label is set.
 */
#include "toolkit/utilities/fps_counter.h"

#include "engine/math/decimal_text.h"
#include "engine/time/time.h"

namespace Trevalin {

const engine::Color FPSCounter::RedColor{1, 0.2f, 0.2f, 1};
const engine::Color FPSCounter::OrangeColor{1, 0.63f, 0.18f, 1};
const engine::Color FPSCounter::GreenColor{0.23f, 1, 0.2f, 1};

void FPSCounter::OnFrame() {
  // Moves a tenth of the way to the newest frame: from 0, a 0.02 s frame gives 0.002, shown as 500
  // FPS.
  deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
  UpdateVisuals();
}

void FPSCounter::UpdateVisuals() {
  const float fps = 1.f / deltaTime;
  engine::Text* text = fpsText.get();
  if (!text) return;
  text->color = fps < 25 ? RedColor : fps < 35 ? OrangeColor : GreenColor;
  text->text = "MS: " + engine::FixedDecimals(deltaTime * 1000, 1, engine::LocaleDecimalSeparator()) + "\nFPS:  " +
               engine::FixedDecimals(fps, 0);
}

void FPSCounter::UpdateLevelText(const std::string& levelName) {
  if (levelNameText) levelNameText->text = levelName;
}

}  // namespace Trevalin
