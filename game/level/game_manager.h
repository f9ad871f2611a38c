#pragma once
// Runs one attempt at one level: picks the level from the stored index, builds the
// lattice and the blocks, counts matched blocks against the objectives and decides win
// and loss after every settled change of the tray.
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "game/level/level.h"
#include "game/level/level_types.h"
#include "toolkit/core/mono_singleton.h"

class Block;
class Feature;

class GameManager : public Trevalin::MonoSingleton<GameManager> {
 public:
  static constexpr int kGameSceneIndex = 1;
  static constexpr int kTargetFrameRate = 60;

  // Level templates, played in order and repeated after the last.
  std::vector<engine::Ref<Level>> levelList;
  engine::Ref<Level> currentLevel;
  std::vector<BlockData> blockDataList;
  std::vector<FeatureData> featureDatas;
  float cameraRotationMultiplier = 0;
  float cameraRotateTime = 0;
  // Runtime copies of the level's objectives; count is the number still to match.
  std::vector<LevelObjective> levelObjectives;
  std::vector<engine::Ref<Block>> allBlocks;
  std::vector<engine::Ref<Feature>> allFeatures;
  int32_t income = 0;
  bool isGumInProgress = false;
  // Set by LevelSuccess and LevelFail; the win and loss test does nothing afterwards.
  bool isLevelOver = false;
  // The testers' keys; a player's game turns them off.
  bool developerKeys = true;
  // A won level played again from the level map: its zero-based index. -1 plays the level
  // at the stored level index. A replay's win adds its coins and leaves the level index.
  int32_t replayLevelIndex = -1;
  // The solver's winning line replayed for the player to watch: it reports nothing to
  // analytics and stores neither coins nor progress.
  bool isShowMe = false;

  // Start sequence: level, lattice, blocks, display, features.
  void OnSceneStart() override;
  // Reports the level start.
  void OnFirstFrame() override;
  // Developer key N: skip the level (only while developerKeys is set).
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

  void LoadLevel();
  // Counts one matched block against the objectives.
  void Match(Block* block);
  // Called after every settled change of the tray.
  void ControlWinLose();
  void LevelSuccess();
  void LevelFail();
  void ReloadScene();
  // A revive: the lost attempt goes on (the failure panel shuts, input starts again).
  void ContinueAfterLoss();

  // The zero-based index of the level played: the replay's, else the stored level index.
  int32_t PlayedLevelIndex() const;
  bool IsReplay() const { return replayLevelIndex >= 0; }
  // The win (with its coins) is stored.
  bool won() const { return won_; }
  // The template played, or -1 for a level placed in the scene.
  int32_t templateIndex() const { return templateIndex_; }

  // The row of the symbol or feature table, or null.
  const BlockData* FindBlockData(BlockType type) const;
  const FeatureData* FindFeatureData(FeatureType type) const;

 private:
  // Every active gum links to its face-adjacent gums, after every feature is initialised.
  void InitializeGums();

  bool won_ = false;  // the win (with its coins) is stored
  int32_t templateIndex_ = -1;  // the template played; -1 for a level placed in the scene
};
