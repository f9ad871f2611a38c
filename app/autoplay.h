#pragma once
// A built-in player for headless runs. It plays as a person would: it looks at the heap
// through the main camera, taps a block it can see through the normal pointer path, and
// presses the result panel's control once the panel has opened. Which block it taps is
// the level checker's choice (ChooseTap) over the heap and tray as they stand, among the
// blocks the checker's tap model allows; when that block does not show, it turns the
// heap (the camera pivot, as an orbit would) until it does, and only when no view shows
// it does it choose among the blocks it sees.
#include <functional>
#include <optional>
#include <string>

#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "game/level/level_types.h"

class Block;

namespace app {

// A screen point where the ray from the camera hits this block first: the centre of the
// block, else points around it, as a person taps the part of a block they can see.
std::optional<engine::Vec2> VisiblePoint(Block* b, engine::Camera* cam);

class Autoplayer {
 public:
  struct LevelResult {
    int level = 0;  // 1-based, as shown to the player
    bool won = false;
    int taps = 0;
    float seconds = 0;  // game time from the level's start to its end
    int coins = 0;      // the level's income
  };

  // Seconds between two taps, and how long a result panel stays up before its control is pressed.
  static constexpr float kTapInterval = 0.3f;
  static constexpr float kPanelWait = 1.0f;

  explicit Autoplayer(std::function<void(const LevelResult&)> onLevelEnd);
  // Called before every frame step.
  void Frame();
  // Called after every scene load; a reload ends the level in play.
  void SceneLoaded();

  int levelsEnded() const { return levelsEnded_; }

  // The block the player would tap now and the screen point where it shows (for tests).
  struct Choice {
    Block* block;
    engine::Vec2 point;
  };
  static std::optional<Choice> ChooseBlock();

 private:
  std::function<void(const LevelResult&)> onLevelEnd_;
  bool inLevel_ = false;
  LevelResult current_;
  float levelStart_ = 0;
  float nextTapAt_ = 0;
  float panelSeenAt_ = -1;
  bool pressedPanel_ = false;
  int releaseFrame_ = -1;
  float releaseX_ = 0, releaseY_ = 0;
  int levelsEnded_ = 0;
};

}  // namespace app
