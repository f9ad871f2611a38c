#pragma once
// The testers' debug panel. Its operations are bound to the panel's controls by the scene;
// no game code calls them.
//
// - The gizmo toggle shows and hides gizmoObjects; opening the panel applies the current
//   state to them, closing it leaves them as they are.
// - The slider drives the engine's time scale only while the panel is open (its listener is
//   attached on open and removed on close). The scale stays in force across scene loads.
// - Every action is reported in the last-action label: "Last Action\n" and the action.
// - Time-scale numbers use the device's decimal separator; the reset's texts are fixed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/rect_transform.h"  // the slider's visuals, for its Remap
#include "engine/ui/slider.h"

enum class DebugState : int32_t { On = 0, Off = 1 };
const char* DebugStateName(DebugState state);  // "On", "Off"

class DebugManager : public engine::ComponentOf<DebugManager> {
 public:
  engine::Ref<engine::GameObject> debugPanel;
  engine::Ref<engine::Text> lastActionText;  // may be absent
  engine::Ref<engine::Text> gizmosText;
  DebugState gizmosVisibility = DebugState::Off;
  engine::ListenerList<DebugState> onGizmosVisibilityChange;
  std::vector<engine::Ref<engine::GameObject>> gizmoObjects;
  engine::ListenerList<> onDataReset;
  engine::Ref<engine::Text> timeScaleText;
  engine::Ref<engine::Slider> timeScaleSlider;  // may be absent
  engine::Ref<engine::Text> levelNameText;

  void OpenDebugMenu();
  void CloseDebugMenu();
  void ToggleGizmosVisibility();
  void ChangeGizmoVisibility(bool visibility);
  // Deletes every key of the persistent store; the running scene keeps its state.
  void ResetSavedData();
  void OnTimeScaleValueChanged(float value);
  void ChangeTimeScaleInteractivity(bool interactable);
  void ResetTimeScale();
  void SetCurrentLevelName(const std::string& levelName);

  bool isOpen() const { return debugPanel && debugPanel->activeSelf(); }

  void Remap(const engine::CloneMap& m) override;

 private:
  void UpdateLastActionText(const std::string& lastAction);
};
