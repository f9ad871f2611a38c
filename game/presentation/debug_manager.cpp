/*
 * Turns the debug panel's calls into changes to scene objects, the engine clock and the persistent
 * store. ChangeGizmoVisibility and ChangeTimeScaleInteractivity are the shared steps: they leave
 * the last-action label alone, so the text of the action that called them stands. Scene references
 * are tested before use, so a panel with pieces missing still does the rest.
 */
#include "game/presentation/debug_manager.h"

#include "engine/math/decimal_text.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"

const char* DebugStateName(DebugState state) { return state == DebugState::On ? "On" : "Off"; }

void DebugManager::UpdateLastActionText(const std::string& lastAction) {
  if (lastActionText) lastActionText->text = "Last Action\n" + lastAction;
}

void DebugManager::OpenDebugMenu() {
  if (debugPanel) debugPanel->SetActive(true);
  ChangeGizmoVisibility(gizmosVisibility == DebugState::On);
  ChangeTimeScaleInteractivity(true);
  UpdateLastActionText("Debug Panel Opened");
}

void DebugManager::CloseDebugMenu() {
  if (debugPanel) debugPanel->SetActive(false);
  ChangeTimeScaleInteractivity(false);
  UpdateLastActionText("Debug Panel Closed");
}

// Leaves gizmosVisibility as it is, so a direct call lasts only until the next toggle or opening
// applies the stored state again.
void DebugManager::ChangeGizmoVisibility(bool visibility) {
  for (auto& gizmo : gizmoObjects)
    if (gizmo) gizmo->SetActive(visibility);
}

void DebugManager::ToggleGizmosVisibility() {
  gizmosVisibility = gizmosVisibility == DebugState::On ? DebugState::Off : DebugState::On;
  const bool on = gizmosVisibility == DebugState::On;
  if (gizmosText) gizmosText->text = std::string("Gizmos\n") + (on ? "ON" : "OFF");
  // The state is flipped before the listeners run, so the field and the argument agree for them;
  // the gizmo objects themselves switch only afterwards.
  onGizmosVisibilityChange.Invoke(gizmosVisibility);
  ChangeGizmoVisibility(on);
  UpdateLastActionText(std::string("Toggle Gizmos Visibility to <b>") + DebugStateName(gizmosVisibility) + "</b>");
}

void DebugManager::ChangeTimeScaleInteractivity(bool interactable) {
  engine::Slider* slider = timeScaleSlider.get();
  if (!slider) return;
  slider->interactable = interactable;
  // At most one listener of ours: a panel opened twice must still stop driving the time
  // scale at its first close.
  slider->onValueChanged.RemoveListenersOf(this);
  if (interactable) slider->onValueChanged.AddListener([this](float v) { OnTimeScaleValueChanged(v); }, this);
}

void DebugManager::OnTimeScaleValueChanged(float value) {
  const float v = value > 0 ? value : 0.f;  // NaN too reads 0: a NaN scale would stop every clock
  engine::Time::setTimeScale(v);
  // The one decimal is for the labels only; the clock has already been given the unrounded value.
  const std::string shown = engine::FixedDecimals(v, 1, engine::LocaleDecimalSeparator());
  if (timeScaleText) timeScaleText->text = "Current Time Scale : " + shown;
  UpdateLastActionText("Time Scale set to : " + shown);
}

void DebugManager::ResetTimeScale() {
  // The clock is set directly and not through the slider, because the slider may be absent or,
  // with the panel closed, have no listener of ours.
  engine::Time::setTimeScale(1);
  if (engine::Slider* slider = timeScaleSlider.get()) slider->SetValue(1);
  if (timeScaleText) timeScaleText->text = "Current Time Scale : 1.0";
  // Written after SetValue, so the reset is what the label shows even if the slider's listener has
  // just reported a set.
  UpdateLastActionText("Time Scale reset to : 1.0");
}

void DebugManager::ResetSavedData() {
  engine::Store::DeleteAll();
  // Listeners run after the deletion, so one that reads the store finds the old keys gone.
  onDataReset.Invoke();
  UpdateLastActionText("Reset saved data");
}

void DebugManager::SetCurrentLevelName(const std::string& levelName) {
  if (levelNameText) levelNameText->text = levelName;
}

// A reference field added to the class needs its line here too; a list needs one call per entry,
// as gizmoObjects has.
void DebugManager::Remap(const engine::CloneMap& m) {
  ComponentOf<DebugManager>::Remap(m);
  debugPanel.Remap(m);
  lastActionText.Remap(m);
  gizmosText.Remap(m);
  for (auto& g : gizmoObjects) g.Remap(m);
  timeScaleText.Remap(m);
  timeScaleSlider.Remap(m);
  levelNameText.Remap(m);
}
