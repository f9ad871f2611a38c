#pragma once
// A block's match burst kept by the pooling manager instead of one copy per block.
//
// - A burst template (a switched-off template with a ParticleSystem and a MatchBurst on
//   its root) is the key of its pool: one pool per template, so one per symbol.
// - PlayAt hands out a copy where a child of `at` with the template's local pose would
//   stand, at the scene root, and plays it from a clean start: pose and scale set anew,
//   old particles cleared, the emission sequence restarted.
// - The copy goes back to its pool (off, under the pool's object) on the first frame on
//   which it has stopped and its last particle has died. It never waits on the manager's
//   timed releases: those draw from the shared random source when two fall due at once,
//   and the bursts of one match always do.
#include "engine/core/component.h"
#include "engine/core/not_copied.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "toolkit/utilities/pooling.h"

class MatchBurst : public engine::ComponentOf<MatchBurst> {
 public:
  // The copy played, or null when the pool hands out nothing.
  static engine::ParticleSystem* PlayAt(const engine::ParticleSystem& burstTemplate, const engine::Transform& at);

  // Handed out and not yet given back.
  bool inUse() const { return *member_ != nullptr; }

  void OnEnable() override;
  void OnFrame() override;

 private:
  engine::NotCopied<Trevalin::PoolableRef> member_;
};
