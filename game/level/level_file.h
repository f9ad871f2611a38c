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
// A lattice size of 0 or less along an axis is allowed and makes no cells (so any
// block on it is outside the lattice); an objective count of 0 or less is already met.
//
// A level is rejected with a LevelError when it breaks the level invariants: a
// cell outside the lattice, two entries on one cell, two objectives of one
// symbol; or when a field is malformed: wrong JSON type, missing required field,
// unknown symbol or feature name, a number that does not fit its field, a JSON
// syntax error, a NUL byte; or when it is larger than LevelLimits allows (a camera
// value or position farther than kMaxCoordinate from 0 included). The message names
// the file, the field as a JSON path and the offending value, e.g.
//   content/levels/03.json: levelDataList[3].gridIndex: cell (3, 0, 1) is outside the 3x3x3 lattice
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level_types.h"

// Bounds on what a level file may ask the game to build, far above any designed
// level (the shipped ones stay under 100 cells) and low enough that a hostile file
// cannot exhaust memory or stall the start: a cell and a block are scene objects.
struct LevelLimits {
  static constexpr int32_t kMaxLatticeAxis = 1000;        // cells along one axis
  static constexpr int64_t kMaxLatticeCells = 250'000;    // x * y * z
  static constexpr size_t kMaxBlocks = 100'000;           // entries of levelDataList
  static constexpr size_t kMaxFileBytes = 32u << 20;      // 32 MiB of JSON text
  // cameraZ, levelPosition and the camera clamps, in world units from 0: a heap that far
  // out is beyond any camera's reach, and floats lose the precision that picking needs.
  static constexpr float kMaxCoordinate = 100'000;
};

class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LevelFile {
  std::filesystem::path path;
  LevelDefinition definition;
};

// Parses level JSON text; `source` names it in error messages (usually the path).
// Plainly valid text takes the quick reader (plain_level_reader.h); anything else takes
// ParseLevelTextStrictly, which names the fault.
LevelDefinition ParseLevelText(std::string_view text, const std::string& source);

// The reader every error comes from: the whole document, then field by field.
LevelDefinition ParseLevelTextStrictly(std::string_view text, const std::string& source);

// The file must be a regular file of at most LevelLimits::kMaxFileBytes.
LevelDefinition LoadLevelFile(const std::filesystem::path& path);

// The *.json files of a directory in file-name order, which is play order.
// Throws LevelError when the directory is missing or holds no level file, and for a
// *.json entry that is a dangling link, cannot be looked at, or is no regular file (a
// folder, a pipe, a device).
std::vector<std::filesystem::path> ListLevelFiles(const std::filesystem::path& dir);

// Every level of a directory in file-name order; the first bad file throws.
std::vector<LevelFile> LoadLevelDirectory(const std::filesystem::path& dir);

// A level may use only the features that have a row in the feature table. The first
// block whose feature has none throws a LevelError naming the file, the block (its entry
// and cell), the feature and `table`, where the rows come from.
void RequireFeatureRows(const LevelFile& level, const std::function<bool(FeatureType)>& hasRow,
                        std::string_view table);
