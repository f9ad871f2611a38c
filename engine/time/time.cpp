/*
 * Keeps one process-wide Clock that Advance moves once per frame and the getters read, narrowing
 * to float only on return.
 */
#include "engine/time/time.h"

namespace engine {
namespace {
struct Clock {
  double time = 0, unscaled = 0, delta = 0, unscaledDelta = 0;
  float scale = 1;
  int frame = 0;
  int targetFps = -1;
};
Clock& C() {
  static Clock c;
  return c;
}
}  // namespace

float Time::time() { return static_cast<float>(C().time); }
float Time::unscaledTime() { return static_cast<float>(C().unscaled); }
float Time::deltaTime() { return static_cast<float>(C().delta); }
float Time::unscaledDeltaTime() { return static_cast<float>(C().unscaledDelta); }
double Time::timeExact() { return C().time; }
double Time::unscaledTimeExact() { return C().unscaled; }
float Time::timeScale() { return C().scale; }
void Time::setTimeScale(float scale) { C().scale = scale < 0 ? 0 : scale; }
int Time::frameCount() { return C().frame; }
int Time::targetFrameRate() { return C().targetFps; }
void Time::setTargetFrameRate(int fps) { C().targetFps = fps; }

// Uses the scale as it stands now: 0.02 at scale 0.5 adds 0.02 to unscaled and 0.01 to time. At
// scale 0 frames still count.
void Time::Advance(double unscaledDelta) {
  auto& c = C();
  c.unscaledDelta = unscaledDelta;
  c.delta = unscaledDelta * c.scale;
  c.unscaled += unscaledDelta;
  c.time += c.delta;
  ++c.frame;
}

// Also clears both deltas and puts the target frame rate back to -1.
void Time::Reset() { C() = Clock{}; }

}  // namespace engine
