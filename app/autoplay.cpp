/*
 * Plays levels by queueing pointer events, driven by one Frame call per step. Frame first finishes
 * a tap already under way, then opens a result record if none is open, then either waits out and
 * presses a result panel or asks ChooseBlock for the next tap. ChooseBlock copies the scene into a
 * BoardSimulation, lets ChooseTap pick a block index and turns that into a screen point.
 * SceneLoaded closes the record and reports it, so a level counts as ended only when the next
 * scene arrives.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/ui_controls.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/input/block_sight.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/tray_simulation.h"
#include "game/level/registry.h"
#include "game/presentation/ui_manager.h"
#include "game/rules/board_rules.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"

namespace app {

namespace {

// Every tray block has landed in its slot. A block still in flight can stand between the
// camera and the heap, so what the player sees, and chooses, would depend on timing.
bool TrayAtRest(const InventoryManager& inv) {
  // A block counts as landed when its local position is within 0.001 of zero; empty slots are
  // passed over, so an empty tray is at rest.
  for (const auto& slot : inv.slots)
    if (slot && slot->IsOccupied() && glm::length(slot->occupiedBlock->transform()->localPosition()) > 1e-3f)
      return false;
  return true;
}

}  // namespace

Autoplayer::Autoplayer(std::function<void(const LevelResult&)> onLevelEnd) : onLevelEnd_(std::move(onLevelEnd)) {}

std::optional<Autoplayer::Choice> Autoplayer::ChooseBlock() {
  auto* gm = engine::FindFirst<GameManager>();
  auto* inv = engine::FindFirst<InventoryManager>();
  engine::Camera* cam = engine::Camera::main();
  if (!gm || !inv || !cam || !gm->currentLevel) return std::nullopt;

  // The heap and the tray as the rules see them, in the scene's search order.
  std::map<std::tuple<int, int, int>, FeatureType> authored;
  for (const LevelData& d : gm->currentLevel->levelDataList)
    authored[{d.gridIndex.x, d.gridIndex.y, d.gridIndex.z}] = d.levelBlockData.featureType;
  std::vector<BoardBlock> blocks;
  std::vector<Block*> sceneBlocks;
  for (auto& ref : gm->allBlocks) {
    Block* b = ref.get();
    // A gone or gridless block still gets its entry in both lists, since the index ChooseTap
    // returns is used to look up sceneBlocks.
    BoardBlock& state = blocks.emplace_back();
    sceneBlocks.push_back(b);
    if (!b || !b->occupiedGrid) {
      state.onBoard = false;
      continue;
    }
    state.symbol = b->blockType;
    state.cell = b->occupiedGrid->gridIndex;
    // A feature without its component does not hold the block.
    const bool hasFeature = static_cast<bool>(b->feature);
    state.heldBy = hasFeature ? b->featureType : FeatureType::None;
    const auto it = authored.find({state.cell.x, state.cell.y, state.cell.z});
    // The authored feature is needed because featureType alone cannot tell a finished gum from a
    // plain block: authored Gum with featureType None gives heldBy None, carriesGum true and
    // gumFinished true.
    state.carriesGum = hasFeature && it != authored.end() && it->second == FeatureType::Gum;
    state.gumFinished = state.carriesGum && b->featureType == FeatureType::None;
    state.onBoard = StandsOnHeap(b);
  }
  std::vector<BlockType> tray;
  for (auto& slot : inv->slots)
    if (slot && slot->IsOccupied()) tray.push_back(slot->occupiedBlock->blockType);
  const BoardSimulation board(std::move(blocks), gm->currentLevel->gridLength,
                              TraySimulation(gm->levelObjectives, static_cast<int32_t>(inv->slots.size()), tray));

  // Only blocks the camera shows can be tapped.
  std::map<size_t, std::optional<engine::Vec2>> points;
  // Works out each block's point at most once, and remembers misses too; the points hold only for
  // the view the camera has on entry.
  const auto pointOf = [&](size_t i) -> std::optional<engine::Vec2>& {
    auto it = points.find(i);
    if (it == points.end()) it = points.emplace(i, VisibleScreenPoint(sceneBlocks[i], cam)).first;
    return it->second;
  };
  // The block the level checker's tap model would take; a person turns the heap until it
  // shows. Only when no view shows it does the choice fall back to what the camera sees.
  const std::optional<size_t> wanted = ChooseTap(board, [&](size_t i) { return board.IsExposed(i); });
  if (!wanted) return std::nullopt;
  if (pointOf(*wanted)) return Choice{sceneBlocks[*wanted], *pointOf(*wanted)};
  const InputManager* input = InputManager::Instance();
  if (input && input->cameraParent) {
    engine::Transform* pivot = input->cameraParent.get();
    const engine::Quat before = pivot->localRotation();
    static constexpr float kPitches[] = {0, 30, -30, 60, -60, 85, -85};
    for (float pitch : kPitches)
      for (float yaw = 0; yaw < 360; yaw += 45) {
        // Tries up to 56 views, 7 pitches by 8 yaws. On a hit the pivot is left turned, because
        // the returned point is only right for that view; the cached points are not used here for
        // the same reason.
        pivot->setLocalEulerAngles(engine::Vec3(pitch, yaw, 0));
        if (const auto p = VisibleScreenPoint(sceneBlocks[*wanted], cam)) return Choice{sceneBlocks[*wanted], *p};
      }
    // The cached points belong to this rotation, so it must be back before the fallback choice
    // reads them.
    pivot->setLocalRotation(before);
  }
  const std::optional<size_t> pick =
      ChooseTap(board, [&](size_t i) { return board.IsExposed(i) && pointOf(i).has_value(); });
  if (!pick) return std::nullopt;
  return Choice{sceneBlocks[*pick], *pointOf(*pick)};
}

void Autoplayer::SceneLoaded() {
  // A load with no level open reports nothing; otherwise the outcome and coins are those the last
  // Frame call stored.
  if (inLevel_) {
    current_.seconds = engine::Time::time() - levelStart_;
    ++levelsEnded_;
    inLevel_ = false;
    if (onLevelEnd_) onLevelEnd_(current_);
  }
  panelSeenAt_ = -1;
  pressedPanel_ = false;
}

void Autoplayer::Frame() {
  const float now = engine::Time::time();
  // A tap spans two frames: pressed in frame 100, it is released on the first call with the count
  // at 101 or more, and no new tap starts in that call.
  if (releaseFrame_ >= 0 && engine::Time::frameCount() >= releaseFrame_) {
    engine::Input::QueuePointer(engine::PointerEventKind::Up, 0, {releaseX_, releaseY_});
    releaseFrame_ = -1;
    return;
  }
  if (releaseFrame_ >= 0) return;

  auto* gm = engine::FindFirst<GameManager>();
  auto* ui = engine::FindFirst<UIManager>();
  auto* inv = engine::FindFirst<InventoryManager>();
  if (!gm || !ui || !inv) return;
  if (!inLevel_) {
    inLevel_ = true;
    current_ = LevelResult{Registry::LevelIndex() + 1, false, 0, 0, 0};
    levelStart_ = now;
    nextTapAt_ = now + kTapInterval;
  }

  current_.coins = gm->income;
  bool won = ui->levelSuccessPanel && ui->levelSuccessPanel->activeInHierarchy();
  bool lost = ui->levelFailedPanel && ui->levelFailedPanel->activeInHierarchy();
  if (won || lost) {
    current_.won = won;
    if (panelSeenAt_ < 0) panelSeenAt_ = now;
    // A panel first seen at 12.4 s is pressed from 13.4 s on; if the click returns false,
    // pressedPanel_ stays false and the next frame tries again.
    if (!pressedPanel_ && now - panelSeenAt_ >= kPanelWait) {
      pressedPanel_ = engine::QueueClickOnUiControl(won ? "ContinueButton" : "RetryButton");
    }
    return;
  }

  if (now < nextTapAt_ || inv->isControlInProgress || gm->isGumInProgress || !TrayAtRest(*inv)) return;
  auto choice = ChooseBlock();
  // Without a choice nextTapAt_ is not moved, so the search runs again next frame.
  if (!choice) return;
  engine::Input::QueuePointer(engine::PointerEventKind::Down, 0, choice->point);
  releaseX_ = choice->point.x;
  releaseY_ = choice->point.y;
  releaseFrame_ = engine::Time::frameCount() + 1;
  ++current_.taps;
  nextTapAt_ = now + kTapInterval;
}

}  // namespace app
