#pragma once
// Level files: one JSON object per level template, field names as in the level
// records.
//
//   {
//     "levelObjectiveList": [{"blockType": "Heart", "count": 3}],
//     "gridLength": {"x": 3, "y": 2, "z": 3},
//     "levelDataList": [
//       {"levelBlockData": {"blockType": "Heart", "featureType": "None"},
//        "gridIndex": {"x": 0, "y": 0, "z": 0}},
//       ...
//     ],
//     "useCameraRotation": true,
//     "showTutorialZoom": false,
//     "useCameraZ": false, "cameraZ": 0,
//     "useLevelPosition": false, "levelPosition": {"x": 0, "y": 0, "z": 0},
//     "randomBlockTypeCount": 0, "closestCameraClamp": 0, "farthestCameraClamp": 0
//   }
//
// Required: "levelObjectiveList", "gridLength", "levelDataList"; inside the lists,
// "blockType" and "count" of an objective, "levelBlockData" and "gridIndex" of an
// entry, "blockType" of a levelBlockData. Every other field is optional and takes
// the LevelDefinition default (false, 0, the zero vector; "featureType" "None").
// Symbols and features are written by name ("Heart", "Barrel"); vectors are
// {"x", "y", "z"} objects with all three components. Unknown and repeated fields
// are errors, so that a misspelt field cannot silently fall back to its default.
//
// A level is rejected with a LevelError when it breaks the level invariants: a
// cell outside the lattice, two entries on one cell, two objectives of one
// symbol; or when a field is malformed: wrong JSON type, missing required field,
// unknown symbol or feature name, a negative objective count, a lattice size
// below 1, a number that does not fit its field, a JSON syntax error. The message
// names the file, the field as a JSON path and the offending value, e.g.
//   content/levels/03.json: levelDataList[3].gridIndex: cell (3, 0, 1) is outside the 3x3x3 lattice
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level_types.h"

class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LevelFile {
  std::filesystem::path path;
  LevelDefinition definition;
};

// Parses level JSON text; `source` names it in error messages (usually the path).
LevelDefinition ParseLevelText(std::string_view text, const std::string& source);

LevelDefinition LoadLevelFile(const std::filesystem::path& path);

// The *.json files of a directory in file-name order, which is play order.
// Throws LevelError when the directory is missing or holds no level file.
std::vector<std::filesystem::path> ListLevelFiles(const std::filesystem::path& dir);

// Every level of a directory in file-name order; the first bad file throws.
std::vector<LevelFile> LoadLevelDirectory(const std::filesystem::path& dir);
