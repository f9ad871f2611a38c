#pragma once
// Play and stop that do nothing on an empty or destroyed particle system.
#include "engine/core/object.h"
#include "engine/render/particle_system.h"

namespace Trevalin {

struct ParticleSystemExtensions {
  static void SafePlay(const engine::Ref<engine::ParticleSystem>& ps, bool withChildren = true) {
    if (ps) ps->Play(withChildren);
  }
  static void SafeStop(const engine::Ref<engine::ParticleSystem>& ps, bool withChildren = true,
                       engine::ParticleStopBehavior stopBehavior = engine::ParticleStopBehavior::StopEmittingAndClear) {
    if (ps) ps->Stop(withChildren, stopBehavior);
  }
};

}  // namespace Trevalin
