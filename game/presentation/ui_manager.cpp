/*
 * Drives the overlay from the state that GameManager and Registry hold. Initialize fills the rows,
 * labels and counter; after that UpdateObjectiveText compares each count with the row's lastCount
 * to decide what to animate. The reward phase starts through StartLevelSuccessPhase, runs as a
 * routine looked up by name, and ends by reloading the scene. shownMoney_ links the counter to
 * that phase: it is where the count-up begins.
 */
#include "game/presentation/ui_manager.h"

#include <string>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/tween/tween.h"
#include "game/level/game_manager.h"
#include "game/level/registry.h"
#include "game/presentation/sound_manager.h"

namespace tw = engine::tween;

namespace {

constexpr float kPunchScale = 1.5f;
constexpr float kPunchTime = 0.1f;
constexpr float kCompletionTime = 0.25f;
constexpr float kPanelDelay = 0.5f;
constexpr float kPanelTime = 0.25f;
constexpr float kPulseScale = 1.1f;
constexpr float kPulseTime = 0.15f;
constexpr float kCountUpTime = 0.9f;
// Longer than kCoinInterval, so flights overlap: coins leave at 0, 0.05 and 0.1 s, and the first
// lands at 0.15 s.
constexpr float kCoinFlightTime = 0.15f;
constexpr float kCoinInterval = 0.05f;

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void UIManager::Remap(const engine::CloneMap& m) {
  levelSuccessPanel.Remap(m);
  levelFailedPanel.Remap(m);
  for (auto& t : levelTexts) t.Remap(m);
  totalCoinText.Remap(m);
  incomeText.Remap(m);
  coinImageTransform.Remap(m);
  for (auto& c : coinImages) c.Remap(m);
  for (auto& o : objectiveList) o.Remap(m);
  tutorial1.Remap(m);
  tutorial2.Remap(m);
  tutorial3.Remap(m);
  objectiveParent.Remap(m);
  objectivePrefab.Remap(m);
}

void UIManager::Initialize() {
  UpdateObjectiveText();
  UpdateLevelText();
  shownMoney_ = Registry::MoneyCount();
  if (totalCoinText) totalCoinText->text = std::to_string(shownMoney_);
  if (!Registry::TutorialShown()) ShowTutorial(0);
  const auto& level = GameManager::Instance()->currentLevel;
  // Runs after the check for hint 0, so when both hints are due the zoom hint replaces the tap
  // hint.
  if (!Registry::Tutorial3Shown() && level && level->showTutorialZoom) ShowTutorial(2);
}

void UIManager::CreateObjectiveRows() {
  GameManager* game = GameManager::Instance();
  if (!objectivePrefab) {
    // A missing template is an error only if the level has objectives to show.
    if (!game->levelObjectives.empty()) engine::Log::Error("UIManager: objectivePrefab is not set");
    return;
  }
  for (const LevelObjective& objective : game->levelObjectives) {
    Objective* row = engine::Instantiate(*objectivePrefab, objectiveParent.get(), false);
    if (const BlockData* data = game->FindBlockData(objective.blockType)) {
      if (row->blockImage) row->blockImage->sprite = data->blockSprite;
    } else {
      engine::Log::Error(std::string("UIManager: no block table row for ") +
                         std::string(BlockTypeName(objective.blockType)));
    }
    row->blockType = objective.blockType;
    // Starting from the current count keeps the first refresh from punching a row that has just
    // been created.
    row->lastCount = objective.count;
    objectiveList.emplace_back(row);
  }
}

void UIManager::UpdateObjectiveText() {
  // Rows already in the list, whatever put them there, suppress creation.
  if (objectiveList.empty()) CreateObjectiveRows();
  for (const LevelObjective& objective : GameManager::Instance()->levelObjectives) {
    Objective* row = nullptr;
    for (const auto& r : objectiveList)
      if (r && r->blockType == objective.blockType) {
        row = r.get();
        break;
      }
    // An objective without a row, as when the template is missing, is passed over.
    if (!row) continue;
    engine::Text* countText = row->blockCountText.get();
    if (countText) countText->text = std::to_string(objective.count);
    if (countText && row->lastCount != objective.count) {
      // The punch runs from a fixed 1, not from the scale it finds at its first update: a
      // match of three starts three punches in one frame, and a punch that starts from
      // where a running one has taken the text would return there and leave it enlarged.
      engine::Transform* t = countText->transform();
      t->setLocalScale(engine::Vec3(1));
      // Two loops of 0.1 s take the text from 1 to 1.5 and back to 1 in 0.2 s.
      tw::ValueFloat(1.f, kPunchScale, kPunchTime, [t](float s) { t->setLocalScale(engine::Vec3(s)); }, t)
          .SetLoops(2, tw::LoopType::Yoyo);
    }
    row->lastCount = objective.count;
    // isFinished makes the tick a one-time step, since later refreshes still find the count at 0.
    // The last match also starts a punch on the same text; the shrink takes 0.25 s against the
    // punch's 0.2 s, so it sets the final scale.
    if (objective.count <= 0 && !row->isFinished) {
      if (countText) tw::Scale(countText->transform(), engine::Vec3(0), kCompletionTime);
      if (engine::GameObject* tick = row->tickSprite.get()) {
        tick->transform()->setLocalScale(engine::Vec3(0));
        tick->SetActive(true);
        tw::Scale(tick->transform(), engine::Vec3(1), kCompletionTime).SetEase(tw::Ease::OutBack);
      }
      row->isFinished = true;
    }
  }
}

void UIManager::UpdateLevelText() {
  // The index counts from 0: index 0 reads "Level 1".
  const std::string label = "Level " + std::to_string(GameManager::Instance()->PlayedLevelIndex() + 1);
  for (const auto& text : levelTexts)
    if (text) text->text = label;
}

void UIManager::ShowTutorial(int32_t index) {
  SetActive(tutorial1, index == 0);
  SetActive(tutorial2, index == 1);
  SetActive(tutorial3, index == 2);
}

void UIManager::CloseTutorial() {
  SetActive(tutorial1, false);
  SetActive(tutorial2, false);
  SetActive(tutorial3, false);
}

void UIManager::OpenPanel(engine::GameObject* panel) {
  // Scaled to 0 before it is switched on, or the panel would stand at its old size through the 0.5
  // s delay. It is fully open 0.75 s after the call.
  panel->transform()->setLocalScale(engine::Vec3(0));
  panel->SetActive(true);
  tw::Scale(panel->transform(), engine::Vec3(1), kPanelTime).SetEase(tw::Ease::OutBack).SetDelay(kPanelDelay);
}

void UIManager::OpenLevelSuccessPanel() {
  if (!levelSuccessPanel) return;
  if (incomeText) incomeText->text = std::to_string(GameManager::Instance()->income);
  // The hint card would show beside the panel: the level is over, its hint too.
  CloseTutorial();
  OpenPanel(levelSuccessPanel.get());
}

void UIManager::OpenLevelFailedPanel() {
  if (!levelFailedPanel) return;
  CloseTutorial();
  OpenPanel(levelFailedPanel.get());
}

void UIManager::CloseLevelFailedPanel() {
  if (!levelFailedPanel) return;
  // The opening tween may still be in its delay or running; it must not go on scaling a panel that
  // has been shut.
  tw::KillTarget(levelFailedPanel->transform());
  levelFailedPanel->SetActive(false);
}

void UIManager::RefreshMoney() {
  // shownMoney_ has to follow the text, or the reward count-up would start from the amount before
  // the purchase.
  shownMoney_ = Registry::MoneyCount();
  if (totalCoinText) totalCoinText->text = std::to_string(shownMoney_);
}

void UIManager::StartLevelSuccessPhase() {
  // The income must reach the stored money once per level: a second press (while the
  // phase runs or after it) does nothing.
  if (successPhaseStarted_) return;
  // Nothing in this class clears the flag.
  successPhaseStarted_ = true;
  StartRoutine("LevelSuccessPhase");
  SoundManager::Instance()->PlaySound(SoundType::Button);
}

engine::Routine UIManager::LevelSuccessPhase() {
  engine::Ref<engine::Transform> pulse(coinImageTransform ? coinImageTransform->parent() : nullptr);
  if (pulse) tw::Scale(pulse.get(), engine::Vec3(kPulseScale), kPulseTime);

  // The win stored the coins already: the counter runs from what it shows to the stored
  // total, and the phase stores nothing.
  const int32_t from = shownMoney_;
  const int32_t target = Registry::MoneyCount();
  engine::Ref<engine::Text> counter = totalCoinText;
  tw::ValueInt([from] { return from; }, target, kCountUpTime,
               [counter](int value) {
                 if (counter) counter->text = std::to_string(value);
               },
               counter.get())
      .SetEase(tw::Ease::Linear);

  // The routine suspends inside the loop, so it walks its own copy: a change to coinImages between
  // two coins cannot invalidate the iteration.
  const std::vector<engine::Ref<engine::GameObject>> coins = coinImages;
  for (const auto& coin : coins) {
    if (coin && coinImageTransform) {
      engine::Transform* t = coin->transform();
      t->SetParent(coinImageTransform.get(), true);
      coin->SetActive(true);
      engine::Ref<engine::GameObject> landed = coin;
      // Local zero under the new parent is the position of coinImageTransform, so the flight ends
      // there.
      tw::LocalMove(t, engine::Vec3(0), kCoinFlightTime, false).OnComplete([landed] {
        if (landed) landed->SetActive(false);
      });
    }
    // An empty entry is skipped but still costs its interval.
    co_await engine::Wait{kCoinInterval};
  }
  co_await engine::Wait{kPulseTime};

  if (pulse) tw::Scale(pulse.get(), engine::Vec3(1), kPulseTime);
  co_await engine::Wait{kPulseTime};

  GameManager::Instance()->ReloadScene();
}

std::optional<engine::Routine> UIManager::RoutineByName(std::string_view name) {
  // Must match the string given to StartRoutine; an unknown name yields nullopt.
  if (name == "LevelSuccessPhase") return LevelSuccessPhase();
  return std::nullopt;
}
