#include "game/level/game_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/services/haptics.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "game/board/block.h"
#include "game/board/feature.h"
#include "game/board/grid_manager.h"
#include "game/board/gum.h"
#include "game/input/input_manager.h"
#include "game/level/registry.h"
#include "game/presentation/analytics.h"
#include "game/presentation/sound_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/rules/level_rules.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/list_extensions.h"

void GameManager::OnSceneStart() {
  engine::Time::setTargetFrameRate(kTargetFrameRate);
  LoadLevel();
  if (!currentLevel) return;  // LoadLevel has said why
  GridManager::Instance()->Initialize();
  currentLevel->Initialize();
  UIManager::Instance()->Initialize();

  allBlocks.clear();
  for (Block* block : engine::FindAll<Block>()) allBlocks.emplace_back(block);
  for (const auto& block : allBlocks)
    if (block) block->InitializeFeature();

  allFeatures.clear();
  for (Feature* feature : engine::FindAll<Feature>()) allFeatures.emplace_back(feature);
  InitializeGums();
}

void GameManager::InitializeGums() {
  Trevalin::ListExtensions::ForEach(engine::FindAll<Gum>(), [](Gum* gum) { gum->InitializeGum(); });
}

void GameManager::OnFirstFrame() {
  if (!isShowMe) Analytics::Instance()->SendLevelStart(PlayedLevelIndex() + 1);
}

int32_t GameManager::PlayedLevelIndex() const { return IsReplay() ? replayLevelIndex : Registry::LevelIndex(); }

void GameManager::OnFrame() {
  if (developerKeys && engine::Input::GetKeyDown(engine::Key::N)) {
    Registry::SkipLevel();
    ReloadScene();
  }
}

void GameManager::Remap(const engine::CloneMap& m) {
  for (auto& level : levelList) level.Remap(m);
  currentLevel.Remap(m);
  for (auto& row : blockDataList) row.blockPrefab.Remap(m);
  for (auto& row : featureDatas) row.featurePrefab.Remap(m);
  for (auto& block : allBlocks) block.Remap(m);
  for (auto& feature : allFeatures) feature.Remap(m);
}

void GameManager::LoadLevel() {
  if (Level* present = engine::FindFirst<Level>()) {
    currentLevel = engine::Ref<Level>(present);
  } else {
    const std::optional<int32_t> chosen = TemplateIndex(PlayedLevelIndex(), static_cast<int32_t>(levelList.size()));
    if (!chosen) {
      engine::Log::Error("GameManager: no level in the scene and levelList is empty");
      return;
    }
    const int index = *chosen;
    const engine::Ref<Level>& level = levelList[index];
    if (!level) {
      engine::Log::Error("GameManager: levelList[" + std::to_string(index) + "] is empty");
      return;
    }
    currentLevel = engine::Ref<Level>(engine::Instantiate(*level));
    templateIndex_ = index;
  }

  for (const LevelObjective& objective : currentLevel->levelObjectiveList)
    levelObjectives.push_back(LevelObjective{objective.blockType, objective.count});

  if (currentLevel->useCameraZ) {
    if (engine::Camera* camera = engine::Camera::main()) {
      engine::Transform* t = camera->transform();
      const engine::Vec3 p = t->localPosition();
      t->setLocalPosition({p.x, p.y, currentLevel->cameraZ});
    }
  }
}

void GameManager::Match(Block* block) {
  if (!CountMatchedBlock(levelObjectives, block->blockType)) return;  // already met: not counted
  ++income;
  // A gum pull may still land and match after the win was stored: its coins go to the
  // money at once, as the win's did.
  if (won_ && !isShowMe) Registry::AddMoney(1);
  UIManager::Instance()->UpdateObjectiveText();
}

void GameManager::ControlWinLose() {
  // Blocks of a gum pull may still land after the level has ended; it ends once.
  if (isLevelOver) return;
  InventoryManager* tray = InventoryManager::Instance();
  const LevelOutcome outcome = WinLoseTest(levelObjectives, tray->slotCount, [tray](int32_t i) {
    // A slotCount beyond the slot list is a scene fault: the missing slots count as free.
    if (i >= static_cast<int32_t>(tray->slots.size())) return false;
    const auto& slot = tray->slots[i];
    return slot && slot->IsOccupied();
  });
  if (outcome == LevelOutcome::Won) {
    const bool allMatched =
        std::all_of(allBlocks.begin(), allBlocks.end(), [](const engine::Ref<Block>& b) { return b && b->isMatched; });
    if (allMatched) SoundManager::Instance()->PlaySound(SoundType::LevelFinish);
    LevelSuccess();
  } else if (outcome == LevelOutcome::Lost) {
    LevelFail();
  }
}

void GameManager::LevelSuccess() {
  isLevelOver = true;
  won_ = true;
  engine::Haptics::Success();
  if (!isShowMe) Analytics::Instance()->SendLevelComplete(PlayedLevelIndex() + 1, true);
  SoundManager::Instance()->PlaySound(SoundType::LevelCompleted);
  InputManager::Instance()->StopInput();
  // The coins are stored with the level index, in one step: closing the game on the
  // success panel (or a kill at any moment) loses neither, and the reward phase only
  // shows them arriving.
  // A level played again from the map only earns: the level index does not move.
  if (isShowMe) {
  } else if (IsReplay())
    Registry::AddMoney(income);
  else
    Registry::RecordWin(income);
  UIManager::Instance()->OpenLevelSuccessPanel();
  engine::Log::Info("Success");
}

void GameManager::LevelFail() {
  isLevelOver = true;
  Analytics::Instance()->SendLevelComplete(PlayedLevelIndex() + 1, false);
  SoundManager::Instance()->PlaySound(SoundType::LevelFail);
  engine::Haptics::Failure();
  InputManager::Instance()->StopInput();
  // The level map offers the replay of a level once it was lost.
  if (templateIndex_ >= 0 && !isShowMe) Registry::SetLevelLost(templateIndex_);
  UIManager::Instance()->OpenLevelFailedPanel();
  engine::Log::Info("Fail");
}

void GameManager::ContinueAfterLoss() {
  if (!isLevelOver || won_) return;
  isLevelOver = false;
  UIManager::Instance()->CloseLevelFailedPanel();
  InputManager* input = InputManager::Instance();
  // Fingers lifted while the panel showed never told the heap: the gesture starts anew.
  input->pointerDatas.clear();
  input->currentBlock.reset();
  input->state = InputManager::kIdle;
  input->StartInput();
}

void GameManager::ReloadScene() {
  SoundManager::Instance()->PlaySound(SoundType::Button);
  engine::SceneManager::LoadScene(kGameSceneIndex);
}

const BlockData* GameManager::FindBlockData(BlockType type) const {
  for (const BlockData& row : blockDataList)
    if (row.blockType == type) return &row;
  return nullptr;
}

const FeatureData* GameManager::FindFeatureData(FeatureType type) const {
  for (const FeatureData& row : featureDatas)
    if (row.featureType == type) return &row;
  return nullptr;
}
