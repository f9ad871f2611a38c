/*
 * Runs one frame by calling the clock, input, scene, tweens, GUI and renderer in a fixed order.
 * The clock advances first because the tweens read its deltas.
 */
#include "engine/platform/frame_loop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/immediate_gui.h"

namespace engine {
namespace {
// A function-local static is built on first use, so a renderer can be set even during static
// initialisation.
std::function<void()>& Renderer() {
  static std::function<void()> f;
  return f;
}
std::function<void()>& EndOfFrame() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void FrameLoop::SetRenderer(std::function<void()> render) { Renderer() = std::move(render); }
void FrameLoop::SetEndOfFrame(std::function<void()> observer) { EndOfFrame() = std::move(observer); }

double FrameLoop::ClampDelta(double measured) {
  // Infinity also takes this path and gives 1/60, not kMaxStep; a finite 0.25 is cut to 0.1.
  if (!std::isfinite(measured) || measured <= 0) return kFixedStep;
  return std::min(measured, kMaxStep);
}

void FrameLoop::Step(double unscaledDelta) {
  Time::Advance(unscaledDelta);
  Input::BeginFrame();
  {
    Scene& s = SceneManager::Active();
    s.RunFirstFrames();
    s.RunFrame();
    s.RunRoutines();
  }
  tween::UpdateAll(Time::deltaTime(), Time::unscaledDeltaTime());
  {
    Scene& s = SceneManager::Active();
    s.RunLate();
    s.RunDestruction();
  }
  SceneManager::ApplyPendingLoad();
  const Vec3 mouse = Input::mousePosition();
  Gui::BeginPass({Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), {mouse.x, mouse.y}}, Screen::width(),
                 Screen::height());
  // The active scene is asked for again after the load step instead of reusing the earlier
  // reference.
  SceneManager::Active().RunGui();
  Gui::EndPass();
  // Calling an empty std::function throws, so an unset hook is skipped.
  if (Renderer()) Renderer()();
  if (EndOfFrame()) EndOfFrame()();
}

}  // namespace engine
