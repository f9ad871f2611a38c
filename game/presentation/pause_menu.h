#pragma once
// The pause panel over a running level. Escape (the phone's back gesture) opens it: the
// time scale goes to 0, so no tween, routine or clock of the game moves, and touches stop
// reaching the heap. Resume puts back the time scale that was in force and the touches;
// Restart plays the level again and Home leaves for the home screen, both with that time
// scale back. While the panel is open, Escape closes the settings if they are open, else
// resumes. A level that is over (a result panel shows) does not pause.
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

class PauseMenu : public engine::ComponentOf<PauseMenu> {
 public:
  engine::Ref<engine::GameObject> pausePanel;
  // Loads the home screen; set by the scene.
  std::function<void()> goHome;

  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override { pausePanel.Remap(m); }

  void Pause();
  void Resume();
  void Restart();
  void Home();
  bool isPaused() const { return paused_; }

 private:
  // Leaves the pause: the time scale it had, the panel shut.
  void Unpause();

  bool paused_ = false;
  float savedTimeScale_ = 1;
};
