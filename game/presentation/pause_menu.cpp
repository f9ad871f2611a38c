/*
 * Turns Escape presses into pausing, resuming or closing the settings, and keeps the pause as a
 * pair: paused_ and savedTimeScale_. Pause fills the pair, and Resume, Restart and Home go through
 * Unpause, which uses it up. Those three do nothing unless paused_ is set.
 */
#include "game/presentation/pause_menu.h"

#include "engine/input/input.h"
#include "engine/time/time.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/presentation/options.h"

using Project::Scripts::Managers::Options;

void PauseMenu::OnFrame() {
  if (!engine::Input::GetKeyDown(engine::Key::Escape)) return;
  Options* options = Options::Instance();
  if (options->settingsOpen())
    options->CloseSettings();
  else if (paused_)
    Resume();
  else
    Pause();
}

void PauseMenu::Pause() {
  // A second call would save the 0 set by the first, and Unpause would then put back 0 and leave
  // the game frozen.
  if (paused_) return;
  const GameManager* game = GameManager::Instance();
  if (game->isLevelOver) return;
  paused_ = true;
  savedTimeScale_ = engine::Time::timeScale();
  engine::Time::setTimeScale(0);
  InputManager::Instance()->StopInput();
  if (pausePanel) pausePanel->SetActive(true);
}

void PauseMenu::Unpause() {
  paused_ = false;
  engine::Time::setTimeScale(savedTimeScale_);
  if (pausePanel) pausePanel->SetActive(false);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  Unpause();
  InputManager* input = InputManager::Instance();
  // Fingers lifted while the panel was open never told the heap: the gesture starts anew.
  input->pointerDatas.clear();
  input->currentBlock.reset();
  input->state = InputManager::kIdle;
  input->StartInput();
}

void PauseMenu::Restart() {
  if (!paused_) return;
  Unpause();
  GameManager::Instance()->ReloadScene();
}

void PauseMenu::Home() {
  if (!paused_) return;
  Unpause();
  if (goHome) goHome();
}
