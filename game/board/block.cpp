/*
 * Carries a block from its cell to the tray, back again if the tray returns it, and through its
 * match effect. Block and cell point at each other; leaving clears the cell's side alone, so the
 * block keeps its way home. The feature is created in Initialize but set up separately by
 * InitializeFeature, because it may need other blocks to be on their cells already. The flags
 * isInInventory and isMatched change at once, ahead of the animations they belong to.
 */
#include "game/board/block.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/services/haptics.h"
#include "engine/services/log.h"
#include "engine/tween/tween.h"
#include "game/board/feature.h"
#include "game/board/grid.h"
#include "game/board/match_burst.h"
#include "game/level/game_manager.h"
#include "game/level/rescue_manager.h"
#include "game/presentation/sound_manager.h"
#include "game/rules/board_rules.h"
#include "game/tray/inventory_manager.h"

namespace tw = engine::tween;

void Block::Remap(const engine::CloneMap& m) {
  occupiedGrid.Remap(m);
  modelParent.Remap(m);
  blockModel.Remap(m);
  feature.Remap(m);
  particle.Remap(m);
}

void Block::Initialize(Grid* targetGrid, const LevelBlockData& data) {
  transform()->SetParent(targetGrid->transform(), true);
  transform()->setLocalPosition(engine::Vec3(0));
  occupiedGrid = engine::Ref<Grid>(targetGrid);
  targetGrid->occupiedBlock = engine::Ref<Block>(this);
  featureType = data.featureType;
  blockModel.reset();
  // Looked up before CreateFeature puts the feature under the same parent, so the search cannot
  // return one of the feature's own meshes.
  if (modelParent)
    blockModel =
        engine::Ref<engine::MeshRenderer>(modelParent->gameObject()->GetComponentInChildren<engine::MeshRenderer>());
  if (featureType != FeatureType::None) CreateFeature();
}

void Block::CreateFeature() {
  if (featureType == FeatureType::None) return;
  const FeatureData* row = GameManager::Instance()->FindFeatureData(featureType);
  // On failure featureType keeps its value while feature stays null. Code that asks whether the
  // block is held must therefore test feature as well, as GoToInventory does.
  if (!row || !row->featurePrefab) {
    engine::Log::Error(std::string("Block: no feature template for ") + std::string(FeatureTypeName(featureType)));
    return;
  }
  feature = engine::Ref<Feature>(engine::Instantiate(*row->featurePrefab, modelParent.get()));
}

void Block::InitializeFeature() {
  if (featureType != FeatureType::None && feature) feature->Initialize(this);
}

void Block::GoToInventory(bool isGumBlock) {
  GameManager* game = GameManager::Instance();
  // A feature without its component cannot hold the block.
  const FeatureType heldBy = feature ? featureType : FeatureType::None;
  // A matched block is never used again: during its vanish it is still on and under the
  // pointer, and taken back it would keep a slot after it switches off.
  const TapResponse response = RespondToTap({.isInInventory = isInInventory,
                                             .isMatched = isMatched,
                                             .isControlInProgress = InventoryManager::Instance()->isControlInProgress,
                                             .isGumInProgress = game->isGumInProgress,
                                             .isGumBlock = isGumBlock,
                                             .heldBy = heldBy});
  if (response == TapResponse::Refused) return;

  engine::Haptics::Light();
  // The tap is felt even when the feature then keeps the block. A gummed block takes this exit on
  // the tap itself, since Gum's TapCondition starts the pull and returns false; the pull later
  // calls GoToInventory(true) after setting featureType to None.
  if (response != TapResponse::Leaves && !feature->TapCondition()) return;

  // Neighbouring features learn of the departure while the cell still names this block.
  const std::vector<engine::Ref<Feature>> features = game->allFeatures;
  // Iterates over a copy, so a feature that changes allFeatures while handling the departure
  // cannot invalidate the loop.
  for (const auto& f : features)
    if (f) f->GoToInventoryCondition(this);

  // occupiedGrid itself is kept, because GoToGrid needs it to find the cell again.
  if (occupiedGrid) occupiedGrid->occupiedBlock.reset();
  // Set before the tray's routine starts, so a second tap during the flight already counts as a
  // tap on a block in the tray.
  isInInventory = true;
  SoundManager::Instance()->PlaySound(SoundType::Tap);
  if (auto* rescues = engine::FindFirst<RescueManager>()) rescues->BlockLeft(this, isGumBlock);
  StartRoutine(InventoryManager::Instance()->AddToInventory(this));
}

void Block::GoToGrid() {
  engine::Transform* t = transform();
  // Tweens still running on the block are stopped first; otherwise they would go on writing the
  // same position, rotation and scale as the three started below.
  tw::KillTarget(t);
  // The world pose is kept on reparenting, so the jump starts where the block is seen and ends at
  // local zero, on the cell.
  if (occupiedGrid) t->SetParent(occupiedGrid->transform(), true);
  const auto& level = GameManager::Instance()->currentLevel;
  // The jump is as high as the lattice has layers: a gridLength.y of 5 gives 5 units. Without a
  // level the block moves with no arc.
  const float jumpHeight = level ? static_cast<float>(level->gridLength.y) : 0.f;
  tw::LocalJump(t, engine::Vec3(0), jumpHeight, 1, kMoveTime, false);
  tw::Rotate(t, engine::Vec3(0), kMoveTime, tw::RotateMode::Shortest);
  tw::Scale(t, engine::Vec3(1), kMoveTime);
  // Cell and flag are restored now, not when the tweens end, so the block counts as standing on
  // the board during the 0.5 s it is still moving.
  if (occupiedGrid) occupiedGrid->occupiedBlock = engine::Ref<Block>(this);
  isInInventory = false;
}

void Block::Match() {
  tw::Tween sequence = tw::Sequence();
  engine::Haptics::Medium();
  SoundManager::Instance()->PlaySound(SoundType::MatchCombo1);
  // The two steps run one after the other, 0.25 s each, so the burst follows about 0.5 s after the
  // match. Without modelParent the sequence is empty.
  if (modelParent) {
    sequence.Append(tw::LocalMoveZ(modelParent.get(), 1, 0.25f, false));
    sequence.Append(tw::ShakeRotation(modelParent.get(), 0.25f, 10.f, 100, 90.f, false));
  }
  // The callback holds a Ref instead of this, so it can tell whether the block still exists when
  // the sequence ends.
  engine::Ref<Block> self(this);
  sequence.OnComplete([self] {
    if (!self) return;
    // The burst goes before the switch-off: one of the block's own must be detached first, or it
    // would be switched off together with the block.
    self->PlayBurst();
    self->gameObject()->SetActive(false);
  });
  isInInventory = false;
  // Both flags are final before the game manager hears of the match, so whatever it runs in
  // response sees a matched block that is out of the tray.
  isMatched = true;
  GameManager::Instance()->Match(this);
}

void Block::PlayBurst() {
  engine::ParticleSystem* burst = particle.get();
  if (!burst) return;
  // A burst template is shared by every block of the symbol and played from its pool; a
  // burst of the block's own leaves the block and stays in the world where it is.
  if (burst->gameObject()->isTemplate()) {
    MatchBurst::PlayAt(*burst, *transform());
    return;
  }
  burst->transform()->SetParent(nullptr, true);
  burst->Play();
}
