#pragma once
// A barrel encases its block: the block's model is hidden, a tap only knocks on the
// wood, and the barrel bursts open once when a block on a face-adjacent cell leaves the
// board (board_rules.h decides which departures break it). Broken, it lets the block
// answer taps like a plain block and switches itself off once the block has grown back.
#include "engine/core/object.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/board/feature.h"

class Barrel : public engine::ComponentOf<Barrel, Feature> {
 public:
  static constexpr float kGrowTime = 0.25f;  // the block model's growth when the barrel breaks

  engine::Ref<engine::MeshRenderer> barrelModel;
  // Both bursts play when the barrel breaks; they are detached first to outlive it.
  engine::Ref<engine::ParticleSystem> particle;
  engine::Ref<engine::ParticleSystem> boomParticle;
  bool broke = false;

  // Hides the block's own model.
  void Initialize(Block* block) override;
  // Knocks; the block stays.
  bool TapCondition() override;
  // Breaks open when `block` leaves a face-adjacent cell.
  void GoToInventoryCondition(Block* block) override;

  void Remap(const engine::CloneMap& m) override;
};
