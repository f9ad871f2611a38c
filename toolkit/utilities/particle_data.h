#pragma once
// A particle-effect template with a life time: plays the template in place, or spawns a
// copy that plays and destroys itself lifeTime seconds (game time) later. A missing
// template logs "Particle effect has not been assigned" as an error.
#include <string_view>
#include <tuple>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/render/particle_system.h"
#include "toolkit/core/data.h"

namespace Trevalin {

struct ParticleData {
  engine::Ref<engine::ParticleSystem> effect;
  float lifeTime = 0;

  // Plays the template with its child systems.
  void Play() const;
  // A copy at the world pose under `parent` (none: the scene root); nothing when the template is missing.
  engine::ParticleSystem* CreateAndPlay(engine::Vec3 position, engine::Quat rotation,
                                        engine::Transform* parent = nullptr) const;
  // A copy under `parent` with the template's own local pose.
  engine::ParticleSystem* CreateAndPlay(engine::Transform* parent = nullptr) const;

  // The effect is a scene reference and stays out of save files; the life time is saved.
  static constexpr std::string_view SerialName = "Trevalin.ParticleData";
  static constexpr auto Fields() { return std::tuple{Field("lifeTime", &ParticleData::lifeTime)}; }
};

}  // namespace Trevalin
