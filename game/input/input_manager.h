#pragma once
// Turns the pointer panel's events into the game's gestures: a tap on a block sends it
// to the tray, a one-finger drag orbits the camera, a two-finger pinch zooms.
// Positions and distances are screen pixels as the pointer events report them.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/input/pointer_event.h"
#include "engine/math/math.h"
#include "engine/tween/tween.h"
#include "toolkit/core/mono_singleton.h"

class Block;

// A pointer that is down.
class PointerData {
 public:
  PointerData(int id, engine::Vec2 position) : pointerID(id), pointerPosition(position) {}
  int pointerID = 0;
  engine::Vec2 pointerPosition{0};
};

class InputManager : public Trevalin::MonoSingleton<InputManager> {
 public:
  static constexpr const char* kIdle = "Idle";
  static constexpr const char* kOneDown = "OneDown";
  static constexpr const char* kTwoDown = "TwoDown";
  static constexpr const char* kRotate = "Rotate";

  // The block picked when the only finger went down: the candidate of a tap.
  engine::Ref<Block> currentBlock;
  // Orbit pivot (the main camera's parent) and the main camera.
  engine::Ref<engine::Transform> cameraParent;
  engine::Ref<engine::Transform> cameraTransform;
  engine::Vec2 lastDelta{0};
  engine::tween::Tween rotateTween;
  // Pointers that are down, in the order they went down.
  std::vector<PointerData> pointerDatas;
  float touchDistance = 0;
  // "Idle", "OneDown", "TwoDown" or "Rotate".
  std::string state = kIdle;
  // Where the pointer count last became one by a press: origin of the orbit threshold.
  engine::Vec2 lastPos{0};
  // Drag distance in pixels that turns a press into an orbit.
  int rotateSensitivity = 50;
  float zoomSensitivity = 0.02f;
  engine::Vec2 zoomLimits{0.2f, 3.f};
  float zoomFactor = 1;
  float cameraZ = 0;

  // Subscribes to the pointer panel and captures the camera rig.
  void OnFirstFrame() override;
  // Keyboard path (left Control adds a pointer at the mouse); runs even after StopInput.
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

  void StartInput();
  void StopInput();

  void Down(const engine::PointerEventData& data);
  void Drag(const engine::PointerEventData& data);
  void Up(const engine::PointerEventData& data);

  // Restarts the run-on: a tween from lastDelta to zero over the game manager's
  // cameraRotateTime whose value turns the pivot whole at every update, so the run-on's
  // total grows with the frame rate.
  void CameraRotateZero();

 private:
  // Turns the pivot about its own local axes: x by -v.y and y by v.x, each times the game
  // manager's cameraRotationMultiplier (degrees per pixel). Nothing clamps the angles.
  void RotatePivot(engine::Vec2 v);
  // One orbit step with the drag's delta (pixels since that pointer's previous event).
  void OrbitStep(engine::Vec2 delta);
  // One zoom step from the two stored pointer positions: the factor follows the change in
  // finger distance, clamped to zoomLimits, and the camera stands on the pivot's z axis.
  void ZoomStep();
  void PickBlock();
};
