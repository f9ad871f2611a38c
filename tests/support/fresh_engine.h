#pragma once
// The engine's process-wide state back to a fresh start, for test fixtures: the screen,
// input, pointer captures, clocks, the immediate-mode GUI and an empty scene.
#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/time/time.h"
#include "engine/ui/immediate_gui.h"

namespace tapheap_test {

inline void ResetEngineState() {
  engine::Screen::Reset();
  engine::Input::Reset();
  engine::UiEventSystem::Reset();
  engine::Time::Reset();
  engine::Gui::Reset();
  engine::SceneManager::CreateEmpty();
}

}  // namespace tapheap_test
