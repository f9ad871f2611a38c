/*
 * Plays a particle template directly or through short-lived copies. Both spawning overloads check
 * the template, instantiate it under the parent and hand the copy to one helper that starts it and
 * schedules its destruction.
 */
#include "toolkit/utilities/particle_data.h"

#include "engine/core/scene.h"
#include "engine/services/log.h"

namespace Trevalin {

namespace {

constexpr std::string_view kNotAssigned = "Particle effect has not been assigned";

engine::ParticleSystem* Spawned(engine::ParticleSystem* copy, float lifeTime) {
  copy->Play(true);
  // Destroys the copy's whole game object, so the returned pointer must not be used once lifeTime
  // has passed.
  engine::Destroy(copy->gameObject(), lifeTime);
  return copy;
}

}  // namespace

void ParticleData::Play() const {
  if (!effect) {
    engine::Log::Error(kNotAssigned);
    return;
  }
  effect->Play(true);
}

engine::ParticleSystem* ParticleData::CreateAndPlay(engine::Vec3 position, engine::Quat rotation,
                                                    engine::Transform* parent) const {
  if (!effect) {
    engine::Log::Error(kNotAssigned);
    return nullptr;
  }
  engine::ParticleSystem* copy = engine::Instantiate(*effect, parent, false);
  // Set after parenting, so the pose is a world pose whatever the parent's own, and before Play,
  // so the effect starts there.
  copy->transform()->setPosition(position);
  copy->transform()->setRotation(rotation);
  return Spawned(copy, lifeTime);
}

engine::ParticleSystem* ParticleData::CreateAndPlay(engine::Transform* parent) const {
  if (!effect) {
    engine::Log::Error(kNotAssigned);
    return nullptr;
  }
  return Spawned(engine::Instantiate(*effect, parent, false), lifeTime);
}

}  // namespace Trevalin
