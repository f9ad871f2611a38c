#pragma once
// The game scene (build index 1), assembled in code from the authored values in content/.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "game/level/level_file.h"

namespace app {

// A content file that cannot be used; the message names the file, the field and the value.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GameContent {
  std::filesystem::path sceneFile;
  nlohmann::json scene;             // content/scene.json
  std::vector<LevelFile> levels;    // the level templates, in play order
  std::optional<LevelFile> placed;  // a level placed in the scene (--level)
};

// Reads content/scene.json and the level templates (levelsDir: the shipped ones when
// empty). Throws ContentError or LevelError.
GameContent LoadGameContent(const std::filesystem::path& contentDir, const std::filesystem::path& levelsDir,
                            const std::optional<std::filesystem::path>& levelFile);

// Builds the game scene from the content. Hooks are held back while it runs.
void BuildGameScene(engine::Scene& scene, const GameContent& content);

}  // namespace app
