#include "game/input/input_manager.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level.h"
#include "game/level/registry.h"
#include "game/presentation/ui_manager.h"
#include "game/rules/board_rules.h"
#include "game/tray/inventory_manager.h"
#include "toolkit/utilities/input_panel.h"

using Trevalin::InputPanel;
using PointerListener = PointerEventDataEvent::Callback;

void InputManager::Remap(const engine::CloneMap& m) {
  currentBlock.Remap(m);
  cameraParent.Remap(m);
  cameraTransform.Remap(m);
}

void InputManager::OnFirstFrame() {
  StartInput();
  if (engine::Camera* camera = engine::Camera::main()) {
    engine::Transform* t = camera->transform();
    cameraTransform = engine::Ref<engine::Transform>(t);
    cameraParent = engine::Ref<engine::Transform>(t->parent());
    cameraZ = t->localPosition().z;
    FitZoomLimitsToHeap();
  }
}

float InputManager::NearestZoomFactor(float cameraZ, float heapReach, float nearClip) {
  if (cameraZ == 0) return 0;
  return (heapReach + nearClip) / std::abs(cameraZ);
}

float InputManager::HeapReach(engine::Vec3 pivot, engine::Vec3 origin, engine::IVec3 size) {
  if (size.x <= 0 || size.y <= 0 || size.z <= 0) return 0;
  const engine::Vec3 lo = origin - engine::Vec3(0.5f);
  const engine::Vec3 hi = origin + engine::Vec3(size) - engine::Vec3(0.5f);
  // The farthest corner from the pivot is, on each axis, the farther end.
  const engine::Vec3 far = glm::max(glm::abs(lo - pivot), glm::abs(hi - pivot));
  return glm::length(far);
}

void InputManager::FitZoomLimitsToHeap() {
  const GameManager* game = GameManager::Instance();
  const engine::Camera* camera = engine::Camera::main();
  if (!game || !game->currentLevel || !camera || !cameraParent) return;
  const Level& level = *game->currentLevel;
  // Cell (0, 0, 0) stands at the level root's origin.
  const float reach = HeapReach(cameraParent->position(), level.transform()->position(), level.gridLength);
  const float nearest = NearestZoomFactor(cameraZ, reach, camera->nearClipPlane);
  if (zoomLimits.x < nearest) zoomLimits.x = nearest;
  if (zoomLimits.y < zoomLimits.x) zoomLimits.y = zoomLimits.x;
}

void InputManager::StartInput() {
  InputPanel* panel = InputPanel::Instance();
  panel->OnPointerDownFullInfo.AddListener(PointerListener(this, &InputManager::Down));
  panel->OnDragFullInfo.AddListener(PointerListener(this, &InputManager::Drag));
  panel->OnPointerUpFullInfo.AddListener(PointerListener(this, &InputManager::Up));
  inputStarted_ = true;
}

void InputManager::WheelZoom(float steps) {
  const auto& level = GameManager::Instance()->currentLevel;
  if (!inputStarted_ || !level || !level->useCameraRotation) return;
  // Only a wheel over the heap: a panel or a control under the mouse keeps it.
  InputPanel* panel = InputPanel::Instance();
  const engine::GameObject* top = engine::UiEventSystem::RaycastTopmost(engine::Vec2(engine::Input::mousePosition()));
  if (!top || top != panel->gameObject()) return;
  ZoomBy(steps * kWheelStepPixels);
}

void InputManager::StopInput() {
  InputPanel* panel = InputPanel::Instance();
  panel->OnPointerDownFullInfo.RemoveListener(PointerListener(this, &InputManager::Down));
  panel->OnDragFullInfo.RemoveListener(PointerListener(this, &InputManager::Drag));
  panel->OnPointerUpFullInfo.RemoveListener(PointerListener(this, &InputManager::Up));
  inputStarted_ = false;
}

void InputManager::OnFrame() {
  if (const float wheel = engine::Input::mouseWheel(); wheel != 0) WheelZoom(wheel);
  if (!developerKeys) return;
  // Not id 0: that is the mouse, so the held mouse and this pointer must be two entries.
  engine::PointerEventData synthetic;
  synthetic.pointerId = engine::kVirtualPointerId;
  synthetic.position = engine::Vec2(engine::Input::mousePosition());
  synthetic.delta = engine::Vec2(0);
  if (engine::Input::GetKeyDown(engine::Key::LeftControl)) Down(synthetic);
  if (engine::Input::GetKeyUp(engine::Key::LeftControl)) Up(synthetic);
}

void InputManager::PickBlock() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const engine::Ray ray = camera->ScreenPointToRay(engine::Vec2(engine::Input::mousePosition()));
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(ray, hit, engine::Physics::kInfinity, 1u << kBlockLayer)) return;
  Block* picked = hit.collider->GetComponent<Block>();

  // The colliders are a little smaller than their cells, so a ray can slip into the seam
  // between two blocks and hit one behind them. The lattice walk finds the block whose
  // cell the ray entered first, up to the collider it hit.
  const GameManager* game = GameManager::Instance();
  const GridManager* grids = GridManager::Instance();
  if (game && game->currentLevel && grids) {
    const engine::IVec3 size = game->currentLevel->gridLength;
    const engine::Mat4 toLattice = game->currentLevel->transform()->worldToLocalMatrix();
    const engine::Vec3 origin = engine::Vec3(toLattice * engine::Vec4(ray.origin, 1));
    // Not renormalised: a distance along it is the same world distance as the hit's.
    const engine::Vec3 direction = glm::mat3(toLattice) * glm::normalize(ray.direction);
    const auto occupied = [&](engine::IVec3 c) {
      const Grid* g = grids->GetGrid(c);
      return g != nullptr && g->IsOccupied();
    };
    if (const auto first = FirstOccupiedCell(origin, direction, size, hit.distance, occupied)) {
      picked = grids->GetGrid(first->cell)->occupiedBlock.get();
    }
    // A block on its cell with every neighbour in place cannot be reached.
    if (picked && !picked->isInInventory && picked->occupiedGrid &&
        picked->occupiedGrid->occupiedBlock.get() == picked &&
        IsWalledIn(picked->occupiedGrid->gridIndex, size, occupied)) {
      picked = nullptr;
    }
  }
  currentBlock = engine::Ref<Block>(picked);
}

void InputManager::Down(const engine::PointerEventData& data) {
  bool known = false;
  for (const PointerData& p : pointerDatas) known = known || p.pointerID == data.pointerId;
  if (!known) pointerDatas.emplace_back(data.pointerId, data.position);

  const size_t n = pointerDatas.size();
  if (n == 2) {
    state = kTwoDown;
    currentBlock.reset();
    touchDistance = glm::distance(pointerDatas[0].pointerPosition, pointerDatas[1].pointerPosition);
  } else if (n == 1) {
    lastPos = data.position;
    state = kOneDown;
    PickBlock();
  }

  rotateTween.Kill(false);
  lastDelta = engine::Vec2(0);
}

void InputManager::Drag(const engine::PointerEventData& data) {
  // The threshold compares with the stored position from before this event, so it runs
  // one drag event behind.
  if (state == kOneDown && !pointerDatas.empty()) {
    const float d = glm::distance(lastPos, pointerDatas[0].pointerPosition);
    if (d > static_cast<float>(rotateSensitivity)) {
      state = kRotate;
      currentBlock.reset();
    }
  }
  if (state == kRotate) {
    OrbitStep(data.delta);
    currentBlock.reset();
  }

  const size_t index = !pointerDatas.empty() && pointerDatas[0].pointerID == data.pointerId ? 0 : 1;
  // A drag of a pointer that is not in the list has no entry to update.
  if (index < pointerDatas.size()) pointerDatas[index].pointerPosition = data.position;

  if (state == kTwoDown) {
    const auto& level = GameManager::Instance()->currentLevel;
    if (level && level->useCameraRotation && pointerDatas.size() >= 2) ZoomStep();
  }
}

void InputManager::Up(const engine::PointerEventData& data) {
  for (auto it = pointerDatas.begin(); it != pointerDatas.end(); ++it) {
    if (it->pointerID == data.pointerId) {
      pointerDatas.erase(it);
      break;
    }
  }

  const size_t n = pointerDatas.size();
  if (n == 0) {
    if (currentBlock) {
      if (!Registry::TutorialShown()) {
        UIManager* ui = UIManager::Instance();
        ui->CloseTutorial();
        ui->ShowTutorial(1);
        Registry::SetTutorialShown(true);
      }
      InventoryManager::Instance()->addingCount = 1;
      // Keep the block: sending it may end the level and stop this manager's input.
      engine::Ref<Block> block = currentBlock;
      block->GoToInventory(false);
      currentBlock.reset();
    }
    state = kIdle;
  } else if (n == 1) {
    state = kOneDown;
  }
}

void InputManager::RotatePivot(engine::Vec2 v) {
  if (!cameraParent) return;
  const float m = GameManager::Instance()->cameraRotationMultiplier;
  cameraParent->Rotate({-v.y * m, v.x * m, 0});
}

void InputManager::OrbitStep(engine::Vec2 delta) {
  // The orbit hint is only ever shown after the first tap; an orbit before it sets nothing.
  if (Registry::TutorialShown() && !Registry::Tutorial2Shown()) {
    UIManager::Instance()->CloseTutorial();
    Registry::SetTutorial2Shown(true);
  }
  RotatePivot(delta);
  lastDelta = delta;
  CameraRotateZero();
}

engine::Vec2 InputManager::RunOnStep(engine::Vec2 value, engine::Vec2 previous, float frames) {
  if (frames == 1) return value;
  return value * frames + (previous - value) * ((frames - 1) * 0.5f);
}

void InputManager::CameraRotateZero() {
  rotateTween.Kill(false);
  runOnValue = lastDelta;
  rotateTween = engine::tween::ValueVec2(
      [this] { return lastDelta; }, engine::Vec2(0), GameManager::Instance()->cameraRotateTime,
      [this](engine::Vec2 v) {
        // The tween runs on the scaled clock; at the fixed step the ratio is exactly 1.
        const float frames = engine::Time::deltaTime() / static_cast<float>(engine::Time::kFixedStep);
        const engine::Vec2 step = RunOnStep(v, runOnValue, frames);
        runOnValue = v;
        RotatePivot(step);
      },
      this);
}

void InputManager::ZoomStep() {
  const float d = glm::distance(pointerDatas[0].pointerPosition, pointerDatas[1].pointerPosition);
  ZoomBy(d - touchDistance);
  touchDistance = d;
}

void InputManager::ZoomBy(float spread) {
  const auto& level = GameManager::Instance()->currentLevel;
  if (!Registry::Tutorial3Shown() && level && level->showTutorialZoom) {
    UIManager::Instance()->CloseTutorial();
    Registry::SetTutorial3Shown(true);
  }
  float f = zoomFactor - spread * zoomSensitivity;
  if (f < zoomLimits.x)
    f = zoomLimits.x;
  else if (f > zoomLimits.y)
    f = zoomLimits.y;
  zoomFactor = f;
  if (cameraTransform) cameraTransform->setLocalPosition({0, 0, f * cameraZ});
}
