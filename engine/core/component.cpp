#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/services/log.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return state_.gameObject ? state_.gameObject->transform() : nullptr; }
Scene* Component::scene() const { return state_.gameObject ? state_.gameObject->scene() : nullptr; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !state_.destroyPending && state_.gameObject && state_.gameObject->activeInHierarchy() && IsAlive();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!state_.gameObject) return;
  Scene* s = state_.gameObject->scene();
  if (enabled)
    s->ComponentActivated(this);
  else
    s->RunDisable(this);
}

void Component::StartRoutine(Routine routine) {
  if (!state_.gameObject) return;
  state_.gameObject->scene()->StartRoutine(this, std::move(routine));
}

bool Component::StartRoutine(std::string_view name) {
  auto r = RoutineByName(name);
  if (!r) {
    Log::Error("No routine named '" + std::string(name) + "' on " + (state_.gameObject ? state_.gameObject->name : std::string("?")));
    return false;
  }
  StartRoutine(std::move(*r));
  return true;
}

void Component::StopAllRoutines() {
  if (state_.gameObject) state_.gameObject->scene()->StopRoutines(this);
}

}  // namespace engine
