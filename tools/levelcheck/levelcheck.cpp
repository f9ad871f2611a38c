// levelcheck: loads level files and plays each one on a tray of 7 slots, with the
// game's own rules (game/rules) and the built-in player's choices.
//
//   levelcheck [--slots N] [--exposed] [DIR or FILE ...]
//
// Without paths it checks the shipped levels. One line per level; exit 0 when every
// level loads and is winnable, 1 when a level is not winnable, 2 when a level does
// not load (or the command line is wrong).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/paths.h"
#include "game/level/level_file.h"
#include "game/level/tray_simulation.h"

namespace {

std::string Lattice(engine::IVec3 size) {
  return std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z);
}

const char* OutcomeText(PlayOutcome outcome) {
  switch (outcome) {
    case PlayOutcome::Won: return "yes";
    case PlayOutcome::TrayFull: return "no (tray full)";
    case PlayOutcome::NoMoves: return "no (no block left to tap)";
  }
  return "no";
}

// Hints about levels that load and may still play badly.
std::vector<std::string> Warnings(const LevelDefinition& level) {
  std::vector<std::string> warnings;
  if (level.showTutorialZoom && !level.useCameraRotation) {
    warnings.push_back("showTutorialZoom is set but useCameraRotation is not: the zoom hint cannot be completed");
  }
  std::map<BlockType, int32_t> blocks;
  for (const LevelData& data : level.levelDataList) blocks[data.levelBlockData.blockType]++;
  for (const auto& [symbol, count] : blocks) {
    if (count % 3 != 0) {
      warnings.push_back(std::string(BlockTypeName(symbol)) + " has " + std::to_string(count) +
                         (count == 1 ? " block" : " blocks") + ", not a multiple of 3");
    }
  }
  for (const LevelObjective& objective : level.levelObjectiveList) {
    const int32_t have = blocks.count(objective.blockType) ? blocks[objective.blockType] : 0;
    if (objective.count > have) {
      warnings.push_back("objective " + std::string(BlockTypeName(objective.blockType)) + " " +
                         std::to_string(objective.count) + " needs more blocks than the level has (" +
                         std::to_string(have) + ")");
    }
  }
  return warnings;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Checks that level files load and can be won with the tray rules."};
  std::vector<std::string> paths;
  int32_t slots = kDefaultTraySlotCount;
  bool exposed = false;
  app.add_option("paths", paths, "level directories or files (default: the shipped levels)");
  app.add_option("--slots", slots, "tray slots")->check(CLI::Range(1, 1000));
  app.add_flag("--exposed", exposed, "tap only blocks with a free face");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (paths.empty()) paths.push_back((engine::Paths::ContentDir() / "levels").string());

  bool loadFailed = false;
  bool unwinnable = false;
  std::vector<std::filesystem::path> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      try {
        for (auto& file : ListLevelFiles(path)) files.push_back(file);
      } catch (const LevelError& e) {
        std::cout.flush();
        std::cerr << "error: " << e.what() << "\n";
        loadFailed = true;
      }
    } else {
      files.emplace_back(path);
    }
  }

  const PlayOptions options{slots, exposed};
  for (const auto& file : files) {
    LevelDefinition level;
    try {
      level = LoadLevelFile(file);
    } catch (const LevelError& e) {
      std::cout.flush();
      std::cerr << "error: " << e.what() << "\n";
      loadFailed = true;
      continue;
    }
    std::map<BlockType, int32_t> symbols;
    for (const LevelData& data : level.levelDataList) symbols[data.levelBlockData.blockType]++;
    int32_t barrels = 0, gums = 0;
    for (const LevelData& data : level.levelDataList) {
      barrels += data.levelBlockData.featureType == FeatureType::Barrel;
      gums += data.levelBlockData.featureType == FeatureType::Gum;
    }
    int64_t objectiveTotal = 0;  // up to 14 objectives of up to 2^31 - 1 each
    for (const LevelObjective& objective : level.levelObjectiveList) objectiveTotal += objective.count;

    const PlayResult play = PlayLevel(level, options);
    unwinnable |= play.outcome != PlayOutcome::Won;
    std::cout << file.string() << "  lattice " << Lattice(level.gridLength) << "  symbols "
              << symbols.size() << "  blocks " << level.levelDataList.size() << "  barrels " << barrels << "  gums " << gums
              << "  objectives "
              << objectiveTotal << "  winnable " << OutcomeText(play.outcome) << "  taps "
              << play.taps.size() << "\n";
    for (const std::string& warning : Warnings(level)) {
      std::cout << "  warning: " << warning << "\n";
    }
  }
  if (loadFailed) return 2;
  return unwinnable ? 1 : 0;
}
