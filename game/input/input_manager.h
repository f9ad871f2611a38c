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
  // Smallest (x) and largest (y) zoomFactor. The first frame raises x where the camera
  // would stand among the blocks at it (a large heap, a near level camera), and y with it
  // when it would fall below x.
  engine::Vec2 zoomLimits{0.2f, 3.f};
  float zoomFactor = 1;
  float cameraZ = 0;
  // A mouse wheel step zooms as far as fingers spreading this many pixels.
  static constexpr float kWheelStepPixels = 25;
  // The testers' key left Control (a second pointer at the mouse); a player's game turns
  // it off.
  bool developerKeys = true;

  // Subscribes to the pointer panel and captures the camera rig.
  void OnFirstFrame() override;
  // The wheel zooms, as a pinch spreading kWheelStepPixels per step; keyboard path (left
  // Control adds a pointer at the mouse), which runs even after StopInput.
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

  void StartInput();
  void StopInput();

  void Down(const engine::PointerEventData& data);
  void Drag(const engine::PointerEventData& data);
  void Up(const engine::PointerEventData& data);

  // Restarts the run-on: a tween from lastDelta to zero over the game manager's
  // cameraRotateTime. Its value is a turn per 1/60 s frame: each update turns the pivot by
  // it scaled to the frame's length (see RunOnStep), so the run-on's total is the same
  // at any frame rate, and at 60 Hz each update turns by the value exactly.
  void CameraRotateZero();

  // The turn of one run-on update: `value` is the tween's value at the end of the frame,
  // `previous` at its start, `frames` the frame's length in 1/60 s frames. At 1 it is
  // `value`, bit for bit. Otherwise it is the trapezoid over the frame less the half
  // frame that sampling at each 60 Hz frame's end leaves out: summed over the run-on,
  // frames * sum(value) + (frames - 1) / 2 * (start - end), which a right-end sum at 60 Hz
  // meets to first order in the frame length whatever the ease.
  static engine::Vec2 RunOnStep(engine::Vec2 value, engine::Vec2 previous, float frames);

  // The smallest zoom factor at which a camera `cameraZ` from the pivot (on its local z)
  // stands outside a heap reaching `heapReach` from the pivot, with its near plane
  // `nearClip` in front of it clear of every block: (heapReach + nearClip) / |cameraZ|.
  // 0 when cameraZ is 0 (nothing to scale).
  static float NearestZoomFactor(float cameraZ, float heapReach, float nearClip);
  // How far the heap reaches from `pivot`: the farthest corner of the lattice of `size`
  // cells, one unit apart, whose cell (0, 0, 0) has its centre at `origin`. 0 for an
  // empty lattice.
  static float HeapReach(engine::Vec3 pivot, engine::Vec3 origin, engine::IVec3 size);

 private:
  // Turns the pivot about its own local axes: x by -v.y and y by v.x, each times the game
  // manager's cameraRotationMultiplier (degrees per pixel). Nothing clamps the angles.
  void RotatePivot(engine::Vec2 v);
  // One orbit step with the drag's delta (pixels since that pointer's previous event).
  void OrbitStep(engine::Vec2 delta);
  // One zoom step from the two stored pointer positions: the factor follows the change in
  // finger distance, clamped to zoomLimits, and the camera stands on the pivot's z axis.
  void ZoomStep();
  // The zoom of fingers spreading `spread` pixels (negative: pinching together): the zoom
  // hint's flag, the factor clamped to zoomLimits, the camera on the pivot's z axis.
  void ZoomBy(float spread);
  // A wheel turned `steps` over the heap, while input runs, on a level that zooms.
  void WheelZoom(float steps);
  void PickBlock();
  // Raises zoomLimits where the current level's heap would swallow the camera.
  void FitZoomLimitsToHeap();

  // The run-on tween's value at its last update (its start value before the first).
  engine::Vec2 runOnValue{0};
  bool inputStarted_ = false;
};
