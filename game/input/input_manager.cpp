#include "game/input/input_manager.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"
#include "game/level/registry.h"
#include "game/presentation/ui_manager.h"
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
  }
}

void InputManager::StartInput() {
  InputPanel* panel = InputPanel::Instance();
  panel->OnPointerDownFullInfo.AddListener(PointerListener(this, &InputManager::Down));
  panel->OnDragFullInfo.AddListener(PointerListener(this, &InputManager::Drag));
  panel->OnPointerUpFullInfo.AddListener(PointerListener(this, &InputManager::Up));
}

void InputManager::StopInput() {
  InputPanel* panel = InputPanel::Instance();
  panel->OnPointerDownFullInfo.RemoveListener(PointerListener(this, &InputManager::Down));
  panel->OnDragFullInfo.RemoveListener(PointerListener(this, &InputManager::Drag));
  panel->OnPointerUpFullInfo.RemoveListener(PointerListener(this, &InputManager::Up));
}

void InputManager::OnFrame() {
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
  if (engine::Physics::Raycast(ray, hit, engine::Physics::kInfinity, 1u << kBlockLayer))
    currentBlock = engine::Ref<Block>(hit.collider->GetComponent<Block>());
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

void InputManager::CameraRotateZero() {
  rotateTween.Kill(false);
  rotateTween = engine::tween::ValueVec2([this] { return lastDelta; }, engine::Vec2(0),
                                         GameManager::Instance()->cameraRotateTime,
                                         [this](engine::Vec2 v) { RotatePivot(v); }, this);
}

void InputManager::ZoomStep() {
  const auto& level = GameManager::Instance()->currentLevel;
  if (!Registry::Tutorial3Shown() && level && level->showTutorialZoom) {
    UIManager::Instance()->CloseTutorial();
    Registry::SetTutorial3Shown(true);
  }
  const float d = glm::distance(pointerDatas[0].pointerPosition, pointerDatas[1].pointerPosition);
  float f = zoomFactor - (d - touchDistance) * zoomSensitivity;
  if (f < zoomLimits.x)
    f = zoomLimits.x;
  else if (f > zoomLimits.y)
    f = zoomLimits.y;
  zoomFactor = f;
  touchDistance = d;
  if (cameraTransform) cameraTransform->setLocalPosition({0, 0, f * cameraZ});
}
