#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

// Which level file the scene in play came from.
struct LevelOrigin {
  std::optional<int> templateIndex;  // null for a level placed in the scene
  std::string file;
};

// Adds the game's state to the dump; nothing when no game scene is in play.
void DumpGame(nlohmann::json& out, const LevelOrigin& origin);

}  // namespace app
