#include "engine/routine/routine.h"

#include "engine/time/time.h"

namespace engine {

// The scheduler (Scene::RunRoutines) reads the wake condition off the promise.
std::suspend_always Routine::promise_type::await_transform(Wait w) {
  resumeAt = Time::timeExact() + static_cast<double>(w.seconds);
  minFrame = Time::frameCount() + 1;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  resumeAt = 0;
  minFrame = Time::frameCount() + 1;
  return {};
}

}  // namespace engine
