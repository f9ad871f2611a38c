#pragma once
// The game's overlay: objective rows, level labels and money during play, the tutorial
// hints, the result panels and the reward phase of the success panel.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"
#include "game/presentation/objective.h"
#include "toolkit/core/mono_singleton.h"

class UIManager : public Trevalin::MonoSingleton<UIManager> {
 public:
  engine::Ref<engine::GameObject> levelSuccessPanel;
  engine::Ref<engine::GameObject> levelFailedPanel;
  // Every label that shows the level number.
  std::vector<engine::Ref<engine::Text>> levelTexts;
  engine::Ref<engine::Text> totalCoinText;
  // On the success panel: the coins earned in the level.
  engine::Ref<engine::Text> incomeText;
  // Where the coins fly to; its parent pulses during the reward phase.
  engine::Ref<engine::Transform> coinImageTransform;
  std::vector<engine::Ref<engine::GameObject>> coinImages;
  // Rows created by the first UpdateObjectiveText.
  std::vector<engine::Ref<Objective>> objectiveList;
  // Hints: tap (index 0), turn (1), zoom (2).
  engine::Ref<engine::GameObject> tutorial1;
  engine::Ref<engine::GameObject> tutorial2;
  engine::Ref<engine::GameObject> tutorial3;
  // Container of the rows, and the row template.
  engine::Ref<engine::Transform> objectiveParent;
  engine::Ref<Objective> objectivePrefab;

  // Once per scene, after the level's blocks are placed.
  void Initialize();
  // Creates the rows on the first call; refreshes them on every call.
  void UpdateObjectiveText();
  void UpdateLevelText();

  // Shows only the hint of that index (0, 1, 2); any other index hides all three.
  void ShowTutorial(int32_t index);
  void CloseTutorial();

  void OpenLevelSuccessPanel();
  void OpenLevelFailedPanel();
  // A revive: the failure panel shuts and play goes on.
  void CloseLevelFailedPanel();
  // The counter shows the stored money again (after a rescue was bought).
  void RefreshMoney();
  // The success panel's control: runs the reward phase once per level.
  void StartLevelSuccessPhase();
  // Coins fly into the counter, which runs up to the stored money (the win stored the
  // income), and the next level loads.
  engine::Routine LevelSuccessPhase();
  // True once the reward phase has been started in this scene.
  bool successPhaseStarted() const { return successPhaseStarted_; }

  std::optional<engine::Routine> RoutineByName(std::string_view name) override;
  void Remap(const engine::CloneMap& m) override;

 private:
  void CreateObjectiveRows();
  static void OpenPanel(engine::GameObject* panel);

  bool successPhaseStarted_ = false;
  int32_t shownMoney_ = 0;  // the money the counter shows since the scene started
};
