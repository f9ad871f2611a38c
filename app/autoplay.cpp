#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/ui_controls.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"
#include "game/level/registry.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"

namespace app {
namespace {

// A screen point where the ray from the camera hits this block first: the centre of the
// block, else points around it, as a person taps the part of a block they can see.
std::optional<engine::Vec2> VisiblePoint(Block* b, engine::Camera* cam) {
  engine::Transform* camT = cam->transform();
  engine::Vec3 centre = b->transform()->position();
  static constexpr float kOffsets[] = {0, 0.3f, -0.3f};
  for (float dy : kOffsets)
    for (float dx : kOffsets) {
      engine::Vec3 world = centre + camT->right() * dx + camT->up() * dy;
      engine::Vec3 sp = cam->WorldToScreenPoint(world);
      if (sp.z <= 0 || sp.x < 1 || sp.y < 1 || sp.x >= engine::Screen::width() - 1 ||
          sp.y >= engine::Screen::height() - 1)
        continue;
      engine::Vec2 p(sp.x, sp.y);
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(cam->ScreenPointToRay(p), hit, 1e6f, 1u << engine::Layers::kBlock)) continue;
      if (hit.collider && hit.collider->GetComponent<Block>() == b) return p;
    }
  return std::nullopt;
}

}  // namespace

Autoplayer::Autoplayer(std::function<void(const LevelResult&)> onLevelEnd) : onLevelEnd_(std::move(onLevelEnd)) {}

std::optional<Autoplayer::Choice> Autoplayer::ChooseBlock() {
  auto* gm = engine::FindFirst<GameManager>();
  auto* inv = engine::FindFirst<InventoryManager>();
  engine::Camera* cam = engine::Camera::main();
  if (!gm || !inv || !cam) return std::nullopt;

  std::map<BlockType, int> inTray;
  int free = 0;
  for (auto& slot : inv->slots) {
    if (slot && slot->IsOccupied())
      ++inTray[slot->occupiedBlock->blockType];
    else
      ++free;
  }
  std::map<BlockType, int> needed;
  for (const LevelObjective& o : gm->levelObjectives)
    if (o.count > 0) needed[o.blockType] += o.count;

  std::map<BlockType, std::vector<std::pair<Block*, engine::Vec2>>> visible;
  for (auto& ref : gm->allBlocks) {
    Block* b = ref.get();
    if (!b || b->isInInventory || b->isMatched || !b->gameObject()->activeInHierarchy()) continue;
    if (auto p = VisiblePoint(b, cam)) visible[b->blockType].push_back({b, *p});
  }
  if (visible.empty()) return std::nullopt;

  // Finish a group already in the tray first, then start the one that is most wanted and
  // most visible while there is room for all three.
  std::optional<Choice> best;
  int bestScore = -1;
  for (auto& [type, blocks] : visible) {
    int have = inTray.count(type) ? inTray[type] : 0;
    int score;
    if (have == 2)
      score = 1000;
    else if (have == 1 && free >= 2)
      score = 800 + static_cast<int>(blocks.size());
    else if (free >= 3 && static_cast<int>(blocks.size()) + have >= 3)
      score = (needed.count(type) ? 500 : 200) + static_cast<int>(blocks.size());
    else
      score = (needed.count(type) ? 50 : 10) + static_cast<int>(blocks.size()) - (have == 0 && free < 3 ? 40 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = Choice{blocks.front().first, blocks.front().second};
    }
  }
  return best;
}

void Autoplayer::SceneLoaded() {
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
    if (!pressedPanel_ && now - panelSeenAt_ >= kPanelWait) {
      pressedPanel_ = engine::QueueClickOnUiControl(won ? "ContinueButton" : "RetryButton");
    }
    return;
  }

  if (now < nextTapAt_ || inv->isControlInProgress || gm->isGumInProgress) return;
  auto choice = ChooseBlock();
  if (!choice) return;
  engine::Input::QueuePointer(engine::PointerEventKind::Down, 0, choice->point);
  releaseX_ = choice->point.x;
  releaseY_ = choice->point.y;
  releaseFrame_ = engine::Time::frameCount() + 1;
  ++current_.taps;
  nextTapAt_ = now + kTapInterval;
}

}  // namespace app
