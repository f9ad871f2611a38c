#pragma once
#include <functional>

namespace engine {

// One frame, in this fixed order:
//  1. platform events become input state and UI pointer events (Input::BeginFrame)
//  2. first-frame hooks of components that have not had theirs
//  3. every-frame hooks
//  4. routines whose wait is over resume
//  5. tweens advance (scaled and unscaled)
//  6. late hooks; deferred destruction; a requested scene load
//  7. the GUI pass: OnGUI hooks, clicked by this frame's primary pointer (Gui::BeginPass)
//  8. render, when a renderer is attached (it draws the GUI pass just recorded)
class FrameLoop {
 public:
  // Advances the clock by `unscaledDelta` seconds and runs one frame.
  static void Step(double unscaledDelta);
  static void StepFixed() { Step(kFixedStep); }
  static constexpr double kFixedStep = 1.0 / 60.0;
  // The longest frame a real clock may step: a stall or a dragged window would otherwise
  // make tweens and routines jump.
  static constexpr double kMaxStep = 0.1;
  // A measured frame length for Step: within (0, kMaxStep]; not finite or not positive
  // gives kFixedStep.
  static double ClampDelta(double measured);

  // Optional renderer, called at step 8.
  static void SetRenderer(std::function<void()> render);
  // Optional observer called at the end of each step (the headless runtime's trace).
  static void SetEndOfFrame(std::function<void()> observer);
};

}  // namespace engine
