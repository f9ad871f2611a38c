/*
 * Turns level files into LevelDefinition records, or into a LevelError that says where the fault
 * is. A directory is listed and sorted, then each file is read whole and its text goes first to
 * the quick reader, which either returns a level or gives up without a message. Text it gives up
 * on is parsed again from the start by the strict reader, which checks field by field and words
 * the error. Errors of the file reader and the strict reader are rethrown as LevelError, so
 * callers have one type to catch. The check against the feature table is a separate step on a
 * loaded level.
 */
#include "game/level/level_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/storage/resources.h"
#include "game/level/plain_level_reader.h"
#include "game/level/strict_json.h"

namespace {

using nlohmann::json;

std::string CellText(engine::IVec3 c) {
  std::ostringstream out;
  out << "(" << c.x << ", " << c.y << ", " << c.z << ")";
  return out.str();
}

std::string LatticeText(engine::IVec3 size) {
  return std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z);
}

std::string TooLarge(size_t bytes) {
  return "the level file is " + std::to_string(bytes) + " bytes, more than the limit of " +
         std::to_string(LevelLimits::kMaxFileBytes);
}

// Reached only after is_regular_file has refused the entry, so a regular file needs no case. Links
// need none either: the type comes from a status call that follows them.
std::string NotAFileKind(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "a directory";
    case std::filesystem::file_type::fifo: return "a named pipe (FIFO)";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "something other than a regular file";
  }
}

void RequireWithinLimit(std::string_view text, const std::string& source) {
  // The limit itself is allowed: 33554432 bytes pass and one more throws, before either reader has
  // touched the text.
  if (text.size() > LevelLimits::kMaxFileBytes) throw LevelError(source + ": " + TooLarge(text.size()));
}

// The level records on top of the strict field reader.
class LevelReader : public StrictJsonReader {
 public:
  using StrictJsonReader::StrictJsonReader;

  BlockType Symbol(const json& value, const std::string& path) const {
    const std::string& name = String(value, path);
    // An unknown name must end in Fail throwing, as no return follows it; the same holds for
    // Feature below.
    if (auto type = ParseBlockType(name)) return *type;
    Fail(path, "unknown block symbol " + ShowJson(value));
  }

  FeatureType Feature(const json& value, const std::string& path) const {
    const std::string& name = String(value, path);
    if (auto type = ParseFeatureType(name)) return *type;
    Fail(path, "unknown feature " + ShowJson(value));
  }

  // A world coordinate or distance: finite and within LevelLimits::kMaxCoordinate.
  float Coordinate(const json& value, const std::string& path) const {
    const float v = Float(value, path);
    // The bound is tested on the value already rounded to a float. 100000.001 rounds to 100000 and
    // passes, while 100001 fails. The quick reader rounds first as well, so both readers agree at
    // the edge.
    if (std::fabs(v) > LevelLimits::kMaxCoordinate) {
      Fail(path, ShowJson(value) + " is out of range: more than " + std::to_string(static_cast<long>(LevelLimits::kMaxCoordinate)) +
                     " world units from 0");
    }
    return v;
  }

  engine::Vec3 Position(const json& value, const std::string& path) const {
    const json& object = Object(value, path, {"x", "y", "z"});
    engine::Vec3 v;
    v.x = Coordinate(*Field(object, path, "x", true), JoinPath(path, "x"));
    v.y = Coordinate(*Field(object, path, "y", true), JoinPath(path, "y"));
    v.z = Coordinate(*Field(object, path, "z", true), JoinPath(path, "z"));
    return v;
  }

  LevelDefinition Level(const json& root) const {
    LevelDefinition level;
    const std::string top;
    // Called for its checks alone, the result is not needed. A new field needs its name in this
    // list, a read below and a branch in ReadPlainLevel; without that branch every file that uses
    // the field is parsed twice.
    Object(root, top,
           {"levelObjectiveList", "gridLength", "randomBlockTypeCount", "levelDataList",
            "useCameraRotation", "closestCameraClamp", "farthestCameraClamp", "showTutorialZoom",
            "useCameraZ", "cameraZ", "useLevelPosition", "levelPosition"});

    // The lattice first: cells are checked against it.
    level.gridLength = IntVector(*Field(root, top, "gridLength", true), "gridLength");
    int64_t cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
      const int32_t n = level.gridLength[axis];
      if (n > LevelLimits::kMaxLatticeAxis) {
        Fail(JoinPath("gridLength", std::string(1, "xyz"[axis])),
             "lattice size " + std::to_string(n) + " is more than the limit of " +
                 std::to_string(LevelLimits::kMaxLatticeAxis));
      }
      // A negative size counts as 0, so two negative axes cannot multiply into a positive cell
      // count: -2 x -3 x 5 gives 0 cells, not 30.
      cells *= std::max<int64_t>(0, n);  // at most 1000^3: no overflow
    }
    // Each axis can be within its own limit and the product still too large: 1000x250x1 has
    // exactly 250000 cells and passes, 1000x251x1 has 251000 and fails.
    if (cells > LevelLimits::kMaxLatticeCells) {
      Fail("gridLength", "the " + LatticeText(level.gridLength) + " lattice has " + std::to_string(cells) +
                             " cells, more than the limit of " + std::to_string(LevelLimits::kMaxLatticeCells));
    }

    ReadObjectives(*Field(root, top, "levelObjectiveList", true), level);
    ReadBlocks(*Field(root, top, "levelDataList", true), level);

    // From here on the fields are optional: Field gives null for an absent one, and the value set
    // by LevelDefinition stays.
    if (auto* v = Field(root, top, "randomBlockTypeCount", false)) {
      level.randomBlockTypeCount = Int(*v, "randomBlockTypeCount");
    }
    if (auto* v = Field(root, top, "useCameraRotation", false)) {
      level.useCameraRotation = Bool(*v, "useCameraRotation");
    }
    if (auto* v = Field(root, top, "closestCameraClamp", false)) {
      level.closestCameraClamp = Coordinate(*v, "closestCameraClamp");
    }
    if (auto* v = Field(root, top, "farthestCameraClamp", false)) {
      level.farthestCameraClamp = Coordinate(*v, "farthestCameraClamp");
    }
    if (auto* v = Field(root, top, "showTutorialZoom", false)) {
      level.showTutorialZoom = Bool(*v, "showTutorialZoom");
    }
    if (auto* v = Field(root, top, "useCameraZ", false)) level.useCameraZ = Bool(*v, "useCameraZ");
    if (auto* v = Field(root, top, "cameraZ", false)) level.cameraZ = Coordinate(*v, "cameraZ");
    if (auto* v = Field(root, top, "useLevelPosition", false)) {
      level.useLevelPosition = Bool(*v, "useLevelPosition");
    }
    if (auto* v = Field(root, top, "levelPosition", false)) {
      level.levelPosition = Position(*v, "levelPosition");
    }
    return level;
  }

 private:
  void ReadObjectives(const json& value, LevelDefinition& level) const {
    const std::string path = "levelObjectiveList";
    const json& list = Array(value, path);
    // Maps each symbol to the entry that first used it, so that the error can name both places.
    // With Heart in entries 0 and 2, the emplace for 2 inserts nothing and it->second is still 0.
    std::map<BlockType, size_t> firstOf;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = IndexPath(path, i);
      const json& object = Object(list[i], at, {"blockType", "count"});
      LevelObjective objective;
      objective.blockType = Symbol(*Field(object, at, "blockType", true), JoinPath(at, "blockType"));
      objective.count = Int(*Field(object, at, "count", true), JoinPath(at, "count"));
      auto [it, inserted] = firstOf.emplace(objective.blockType, i);
      if (!inserted) {
        Fail(JoinPath(at, "blockType"), "a second objective for \"" +
                                        std::string(BlockTypeName(objective.blockType)) +
                                        "\" (the first is " + IndexPath(path, it->second) + ")");
      }
      level.levelObjectiveList.push_back(objective);
    }
  }

  void ReadBlocks(const json& value, LevelDefinition& level) const {
    const std::string path = "levelDataList";
    const json& list = Array(value, path);
    // Tested before the loop, so an oversized list is refused without reading any of its entries.
    if (list.size() > LevelLimits::kMaxBlocks) {
      Fail(path, std::to_string(list.size()) + " blocks, more than the limit of " +
                     std::to_string(LevelLimits::kMaxBlocks));
    }
    // Maps each taken cell to the index of its entry, for the message about a second block on it.
    // It grows with the number of entries, not with the size of the lattice.
    std::map<std::tuple<int32_t, int32_t, int32_t>, size_t> owner;
    const engine::IVec3 size = level.gridLength;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = IndexPath(path, i);
      const json& object = Object(list[i], at, {"levelBlockData", "gridIndex"});

      const std::string dataPath = JoinPath(at, "levelBlockData");
      const json& data = Object(*Field(object, at, "levelBlockData", true), dataPath,
                                {"blockType", "featureType"});
      LevelData entry;
      entry.levelBlockData.blockType =
          Symbol(*Field(data, dataPath, "blockType", true), JoinPath(dataPath, "blockType"));
      if (auto* v = Field(data, dataPath, "featureType", false)) {
        entry.levelBlockData.featureType = Feature(*v, JoinPath(dataPath, "featureType"));
      }

      const std::string cellPath = JoinPath(at, "gridIndex");
      entry.gridIndex = IntVector(*Field(object, at, "gridIndex", true), cellPath);
      const engine::IVec3 c = entry.gridIndex;
      // Valid coordinates run from 0 to size - 1, so x = 3 is outside a lattice 3 wide. An axis of
      // size 0 or less leaves no valid value at all.
      if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size.x || c.y >= size.y || c.z >= size.z) {
        Fail(cellPath, "cell " + CellText(c) + " is outside the " + LatticeText(size) + " lattice");
      }
      auto [it, inserted] = owner.emplace(std::make_tuple(c.x, c.y, c.z), i);
      if (!inserted) {
        Fail(cellPath, "cell " + CellText(c) + " is already taken by " + IndexPath(path, it->second));
      }
      level.levelDataList.push_back(entry);
    }
  }

};

}  // namespace

LevelDefinition ParseLevelText(std::string_view text, const std::string& source) {
  RequireWithinLimit(text, source);
  // A level accepted here never reaches the strict reader. The quick reader must therefore enforce
  // every rule of LevelReader and convert numbers the same way; a rule added only to LevelReader
  // would not apply to plainly written files.
  if (auto level = ReadPlainLevel(text)) return std::move(*level);
  return ParseLevelTextStrictly(text, source);
}

LevelDefinition ParseLevelTextStrictly(std::string_view text, const std::string& source) {
  // Repeated from ParseLevelText because this function can also be called directly.
  RequireWithinLimit(text, source);
  try {
    // Both the JSON parse and the reading of the fields stay inside the try, since a
    // StrictJsonError from either has to leave as a LevelError.
    return LevelReader(source).Level(ParseStrictJson(text, source));
  } catch (const StrictJsonError& e) {
    throw LevelError(e.what());
  }
}

LevelDefinition LoadLevelFile(const std::filesystem::path& path) {
  std::string text;
  try {
    text = engine::ReadRegularFile(path, LevelLimits::kMaxFileBytes, "level file");
  } catch (const engine::FileReadError& e) {
    throw LevelError(e.what());
  }
  return ParseLevelText(text, path.string());
}

std::vector<std::filesystem::path> ListLevelFiles(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error code form does not throw: a missing path, a plain file and a failed lookup all give
  // false and share this message.
  if (!std::filesystem::is_directory(dir, ec)) {
    throw LevelError(dir.string() + ": no such level directory");
  }
  std::vector<std::filesystem::path> files;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) throw LevelError(dir.string() + ": cannot list the level directory: " + ec.message());
  // A failed increment sets ec and turns the iterator into the end iterator, so the loop stops as
  // if the listing were complete. The test of ec after the loop tells the two apart; without it a
  // cut-off listing would pass for the whole set of levels.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    // The comparison is case-sensitive, so "01.JSON" is passed over. A file named just ".json" is
    // too, because its extension is empty.
    if (path.extension() != ".json") continue;
    // Each entry is looked at on its own, so that what is reported does not depend on
    // the order in which the directory lists them.
    std::error_code entryError;
    // status follows links, so a link to a regular file counts as a level file. A dangling link
    // comes back as not_found, and only symlink_status, which looks at the link itself, shows that
    // it is one. This test stands before the one on entryError because the failed status call can
    // set that code too, and the link would then get the general message.
    const auto status = std::filesystem::status(path, entryError);
    if (status.type() == std::filesystem::file_type::not_found &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(path, entryError))) {
      std::error_code linkError;
      const auto target = std::filesystem::read_symlink(path, linkError);
      // When the target cannot be read, the message leaves it out rather than failing in another
      // way.
      throw LevelError(path.string() + ": is a dangling link" +
                       (linkError ? std::string() : " to " + target.string()));
    }
    if (entryError) throw LevelError(path.string() + ": cannot look at the level file: " + entryError.message());
    // Anything else named *.json would shift the numbering of every level after it.
    if (!std::filesystem::is_regular_file(status)) {
      throw LevelError(path.string() + ": is " + NotAFileKind(status.type()) + ", not a level file");
    }
    files.push_back(path);
  }
  if (ec) throw LevelError(dir.string() + ": cannot list the level directory: " + ec.message());
  if (files.empty()) throw LevelError("no level files in " + dir.string());
  // Directory order is unspecified, so the sort is what fixes play order. Names compare as text,
  // not as numbers: "10.json" comes before "2.json" but after "02.json", so numbered files need
  // leading zeros.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

std::vector<LevelFile> LoadLevelDirectory(const std::filesystem::path& dir) {
  std::vector<LevelFile> levels;
  // Levels keep the order of the listing, so an index into the result is the level's place in play
  // order. An exception from one file discards the levels already read.
  for (const auto& path : ListLevelFiles(dir)) levels.push_back({path, LoadLevelFile(path)});
  return levels;
}

void RequireFeatureRows(const LevelFile& level, const std::function<bool(FeatureType)>& hasRow,
                        std::string_view table) {
  const std::vector<LevelData>& entries = level.definition.levelDataList;
  for (size_t i = 0; i < entries.size(); ++i) {
    const FeatureType feature = entries[i].levelBlockData.featureType;
    // None means a plain block and needs no row, so hasRow is not asked about it.
    if (feature == FeatureType::None || hasRow(feature)) continue;
    const engine::IVec3 c = entries[i].gridIndex;
    throw LevelError(level.path.string() + ": levelDataList[" + std::to_string(i) + "] (the " +
                     std::string(BlockTypeName(entries[i].levelBlockData.blockType)) + " block on cell (" +
                     std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) +
                     ")): feature \"" + std::string(FeatureTypeName(feature)) + "\" has no row in the feature table (" +
                     std::string(table) + ")");
  }
}
