#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/services/log.h"

namespace engine {

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
Scene* Component::scene() const { return gameObject_ ? gameObject_->scene() : nullptr; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyPending_ && gameObject_ && gameObject_->activeInHierarchy() && IsAlive();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!gameObject_) return;
  Scene* s = gameObject_->scene();
  if (enabled)
    s->ComponentActivated(this);
  else if (enableApplied_) {
    enableApplied_ = false;
    OnDisable();
  }
}

void Component::StartRoutine(Routine routine) {
  if (!gameObject_) return;
  gameObject_->scene()->StartRoutine(this, std::move(routine));
}

bool Component::StartRoutine(std::string_view name) {
  auto r = RoutineByName(name);
  if (!r) {
    Log::Error("No routine named '" + std::string(name) + "' on " + (gameObject_ ? gameObject_->name : std::string("?")));
    return false;
  }
  StartRoutine(std::move(*r));
  return true;
}

void Component::StopAllRoutines() {
  if (gameObject_) gameObject_->scene()->StopRoutines(this);
}

}  // namespace engine
