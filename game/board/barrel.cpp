/*
 * Hides the featured block behind a barrel until a block leaving a suitable cell breaks it.
 * Breaking swaps the model for particle bursts and grows the block back, and the barrel's object
 * is switched off once that is done.
 */
#include "game/board/barrel.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/presentation/sound_manager.h"
#include "game/rules/board_rules.h"

namespace tw = engine::tween;

void Barrel::Remap(const engine::CloneMap& m) {
  Feature::Remap(m);
  barrelModel.Remap(m);
  particle.Remap(m);
  boomParticle.Remap(m);
}

void Barrel::Initialize(Block* block) {
  Feature::Initialize(block);
  if (block && block->blockModel) block->blockModel->transform()->setLocalScale(engine::Vec3(0));
}

bool Barrel::TapCondition() {
  SoundManager::Instance()->PlaySound(SoundType::WoodTap);
  // The tap is answered with a sound only; the result is false each time.
  return false;
}

void Barrel::GoToInventoryCondition(Block* block) {
  if (!block || !block->occupiedGrid) return;
  if (!BreaksBarrel(gridIndex, broke, block->occupiedGrid->gridIndex)) return;
  broke = true;
  SoundManager::Instance()->PlaySound(SoundType::WoordBlast);
  if (barrelModel) barrelModel->gameObject()->SetActive(false);

  // The tween may finish after the barrel is gone, so the callback holds a Ref and checks it
  // instead of using a bare this.
  engine::Ref<Barrel> self(this);
  const auto switchOff = [self] {
    if (self) self->gameObject()->SetActive(false);
  };
  if (featuredBlock && featuredBlock->blockModel) {
    tw::Scale(featuredBlock->blockModel->transform(), engine::Vec3(1), kGrowTime)
        .SetEase(tw::Ease::OutBack)
        .OnComplete(switchOff);
  } else {
    switchOff();  // nothing to grow back
  }

  // Detached so that switching off the barrel's object cannot cut the bursts short.
  for (const auto& burst : {particle, boomParticle})
    if (burst) burst->transform()->SetParent(nullptr, true);
  if (boomParticle) boomParticle->Play();
  if (particle) particle->Play();

  if (featuredBlock) featuredBlock->featureType = FeatureType::None;
}
