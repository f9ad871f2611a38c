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

namespace {

using nlohmann::json;

// A value as it appears in the file, shortened for messages.
std::string Show(const json& value) {
  std::string text = value.dump();
  constexpr size_t kMax = 60;
  if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
  return text;
}

std::string KindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

std::string Join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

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

// A level nests five deep; anything far deeper is not a level, and printing it
// back in a message would recurse without bound.
constexpr size_t kMaxDepth = 32;

// A first pass over the text, as parser events without building anything: it tracks
// the JSON path to reject a key that appears twice in one object (the library would
// silently keep the last one) and absurd nesting. A separate pass rather than a parse
// callback, because the library's callback parser rescans the parent container at the
// end of every object, which is quadratic in a list of 100,000 blocks.
class ParseGuard {
 public:
  explicit ParseGuard(const std::string& source) : source_(source) {}

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(json::number_integer_t) { return Value(); }
  bool number_unsigned(json::number_unsigned_t) { return Value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return Value(); }
  bool string(json::string_t&) { return Value(); }
  bool binary(json::binary_t&) { return Value(); }
  bool start_object(size_t) { return Open(false); }
  bool start_array(size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(json::string_t& name) {
    Frame& top = frames_.back();
    top.key = name;
    if (!top.keys.insert(top.key).second) {
      throw LevelError(source_ + ": " + Path() + ": field \"" + top.key + "\" appears twice");
    }
    return true;
  }
  // Syntax errors are left to the parse that follows, which reports them with their place.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Frame {
    bool isArray;
    size_t nextIndex;
    std::string key;
    std::set<std::string> keys;
  };

  bool Value() {
    BeginElement();
    return true;
  }

  bool Open(bool isArray) {
    BeginElement();
    if (frames_.size() >= kMaxDepth) {
      throw LevelError(source_ + ": " + Path() + ": nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    frames_.push_back({isArray, 0, {}, {}});
    return true;
  }

  bool Close() {
    if (!frames_.empty()) frames_.pop_back();
    return true;
  }

  // A value, object or array starting inside an array takes the next index.
  void BeginElement() {
    if (!frames_.empty() && frames_.back().isArray) frames_.back().nextIndex++;
  }

  std::string Path() const {
    std::string path;
    for (const Frame& frame : frames_) {
      path = frame.isArray ? Index(path, frame.nextIndex - 1) : Join(path, frame.key);
    }
    return path;
  }

  const std::string& source_;
  std::vector<Frame> frames_;
};

class LevelReader {
 public:
  explicit LevelReader(const std::string& source) : source_(source) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    if (path.empty()) throw LevelError(source_ + ": " + what);
    throw LevelError(source_ + ": " + path + ": " + what);
  }

  const json& Object(const json& value, const std::string& path,
                     std::initializer_list<std::string_view> known) const {
    if (!value.is_object()) Fail(path, "expected an object, got " + KindOf(value) + " " + Show(value));
    for (const auto& [key, item] : value.items()) {
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        Fail(Join(path, key), "unknown field");
      }
    }
    return value;
  }

  const json* Field(const json& object, const std::string& path, std::string_view key,
                    bool required) const {
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) Fail(Join(path, key), "required field is missing");
      return nullptr;
    }
    return &*it;
  }

  int32_t Int(const json& value, const std::string& path) const {
    if (value.is_number_integer()) {  // signed or unsigned
      if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
          return static_cast<int32_t>(value.get<uint64_t>());
        }
      } else {
        const int64_t v = value.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          return static_cast<int32_t>(v);
        }
      }
      Fail(path, "expected a 32-bit integer, got " + Show(value));
    }
    Fail(path, "expected an integer, got " + Show(value));
  }

  float Float(const json& value, const std::string& path) const {
    if (!value.is_number()) Fail(path, "expected a number, got " + Show(value));
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      Fail(path, "expected a finite 32-bit number, got " + Show(value));
    }
    return static_cast<float>(d);
  }

  bool Bool(const json& value, const std::string& path) const {
    if (!value.is_boolean()) Fail(path, "expected true or false, got " + Show(value));
    return value.get<bool>();
  }

  const std::string& String(const json& value, const std::string& path) const {
    if (!value.is_string()) Fail(path, "expected a string, got " + Show(value));
    return value.get_ref<const std::string&>();
  }

  const json& Array(const json& value, const std::string& path) const {
    if (!value.is_array()) Fail(path, "expected an array, got " + KindOf(value) + " " + Show(value));
    return value;
  }

  engine::IVec3 IntVector(const json& value, const std::string& path) const {
    const json& object = Object(value, path, {"x", "y", "z"});
    engine::IVec3 v;
    v.x = Int(*Field(object, path, "x", true), Join(path, "x"));
    v.y = Int(*Field(object, path, "y", true), Join(path, "y"));
    v.z = Int(*Field(object, path, "z", true), Join(path, "z"));
    return v;
  }

  engine::Vec3 Vector(const json& value, const std::string& path) const {
    const json& object = Object(value, path, {"x", "y", "z"});
    engine::Vec3 v;
    v.x = Float(*Field(object, path, "x", true), Join(path, "x"));
    v.y = Float(*Field(object, path, "y", true), Join(path, "y"));
    v.z = Float(*Field(object, path, "z", true), Join(path, "z"));
    return v;
  }

  BlockType Symbol(const json& value, const std::string& path) const {
    const std::string& name = String(value, path);
    if (auto type = ParseBlockType(name)) return *type;
    Fail(path, "unknown block symbol " + Show(value));
  }

  FeatureType Feature(const json& value, const std::string& path) const {
    const std::string& name = String(value, path);
    if (auto type = ParseFeatureType(name)) return *type;
    Fail(path, "unknown feature " + Show(value));
  }

  LevelDefinition Level(const json& root) const {
    LevelDefinition level;
    const std::string top;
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
        Fail(Join("gridLength", std::string(1, "xyz"[axis])),
             "lattice size " + std::to_string(n) + " is more than the limit of " +
                 std::to_string(LevelLimits::kMaxLatticeAxis));
      }
      cells *= std::max<int64_t>(0, n);  // at most 1000^3: no overflow
    }
    if (cells > LevelLimits::kMaxLatticeCells) {
      Fail("gridLength", "the " + LatticeText(level.gridLength) + " lattice has " + std::to_string(cells) +
                             " cells, more than the limit of " + std::to_string(LevelLimits::kMaxLatticeCells));
    }

    ReadObjectives(*Field(root, top, "levelObjectiveList", true), level);
    ReadBlocks(*Field(root, top, "levelDataList", true), level);

    if (auto* v = Field(root, top, "randomBlockTypeCount", false)) {
      level.randomBlockTypeCount = Int(*v, "randomBlockTypeCount");
    }
    if (auto* v = Field(root, top, "useCameraRotation", false)) {
      level.useCameraRotation = Bool(*v, "useCameraRotation");
    }
    if (auto* v = Field(root, top, "closestCameraClamp", false)) {
      level.closestCameraClamp = Float(*v, "closestCameraClamp");
    }
    if (auto* v = Field(root, top, "farthestCameraClamp", false)) {
      level.farthestCameraClamp = Float(*v, "farthestCameraClamp");
    }
    if (auto* v = Field(root, top, "showTutorialZoom", false)) {
      level.showTutorialZoom = Bool(*v, "showTutorialZoom");
    }
    if (auto* v = Field(root, top, "useCameraZ", false)) level.useCameraZ = Bool(*v, "useCameraZ");
    if (auto* v = Field(root, top, "cameraZ", false)) level.cameraZ = Float(*v, "cameraZ");
    if (auto* v = Field(root, top, "useLevelPosition", false)) {
      level.useLevelPosition = Bool(*v, "useLevelPosition");
    }
    if (auto* v = Field(root, top, "levelPosition", false)) {
      level.levelPosition = Vector(*v, "levelPosition");
    }
    return level;
  }

 private:
  void ReadObjectives(const json& value, LevelDefinition& level) const {
    const std::string path = "levelObjectiveList";
    const json& list = Array(value, path);
    std::map<BlockType, size_t> firstOf;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = Index(path, i);
      const json& object = Object(list[i], at, {"blockType", "count"});
      LevelObjective objective;
      objective.blockType = Symbol(*Field(object, at, "blockType", true), Join(at, "blockType"));
      objective.count = Int(*Field(object, at, "count", true), Join(at, "count"));
      auto [it, inserted] = firstOf.emplace(objective.blockType, i);
      if (!inserted) {
        Fail(Join(at, "blockType"), "a second objective for \"" +
                                        std::string(BlockTypeName(objective.blockType)) +
                                        "\" (the first is " + Index(path, it->second) + ")");
      }
      level.levelObjectiveList.push_back(objective);
    }
  }

  void ReadBlocks(const json& value, LevelDefinition& level) const {
    const std::string path = "levelDataList";
    const json& list = Array(value, path);
    if (list.size() > LevelLimits::kMaxBlocks) {
      Fail(path, std::to_string(list.size()) + " blocks, more than the limit of " +
                     std::to_string(LevelLimits::kMaxBlocks));
    }
    std::map<std::tuple<int32_t, int32_t, int32_t>, size_t> owner;
    const engine::IVec3 size = level.gridLength;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = Index(path, i);
      const json& object = Object(list[i], at, {"levelBlockData", "gridIndex"});

      const std::string dataPath = Join(at, "levelBlockData");
      const json& data = Object(*Field(object, at, "levelBlockData", true), dataPath,
                                {"blockType", "featureType"});
      LevelData entry;
      entry.levelBlockData.blockType =
          Symbol(*Field(data, dataPath, "blockType", true), Join(dataPath, "blockType"));
      if (auto* v = Field(data, dataPath, "featureType", false)) {
        entry.levelBlockData.featureType = Feature(*v, Join(dataPath, "featureType"));
      }

      const std::string cellPath = Join(at, "gridIndex");
      entry.gridIndex = IntVector(*Field(object, at, "gridIndex", true), cellPath);
      const engine::IVec3 c = entry.gridIndex;
      if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size.x || c.y >= size.y || c.z >= size.z) {
        Fail(cellPath, "cell " + CellText(c) + " is outside the " + LatticeText(size) + " lattice");
      }
      auto [it, inserted] = owner.emplace(std::make_tuple(c.x, c.y, c.z), i);
      if (!inserted) {
        Fail(cellPath, "cell " + CellText(c) + " is already taken by " + Index(path, it->second));
      }
      level.levelDataList.push_back(entry);
    }
  }

  const std::string& source_;
};

// Line and column (both from 1) of a byte offset counted from 1, as the parser reports.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t byte) {
  const size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, end - lineStart + 1};
}

}  // namespace

LevelDefinition ParseLevelText(std::string_view text, const std::string& source) {
  if (text.size() > LevelLimits::kMaxFileBytes) throw LevelError(source + ": " + TooLarge(text.size()));
  json root;
  try {
    ParseGuard guard(source);
    json::sax_parse(text.begin(), text.end(), &guard);
    root = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    const auto [line, column] = LineColumn(text, e.byte);
    std::string detail = e.what();
    // Keep the parser's description, drop its own prefix and position.
    if (auto at = detail.find("syntax error"); at != std::string::npos) detail = detail.substr(at);
    throw LevelError(source + ": line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": JSON " + detail);
  } catch (const json::out_of_range& e) {
    // A number beyond a double, e.g. 1e999. The parser names the literal but not its
    // place, so find it in the text.
    std::string detail = e.what();
    if (auto at = detail.find("number overflow"); at != std::string::npos) detail = detail.substr(at);
    std::string where;
    if (auto open = detail.find('\''), close = detail.rfind('\'');
        open != std::string::npos && close > open) {
      if (auto at = text.find(detail.substr(open + 1, close - open - 1)); at != std::string_view::npos) {
        const auto [line, column] = LineColumn(text, at + 1);
        where = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
      }
    }
    throw LevelError(source + ": " + where + "JSON " + detail);
  }
  return LevelReader(source).Level(root);
}

LevelDefinition LoadLevelFile(const std::filesystem::path& path) {
  const std::string source = path.string();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw LevelError(source + ": is a directory, not a level file");
  if (const auto size = std::filesystem::file_size(path, ec); !ec && size > LevelLimits::kMaxFileBytes) {
    throw LevelError(source + ": " + TooLarge(static_cast<size_t>(size)));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelError(source + ": cannot open the level file");
  // Read no more than the limit and one byte, whatever the file claims to be (a pipe,
  // a device or a file that grows while it is read).
  std::string text;
  char buffer[1 << 16];
  while (text.size() <= LevelLimits::kMaxFileBytes) {
    in.read(buffer, sizeof buffer);
    if (in.gcount() <= 0) break;
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw LevelError(source + ": cannot read the level file");
  if (text.size() > LevelLimits::kMaxFileBytes) {
    throw LevelError(source + ": the level file is more than the limit of " +
                     std::to_string(LevelLimits::kMaxFileBytes) + " bytes");
  }
  return ParseLevelText(text, source);
}

std::vector<std::filesystem::path> ListLevelFiles(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    throw LevelError(dir.string() + ": no such level directory");
  }
  std::vector<std::filesystem::path> files;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) throw LevelError(dir.string() + ": cannot list the level directory: " + ec.message());
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".json") continue;
    // Each entry is looked at on its own, so that what is reported does not depend on
    // the order in which the directory lists them.
    std::error_code entryError;
    const auto status = std::filesystem::status(path, entryError);
    if (status.type() == std::filesystem::file_type::not_found &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(path, entryError))) {
      std::error_code linkError;
      const auto target = std::filesystem::read_symlink(path, linkError);
      throw LevelError(path.string() + ": is a dangling link" +
                       (linkError ? std::string() : " to " + target.string()));
    }
    if (entryError) throw LevelError(path.string() + ": cannot look at the level file: " + entryError.message());
    if (std::filesystem::is_regular_file(status)) files.push_back(path);
  }
  if (ec) throw LevelError(dir.string() + ": cannot list the level directory: " + ec.message());
  if (files.empty()) throw LevelError("no level files in " + dir.string());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

std::vector<LevelFile> LoadLevelDirectory(const std::filesystem::path& dir) {
  std::vector<LevelFile> levels;
  for (const auto& path : ListLevelFiles(dir)) levels.push_back({path, LoadLevelFile(path)});
  return levels;
}
