#pragma once
// The game scene (build index 1), assembled in code from the authored values in content/.
//
// The assembly is a list of named steps run in order by GameSceneBuilder::Build; each
// step adds one part of the scene and leaves in GameSceneParts what later steps need.
// Steps only create objects and set fields: hooks are held back while the scene is
// built, so no step depends on another component having started. A new part of the
// scene is a new member function and one row in the step table (game_scene.cpp).
// Tests compose the same steps and change only what they need afterwards.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/scene_values.h"
#include "engine/core/scene.h"
#include "game/level/level_file.h"

class GameManager;
class GridManager;
class InventoryManager;
class InputManager;
class UIManager;
class SoundManager;
class DebugManager;
class RescueManager;
class RescueBar;
namespace Project::Scripts::Managers {
class Options;
}

namespace app {

// The home screen with the level map; the game scene is GameManager::kGameSceneIndex.
constexpr int kHomeSceneIndex = 2;

struct GameContent {
  std::filesystem::path contentDir;
  SceneValues values;               // contentDir/scene.json
  std::vector<LevelFile> levels;    // the level templates, in play order
  std::optional<LevelFile> placed;  // a level placed in the scene (--level)
  // The testers' tools (--dev): keys N, B, D and left Control, the debug button and panel,
  // the value debugger and a pointer hand that always shows. Without them the hand shows
  // only with the player's "Show touches" setting.
  bool devTools = false;
};

// Reads contentDir/scene.json and the level templates (levelsDir; contentDir/levels when
// empty) and the placed level, if any, and checks that the levels use only features the
// feature table has; the names of clips and pictures and the value debugger's settings
// file are checked too. Throws ContentError or LevelError.
GameContent LoadGameContent(const std::filesystem::path& contentDir, const std::filesystem::path& levelsDir,
                            const std::optional<std::filesystem::path>& levelFile);

// Whether the feature table that the assembly builds from these values has a row for it.
bool HasFeatureRow(const SceneValues& values, FeatureType type);
// Every level of the content uses only features with a row; throws LevelError naming the
// file, the block and the feature.
void RequireFeatureRows(const GameContent& content);

// What the steps have built so far.
struct GameSceneParts {
  GameManager* game = nullptr;
  GridManager* grids = nullptr;
  InventoryManager* tray = nullptr;
  InputManager* input = nullptr;
  UIManager* ui = nullptr;
  SoundManager* sound = nullptr;
  Project::Scripts::Managers::Options* options = nullptr;
  engine::Transform* cameraPivot = nullptr;
  engine::Transform* camera = nullptr;
  engine::Transform* canvas = nullptr;
  DebugManager* debug = nullptr;
  engine::Transform* trayLook = nullptr;  // the frames and bar behind the slots
  RescueManager* rescues = nullptr;
  RescueBar* rescueBar = nullptr;
};

class GameSceneBuilder {
 public:
  using StepFn = void (GameSceneBuilder::*)();
  struct Step {
    std::string_view name;
    StepFn run;
  };
  // The shipped assembly, in order.
  static std::span<const Step> Steps();

  GameSceneBuilder(engine::Scene& scene, const GameContent& content);

  void Build();  // every step of Steps(), in order

  // The steps.
  void Managers();        // the scene singletons and their authored settings
  void CellTemplate();    // the lattice cell
  void BlockTemplates();  // one block per symbol, with the symbol table
  void BurstPools();      // the pooling manager and a pool of each symbol's match bursts
  void FeatureTemplates();  // the barrel and the gum, with the feature table
  void Levels();          // the level templates, or the level placed in the scene
  void CameraRig();       // pivot and main camera
  void Tray();            // the slots, in front of the camera
  void Canvas();          // overlay canvas, its scaler and the full-screen pointer panel
  void Hud();             // level label, money counter, objective row template
  void Hints();           // the three tutorial hints, a picture and a line each
  void RescueBar();       // the rescues: extra slot, hint marker, the HUD row of Undo, +1 Slot and Hint
  void Panels();          // the result panels and their controls
  void RescueControls();  // the failure panel's Revive and Show me, the replay's Skip
  void Coins();           // the reward phase's coin pictures
  void Pause();           // the pause button and the pause panel with its controls
  void Settings();        // the settings button and the settings panel with its toggles
  void Debug();           // the testers' debug button, the debug panel and the frame-rate readout
  void Hand();            // the pointer hand, on a canvas of its own above the overlay
  void Sounds();          // the sound table
  void Music();           // the music source

  // The home screen's assembly (build index kHomeSceneIndex): its managers, the screen
  // with the level map, then the canvas, settings, hand, sounds and music steps as above.
  void BuildHome();
  void HomeManagers();  // Options and SoundManager
  void HomeScreen();    // backdrop, title, money, the level map and the Play button

  engine::Scene& scene;
  const GameContent& content;
  const SceneValues& values;
  GameSceneParts parts;
  // The pause panel's Home: loads the home screen.
  std::function<void()> goHome;
  // The home screen's Play (-1: the next level) and the level map (a won level's index).
  std::function<void(int32_t)> play;
  // This game scene replays the winning line (Show me); how it starts and ends.
  bool showMe = false;
  std::function<void()> startShowMe, endShowMe;
  // The map's Show me of a lost level (its index).
  std::function<void(int32_t)> showMeLevel;
};

// The shipped assembly: every step in order. Hooks are held back while it runs.
void BuildGameScene(engine::Scene& scene, const GameContent& content);

}  // namespace app
