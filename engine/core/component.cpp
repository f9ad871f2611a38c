/*
 * Answers a component's questions about its object and passes its requests to that object's scene,
 * which runs the hooks and hosts the routines. The link is registration_->gameObject: while it is
 * null, lookups give null, switches only store their flag, and routines do not start.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/visible_change.h"
#include "engine/services/log.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return registration_->gameObject ? registration_->gameObject->transform() : nullptr; }
Scene* Component::scene() const { return registration_->gameObject ? registration_->gameObject->scene() : nullptr; }

// A component waiting for destruction already counts as inactive, so the passes skip it before it
// is freed.
bool Component::isActiveAndEnabled() const {
  return enabled_ && !registration_->destroyPending && registration_->gameObject && registration_->gameObject->activeInHierarchy() && IsAlive();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  VisibleChange::Mark();
  if (!registration_->gameObject) return;
  Scene* s = registration_->gameObject->scene();
  if (enabled)
    s->ComponentActivated(this);
  else
    s->RunDisable(this);
}

void Component::SetFrameHookWanted(bool wanted) {
  // frameIdle is the opposite of wanted: asking for the hook (true) when frameIdle is false
  // changes nothing and stops here.
  if (registration_->frameIdle != wanted) return;
  registration_->frameIdle = !wanted;
  if (registration_->gameObject) registration_->gameObject->scene()->FrameHookChanged(this);
}

void Component::StartRoutine(Routine routine) {
  if (!registration_->gameObject) return;
  registration_->gameObject->scene()->StartRoutine(this, std::move(routine));
}

bool Component::StartRoutine(std::string_view name) {
  auto r = RoutineByName(name);
  if (!r) {
    Log::Error("No routine named '" + std::string(name) + "' on " + (registration_->gameObject ? registration_->gameObject->name : std::string("?")));
    return false;
  }
  StartRoutine(std::move(*r));
  return true;
}

void Component::StopAllRoutines() {
  if (registration_->gameObject) registration_->gameObject->scene()->StopRoutines(this);
}

}  // namespace engine
