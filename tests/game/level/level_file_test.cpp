/*
 * Feeds level JSON to the loader through real files in a temporary directory and checks either the
 * resulting LevelDefinition or the text of the LevelError. Broken inputs mostly start from one
 * valid level that is patched, written out and loaded, so a single change accounts for the error.
 * Expected messages open with the file path, or with the label passed along with in-memory text,
 * followed by the field or the line and column. The later tests list or load whole directories,
 * where file name order and non-regular entries matter, and the last one pins the mapping between
 * names and enum values.
 */
#include "game/level/level_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"
#include <stdlib.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Fixture that owns a directory on disk for the length of one test. googletest builds a new
// fixture object per test, so nothing written by one test is seen through dir in the next.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tapheap_test::MakeTempDir("levels");
  }
  // remove_all deletes symbolic links themselves and does not follow them, so tests may leave
  // links to device files here. It also accepts a directory that is already gone.
  void TearDown() override { fs::remove_all(dir); }

  // Writes the bytes as given: binary mode keeps NUL bytes and exact sizes intact. The temporary
  // stream closes at the end of its statement, so the content is on disk before the path is
  // returned. An existing file of that name is truncated, which lets loops reuse one name. A name
  // with a subdirectory needs that subdirectory to exist first.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The message of the LevelError that loading `path` throws.
  static std::string ErrorOf(const fs::path& path) {
    // Only LevelError is caught; an exception of another type escapes and fails the test, so the
    // error type is checked along with the message.
    try {
      LoadLevelFile(path);
    } catch (const LevelError& e) {
      return e.what();
    }
    // ADD_FAILURE is used because FAIL returns from a void function and would not compile here.
    // The empty result then normally fails the caller's message checks too.
    ADD_FAILURE() << path << " loaded without error";
    return {};
  }

  // Set in SetUp and removed in TearDown. Expected messages are built from this path, so they hold
  // wherever the directory is created.
  fs::path dir;
};

// One levelDataList entry. The feature is written out even when it is "None"; a test that needs
// the key absent has to spell its JSON by hand.
json Entry(const std::string& symbol, int x, int y, int z, const std::string& feature = "None") {
  return {{"levelBlockData", {{"blockType", symbol}, {"featureType", feature}}},
          {"gridIndex", {{"x", x}, {"y", y}, {"z", z}}}};
}

// A valid 3x3x3 level that each broken case patches (a JSON merge patch: objects
// merge, arrays and values replace, null removes).
json BaseLevel() {
  // Three Heart blocks in a row at y = 0, z = 0 meet the objective of three. json::array is
  // spelled out because a bare brace list can be taken for an object when its elements look like
  // key and value pairs.
  return {{"levelObjectiveList", json::array({{{"blockType", "Heart"}, {"count", 3}}})},
          {"gridLength", {{"x", 3}, {"y", 3}, {"z", 3}}},
          {"levelDataList", json::array({Entry("Heart", 0, 0, 0), Entry("Heart", 1, 0, 0),
                                         Entry("Heart", 2, 0, 0)})},
          {"useCameraRotation", true}};
}

// Compares the whole record, so a field that is dropped or stored in the wrong member shows up as
// a difference. The third entry leaves out featureType and must come back as None, and the
// objective with count 0 must be kept.
TEST_F(TempDir, ReadsEveryField) {
  const fs::path path = Write("full.json", R"({
    "levelObjectiveList": [{"blockType": "Heart", "count": 6}, {"blockType": "DropWater", "count": 0}],
    "gridLength": {"x": 4, "y": 2, "z": 3},
    "randomBlockTypeCount": 5,
    "levelDataList": [
      {"levelBlockData": {"blockType": "Heart", "featureType": "Barrel"}, "gridIndex": {"x": 3, "y": 1, "z": 2}},
      {"levelBlockData": {"blockType": "World", "featureType": "Gum"}, "gridIndex": {"x": 0, "y": 0, "z": 0}},
      {"levelBlockData": {"blockType": "Clover"}, "gridIndex": {"x": 1, "y": 0, "z": 0}}
    ],
    "useCameraRotation": true,
    "closestCameraClamp": -4.5,
    "farthestCameraClamp": -14,
    "showTutorialZoom": true,
    "useCameraZ": true,
    "cameraZ": -11.5,
    "useLevelPosition": true,
    "levelPosition": {"x": 0.5, "y": -1, "z": 2}
  })");
  LevelDefinition expected;
  expected.levelObjectiveList = {{BlockType::Heart, 6}, {BlockType::DropWater, 0}};
  expected.gridLength = {4, 2, 3};
  expected.randomBlockTypeCount = 5;
  expected.levelDataList = {{{BlockType::Heart, FeatureType::Barrel}, {3, 1, 2}},
                            {{BlockType::World, FeatureType::Gum}, {0, 0, 0}},
                            {{BlockType::Clover, FeatureType::None}, {1, 0, 0}}};
  expected.useCameraRotation = true;
  // The fractions used here, such as -4.5, -11.5 and 0.5, are exact in binary, so the later
  // comparison can demand equality without a tolerance. The clamp of -14 is written as a JSON
  // integer and must still be accepted for a float.
  expected.closestCameraClamp = -4.5f;
  expected.farthestCameraClamp = -14;
  expected.showTutorialZoom = true;
  expected.useCameraZ = true;
  expected.cameraZ = -11.5f;
  expected.useLevelPosition = true;
  expected.levelPosition = {0.5f, -1, 2};
  EXPECT_EQ(LoadLevelFile(path), expected);
}

// The text holds just the three required fields. The expected record differs from a
// default-constructed one only in gridLength, so defaults are taken from LevelDefinition and are
// not repeated here.
TEST_F(TempDir, OptionalFieldsTakeTheRecordDefaults) {
  const fs::path path =
      Write("min.json", R"({"levelObjectiveList": [], "gridLength": {"x": 1, "y": 1, "z": 1}, "levelDataList": []})");
  LevelDefinition expected;
  expected.gridLength = {1, 1, 1};
  EXPECT_EQ(LoadLevelFile(path), expected);
}

// One broken input and what its message must contain. The choice goes by pointer: a non-null text
// is the whole file and patch is then ignored, while nullptr means the patch is applied to the
// base level.
struct BrokenCase {
  const char* name;
  std::string patch;  // JSON merged into BaseLevel(), unless `text` is set
  const char* text;   // the whole file, for errors a patch cannot make
  // Each of these must occur somewhere in the message; their order is not checked.
  std::vector<std::string> fragments;
};

// Serialized form of Entry, so that cases can splice entries into patch text next to handwritten
// ones.
std::string E(const std::string& symbol, int x, int y, int z, const std::string& feature = "None") {
  return Entry(symbol, x, y, z, feature).dump();
}

// The separator goes in front of an item once out has content, so "a" and "b" give "a, b" and no
// comma trails, which JSON would reject. No items give an empty string and so an empty array in
// the callers.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// A merge patch replaces arrays whole, so these become the level's only blocks and message indexes
// count from this list: the fourth entry passed is levelDataList[3].
std::string Blocks(const std::vector<std::string>& entries) {
  return R"({"levelDataList": [)" + Join(entries) + "]}";
}

// Replaces the objectives and leaves the base level's three blocks in place.
std::string Objectives(const std::vector<std::string>& entries) {
  return R"({"levelObjectiveList": [)" + Join(entries) + "]}";
}

std::vector<BrokenCase> BrokenCases() {
  // Static because the last case keeps a raw pointer into this string, which must stay valid after
  // the function returns. It nests 100 arrays, well past the 32 levels named in the expected
  // message.
  static const std::string deep =
      R"({"levelObjectiveList": [], "cameraZ": )" + std::string(100, '[') + std::string(100, ']') + "}";
  // Several cases sit just past one limit while meeting the others: 1000x251x1 respects the axis
  // limit of 1000 but has 251000 cells, and 3e38 fits a float but not the range of 100000 units,
  // whereas -1e39 does not fit a float at all. Patching gridLength with y = 0 keeps the other
  // axes, hence 3x0x3. Columns count from 1 and point at the offending token: in the syntax error
  // case two blanks, the quoted key, colon, blank and bracket fill columns 1 to 20, so the comma
  // is at 21.
  return {
      {"cell beyond the lattice", Blocks({E("Heart", 0, 0, 0), E("Heart", 1, 0, 0), E("Heart", 2, 0, 0), E("Heart", 3, 0, 1)}),
       nullptr, {"levelDataList[3].gridIndex: cell (3, 0, 1) is outside the 3x3x3 lattice"}},
      {"negative cell", Blocks({E("Heart", 0, -1, 0)}), nullptr,
       {"levelDataList[0].gridIndex: cell (0, -1, 0) is outside the 3x3x3 lattice"}},
      {"two entries on one cell", Blocks({E("Heart", 0, 0, 0), E("Heart", 1, 0, 0), E("Star", 1, 0, 0)}), nullptr,
       {"levelDataList[2].gridIndex: cell (1, 0, 0) is already taken by levelDataList[1]"}},
      {"unknown symbol", Blocks({E("Heart", 0, 0, 0), E("Hart", 1, 0, 0)}), nullptr,
       {"levelDataList[1].levelBlockData.blockType: unknown block symbol \"Hart\""}},
      {"symbol names are case-sensitive", Objectives({R"({"blockType": "heart", "count": 3})"}), nullptr,
       {"levelObjectiveList[0].blockType: unknown block symbol \"heart\""}},
      {"symbol by number",
       Blocks({R"({"levelBlockData": {"blockType": 4}, "gridIndex": {"x": 0, "y": 0, "z": 0}})"}), nullptr,
       {"levelDataList[0].levelBlockData.blockType: expected a string, got 4"}},
      {"unknown feature", Blocks({E("Heart", 0, 0, 0, "Glue")}), nullptr,
       {"levelDataList[0].levelBlockData.featureType: unknown feature \"Glue\""}},
      {"two objectives of one symbol",
       Objectives({R"({"blockType": "Heart", "count": 3})", R"({"blockType": "Star", "count": 3})",
                   R"({"blockType": "Heart", "count": 6})"}),
       nullptr,
       {"levelObjectiveList[2].blockType: a second objective for \"Heart\" (the first is levelObjectiveList[0])"}},
      {"fractional count", Objectives({R"({"blockType": "Heart", "count": 1.5})"}), nullptr,
       {"levelObjectiveList[0].count: expected an integer, got 1.5"}},
      {"count as text", Objectives({R"({"blockType": "Heart", "count": "3"})"}), nullptr,
       {"levelObjectiveList[0].count: expected an integer, got \"3\""}},
      {"count beyond 32 bits", Objectives({R"({"blockType": "Heart", "count": 4294967296})"}), nullptr,
       {"levelObjectiveList[0].count: expected a 32-bit integer, got 4294967296"}},
      {"objective without count", Objectives({R"({"blockType": "Heart"})"}), nullptr,
       {"levelObjectiveList[0].count: required field is missing"}},
      {"block on an empty lattice", R"({"gridLength": {"y": 0}})", nullptr,
       {"levelDataList[0].gridIndex: cell (0, 0, 0) is outside the 3x0x3 lattice"}},
      {"block on a negative lattice", R"({"gridLength": {"x": -2}})", nullptr,
       {"levelDataList[0].gridIndex: cell (0, 0, 0) is outside the -2x3x3 lattice"}},
      {"lattice axis beyond the limit", R"({"gridLength": {"x": 100000, "y": 100000, "z": 100000}})", nullptr,
       {"gridLength.x: lattice size 100000 is more than the limit of 1000"}},
      {"lattice beyond the cell limit", R"({"gridLength": {"x": 1000, "y": 251, "z": 1}})", nullptr,
       {"gridLength: the 1000x251x1 lattice has 251000 cells, more than the limit of 250000"}},
      {"missing gridLength", R"({"gridLength": null})", nullptr, {"gridLength: required field is missing"}},
      {"missing levelDataList", R"({"levelDataList": null})", nullptr, {"levelDataList: required field is missing"}},
      {"missing levelObjectiveList", R"({"levelObjectiveList": null})", nullptr,
       {"levelObjectiveList: required field is missing"}},
      {"cell without z", Blocks({R"({"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 0, "y": 0}})"}), nullptr,
       {"levelDataList[0].gridIndex.z: required field is missing"}},
      {"entry without levelBlockData", Blocks({R"({"gridIndex": {"x": 0, "y": 0, "z": 0}})"}), nullptr,
       {"levelDataList[0].levelBlockData: required field is missing"}},
      {"lattice as an array", R"({"gridLength": [3, 3, 3]})", nullptr,
       {"gridLength: expected an object, got an array [3,3,3]"}},
      {"list as an object", R"({"levelDataList": {"x": 1}})", nullptr,
       {"levelDataList: expected an array, got an object {\"x\":1}"}},
      {"flag as text", R"({"useCameraZ": "yes"})", nullptr, {"useCameraZ: expected true or false, got \"yes\""}},
      {"distance as text", R"({"cameraZ": "far"})", nullptr, {"cameraZ: expected a number, got \"far\""}},
      {"distance beyond a float", R"({"cameraZ": -1e39})", nullptr, {"cameraZ: expected a finite 32-bit number"}},
      {"camera distance of 3e38", R"({"useCameraZ": true, "cameraZ": 3e38})", nullptr,
       {"cameraZ: 3e+38 is out of range: more than 100000 world units from 0"}},
      {"position far out", R"({"useLevelPosition": true, "levelPosition": {"x": 0, "y": -100001, "z": 0}})", nullptr,
       {"levelPosition.y: -100001 is out of range"}},
      {"camera clamp far out", R"({"farthestCameraClamp": 1e7})", nullptr, {"farthestCameraClamp: 10000000.0 is out of range"}},
      {"position without y", R"({"levelPosition": {"x": 0, "z": 0}})", nullptr,
       {"levelPosition.y: required field is missing"}},
      {"misspelt field", R"({"useCamraZ": true})", nullptr, {"useCamraZ: unknown field"}},
      {"misspelt nested field", R"({"gridLength": {"w": 3}})", nullptr, {"gridLength.w: unknown field"}},
      {"syntax error", "", "{\n  \"gridLength\": {\"x\": 3, \"y\": 3, \"z\": 3},\n  \"levelDataList\": [,\n}",
       {"line 3, column 21: JSON syntax error"}},
      {"empty file", "", "", {"line 1, column 1: JSON syntax error"}},
      {"number beyond a double", "", "{\n  \"cameraZ\": 1e999\n}", {"line 2, column 14: JSON number overflow"}},
      {"repeated field", "",
       R"({"levelObjectiveList": [], "gridLength": {"x": 3, "y": 3, "z": 3},
           "levelDataList": [{"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 0, "y": 0, "z": 0}},
                             {"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 1, "y": 0, "y": 2, "z": 0}}]})",
       {"levelDataList[1].gridIndex.y: field \"y\" appears twice"}},
      {"not an object", "", "[1, 2]", {": expected an object, got an array [1,2]"}},
      {"absurd nesting", "", deep.c_str(), {": cameraZ[0][0][0]", "nested deeper than 32 levels"}},
  };
}

TEST_F(TempDir, RejectsBrokenLevelsNamingFileFieldAndValue) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.name);
    // The lambda runs only for patch cases. Parsing the patch first means a malformed patch throws
    // json's own exception here and cannot pass for a rejected level.
    std::string text = c.text ? std::string(c.text) : [&] {
      json level = BaseLevel();
      level.merge_patch(json::parse(c.patch));
      return level.dump(2);
    }();
    const fs::path path = Write("broken.json", text);
    const std::string message = ErrorOf(path);
    // Checked for every case, so the path leads the message even when the fault is in the JSON
    // syntax.
    EXPECT_THAT(message, ::testing::StartsWith(path.string() + ": "));
    // These checks are not fatal, so one wrong message does not hide the results of the remaining
    // cases.
    for (const std::string& fragment : c.fragments) EXPECT_THAT(message, HasSubstr(fragment));
  }
}

// Sizes of zero or below are accepted as long as no block has to lie inside them; the same kind of
// lattice with blocks is rejected in BrokenCases.
TEST_F(TempDir, EmptyLatticesAndMetObjectivesLoad) {
  struct Case {
    const char* name;
    std::string patch;
  };
  // The last case has 1000 x 250 x 1 = 250000 cells, exactly the limit, so both the axis and the
  // cell limit are inclusive. The size -2147483648 is the lowest 32-bit value and must survive
  // reading.
  const Case cases[] = {
      {"no cells, no blocks, nothing to match",
       R"({"gridLength": {"x": 0, "y": 0, "z": 0}, "levelDataList": [],
           "levelObjectiveList": [{"blockType": "Heart", "count": 0}]})"},
      {"negative sizes", R"({"gridLength": {"x": -5, "y": 3, "z": -2147483648}, "levelDataList": []})"},
      {"negative count", R"({"levelObjectiveList": [{"blockType": "Heart", "count": -3}]})"},
      {"at the lattice limits", R"({"gridLength": {"x": 1000, "y": 250, "z": 1}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json level = BaseLevel();
    level.merge_patch(json::parse(c.patch));
    const LevelDefinition loaded = LoadLevelFile(Write("level.json", level.dump()));
    // The expected values come from the patched JSON itself, so a loader that clamped negative
    // sizes or counts to zero would fail here.
    EXPECT_EQ(loaded.gridLength.x, level["gridLength"]["x"].get<int32_t>());
    EXPECT_EQ(loaded.gridLength.z, level["gridLength"]["z"].get<int32_t>());
    EXPECT_EQ(loaded.levelObjectiveList[0].count, level["levelObjectiveList"][0]["count"].get<int32_t>());
  }
}

TEST_F(TempDir, LevelsBeyondTheBlockAndSizeLimitsAreRejected) {
  // Blocks: one more entry than allowed, each on its own cell of a lattice at the cell limit.
  std::string blocks = R"({"levelObjectiveList": [], "gridLength": {"x": 1000, "y": 250, "z": 1}, "levelDataList": [)";
  // The condition is <= on purpose: it writes kMaxBlocks + 1 entries, 100001 in all.
  for (size_t i = 0; i <= LevelLimits::kMaxBlocks; ++i) {
    if (i) blocks += ",";
    // Row by row, 1000 cells to a row: entry 999 lands on (999, 0, 0), entry 1000 on (0, 1, 0) and
    // the last, 100000, on (0, 100, 0). No cell repeats and y stays below 250, so the block count
    // is the only rule broken.
    blocks += R"({"levelBlockData":{"blockType":"Heart"},"gridIndex":{"x":)" + std::to_string(i % 1000) +
              R"(,"y":)" + std::to_string(i / 1000) + R"(,"z":0}})";
  }
  blocks += "]}";
  const fs::path many = Write("many.json", blocks);
  EXPECT_EQ(ErrorOf(many), many.string() + ": levelDataList: 100001 blocks, more than the limit of 100000");

  // Size: a valid level padded with blanks to one byte past the limit, read from a file
  // and given as text.
  std::string padded = BaseLevel().dump();
  // Blanks after the closing brace are valid JSON, so size is the only thing wrong with this text.
  // One byte past the limit of 33554432 gives the 33554433 in the messages.
  padded.resize(LevelLimits::kMaxFileBytes + 1, ' ');
  const fs::path big = Write("big.json", padded);
  EXPECT_THAT(ErrorOf(big), HasSubstr(big.string() + ": the level file is 33554433 bytes, more than the limit"));
  try {
    // The second argument takes the place of the file path at the front of the message.
    ParseLevelText(padded, "text");
    ADD_FAILURE() << "oversized text parsed";
  } catch (const LevelError& e) {
    EXPECT_THAT(e.what(), HasSubstr("text: the level file is 33554433 bytes"));
  }
  // Dropping a single blank brings the text to exactly the limit, which must still parse.
  padded.resize(LevelLimits::kMaxFileBytes);
  EXPECT_NO_THROW(ParseLevelText(padded, "text"));
}

// The limit of 100000 units is inclusive and holds for both signs. The position is read although
// useLevelPosition is not set, and the strict reader must produce an identical record from the
// same text.
TEST_F(TempDir, CoordinatesAtTheLimitLoadByBothReaders) {
  json level = BaseLevel();
  level["useCameraZ"] = true;
  level["cameraZ"] = -100000;
  level["levelPosition"] = {{"x", 100000}, {"y", -0.5}, {"z", 0}};
  const LevelDefinition read = ParseLevelText(level.dump(), "text");
  EXPECT_EQ(read.cameraZ, -100000.0f);
  EXPECT_EQ(read.levelPosition.x, 100000.0f);
  EXPECT_EQ(ParseLevelTextStrictly(level.dump(), "text"), read);
}

// The JSON parser takes a NUL byte for the end of the text: whatever follows must not be
// dropped without a word, wherever the byte stands.
TEST_F(TempDir, ANulByteIsAnErrorWhereverItStands) {
  const std::string level = BaseLevel().dump();
  struct Case {
    const char* name;
    std::string text;
    const char* where;
  };
  // The NUL bytes are added through std::string with an explicit length, since a plain literal
  // would end at the first one; the 9 counts the NUL and the eight characters after it. Inside the
  // string, the text up to "He" fills 41 columns, so the NUL is at 42. The first two cases leave
  // the column open because it depends on the length of the dumped level.
  const Case cases[] = {
      {"after the level, then text", level + std::string("\0{\"x\": 1}", 9), "line 1, column " },
      {"after the level alone", level + std::string(1, '\0'), "line 1, column "},
      {"inside a string", R"({"levelObjectiveList": [{"blockType": "He)" + std::string(1, '\0') + R"(art", "count": 3}]})",
       "line 1, column 42"},
      {"on a later line", "{\n\n  " + std::string(1, '\0') + level.substr(1), "line 3, column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Write("nul.json", c.text);
    const std::string message = ErrorOf(path);
    EXPECT_THAT(message, HasSubstr(path.string() + ": " + c.where));
    EXPECT_THAT(message, HasSubstr("a NUL byte"));
  }
}

TEST_F(TempDir, ABadTokenIsQuotedAsAShortExcerpt) {
  const std::string token(5'000'000, 'x');
  // Two ways to get a token of about five million characters: a string broken by a raw line break,
  // which JSON forbids, and a number whose exponent is far too large for a double.
  for (const std::string& text : {R"({"cameraZ": ")" + token + "\n\"}",
                                  R"({"cameraZ": 1e9)" + std::string(5'000'000, '9') + "}"}) {
    const std::string message = ErrorOf(Write("long.json", text));
    // The path is part of the message, so its length is allowed for and about 300 characters
    // remain for the rest. The failure output is cut as well, or a regression would print
    // megabytes.
    EXPECT_LT(message.size(), dir.string().size() + 300) << message.substr(0, 400);
    EXPECT_THAT(message, HasSubstr("..."));
  }
}

// Opening a pipe that has no writer can block and /dev/zero never ends, so a loader that read
// before checking the file type could hang here instead of failing.
TEST_F(TempDir, OnlyARegularFileIsRead) {
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.json");
  fs::create_directory(dir / "folder.json");
  const std::pair<const char*, const char*> cases[] = {
      {"pipe.json", "is a named pipe (FIFO), not a level file"},
      {"zero.json", "is a link to /dev/zero, a character device, not a level file"},
      {"folder.json", "is a directory, not a level file"},
      {"absent.json", "cannot open the level file: No such file or directory"},
  };
  // Messages are compared whole. For a link the target is named as well as its kind, while the
  // device opened directly below is described without a link.
  for (const auto& [name, reason] : cases) EXPECT_EQ(ErrorOf(dir / name), (dir / name).string() + ": " + reason);
  EXPECT_EQ(ErrorOf("/dev/zero"), "/dev/zero: is a character device, not a level file");
}

// Guards the table of broken cases: if the base level itself were rejected, a case could report an
// error that its patch did not cause.
TEST_F(TempDir, BaseLevelOfTheBrokenCasesIsValid) {
  EXPECT_NO_THROW(LoadLevelFile(Write("base.json", BaseLevel().dump())));
}

class LevelDirectoryTest : public TempDir {
 protected:
  // The depth serves as a mark that tells loaded levels apart. The blocks all lie at z = 0, so a
  // depth of 1 or more keeps the level valid, up to the lattice limits.
  std::string Level(int depth) {
    json level = BaseLevel();
    level["gridLength"]["z"] = depth;
    return level.dump();
  }
};

// Files are created in reverse name order, and depths 4, 2, 10 do not rise with the names, so
// neither creation order nor sorting by content would pass.
TEST_F(LevelDirectoryTest, LoadsJsonFilesInFileNameOrder) {
  Write("10.json", Level(10));
  Write("02.json", Level(2));
  Write("01.json", Level(4));
  Write("notes.txt", "not a level");
  fs::create_directory(dir / "sub");
  Write("sub/00.json", Level(5));  // not searched

  const std::vector<LevelFile> levels = LoadLevelDirectory(dir);
  // Fatal, because the lines below index three elements.
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].path, dir / "01.json");
  EXPECT_EQ(levels[1].path, dir / "02.json");
  EXPECT_EQ(levels[2].path, dir / "10.json");
  EXPECT_EQ(levels[0].definition.gridLength.z, 4);
  EXPECT_EQ(levels[1].definition.gridLength.z, 2);
  EXPECT_EQ(levels[2].definition.gridLength.z, 10);
}

TEST_F(LevelDirectoryTest, NoLevelFilesIsAnError) {
  // The directory is not empty, so this shows that files without the .json extension do not count
  // as levels.
  Write("notes.txt", "not a level");
  try {
    LoadLevelDirectory(dir);
    FAIL() << "an empty level directory loaded";
  } catch (const LevelError& e) {
    EXPECT_EQ(std::string(e.what()), "no level files in " + dir.string());
  }
  // A directory that does not exist gives the same exception type; its wording is left open.
  EXPECT_THROW(LoadLevelDirectory(dir / "absent"), LevelError);
}

// The link name sorts before, between or after the two good files, so a listing that stops early
// or checks only some positions would be caught.
TEST_F(LevelDirectoryTest, ADanglingLinkIsNamedWhateverItsPlaceInTheDirectory) {
  for (const char* link : {"00.json", "05.json", "99.json"}) {
    SCOPED_TRACE(link);
    // Rebuilds the directory for each round, otherwise the dangling link of the previous round
    // would still be there and be reported instead.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write("01.json", Level(3));
    Write("09.json", Level(3));
    fs::create_symlink(dir / "gone.json", dir / link);
    try {
      ListLevelFiles(dir);
      ADD_FAILURE() << "a directory with a dangling link was listed";
    } catch (const LevelError& e) {
      EXPECT_EQ(std::string(e.what()), (dir / link).string() + ": is a dangling link to " + (dir / "gone.json").string());
    }
  }
  // A link to a level is a level.
  fs::remove(dir / "99.json");
  // The last round left 01.json and 09.json behind, and this link replaces the dangling one. The
  // link counts as a level of its own beside its target, which makes three.
  fs::create_symlink(dir / "01.json", dir / "99.json");
  EXPECT_EQ(ListLevelFiles(dir).size(), 3u);
}

// Skipped, such an entry would shift the number of every level after it.
TEST_F(LevelDirectoryTest, AJsonNameThatIsNoRegularFileIsAnError) {
  // Each case pairs the wording expected in the message with a function that creates such an entry
  // at the given path.
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"a named pipe (FIFO)", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a character device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const auto& [kind, make] : cases) {
    SCOPED_TRACE(kind);
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write("01.json", Level(3));
    Write("03.json", Level(3));
    // Placed between two good levels, where leaving it out would turn 03.json from the third level
    // into the second.
    make(dir / "02.json");
    try {
      ListLevelFiles(dir);
      ADD_FAILURE() << "listed";
    } catch (const LevelError& e) {
      EXPECT_EQ(std::string(e.what()), (dir / "02.json").string() + ": is " + kind + ", not a level file");
    }
  }
}

// The good first file does not save the load: one bad level makes the whole directory throw. The
// second file also lacks levelDataList, but the missing objective list is what gets reported.
TEST_F(LevelDirectoryTest, ABadFileNamesItself) {
  Write("01.json", Level(3));
  Write("02.json", R"({"gridLength": {"x": 3, "y": 3, "z": 3}})");
  try {
    LoadLevelDirectory(dir);
    FAIL() << "a directory with a bad level loaded";
  } catch (const LevelError& e) {
    EXPECT_THAT(e.what(), HasSubstr((dir / "02.json").string() + ": levelObjectiveList: required field is missing"));
  }
}

TEST(LevelNames, RoundTripAndRejectUnknown) {
  for (BlockType type : AllBlockTypes()) {
    // The parser returns an optional, so a name it does not know compares unequal to the type and
    // fails here. The number is printed because a type without a name could not be identified
    // otherwise.
    EXPECT_EQ(ParseBlockType(BlockTypeName(type)), type) << static_cast<int>(type);
  }
  // Values are stored by the scene and the store by number: pin both ends.
  EXPECT_EQ(BlockTypeName(BlockType::Clover), "Clover");
  EXPECT_EQ(static_cast<int32_t>(*ParseBlockType("World")), 13);
  // Heart is 4 as a stored number, yet a level file must use the name: BrokenCases has blockType 4
  // rejected.
  EXPECT_EQ(static_cast<int32_t>(*ParseBlockType("Heart")), 4);
  // 14 is one past World, the highest value pinned here, and yields an empty name instead of an
  // error.
  EXPECT_EQ(BlockTypeName(static_cast<BlockType>(14)), "");
  EXPECT_EQ(ParseBlockType(""), std::nullopt);
  // Names must match exactly: a trailing blank is not trimmed.
  EXPECT_EQ(ParseBlockType("Heart "), std::nullopt);

  EXPECT_EQ(ParseFeatureType("None"), FeatureType::None);
  EXPECT_EQ(ParseFeatureType("Barrel"), FeatureType::Barrel);
  EXPECT_EQ(ParseFeatureType("Gum"), FeatureType::Gum);
  EXPECT_EQ(FeatureTypeName(FeatureType::Gum), "Gum");
  // Feature names are case-sensitive, as block symbols are.
  EXPECT_EQ(ParseFeatureType("gum"), std::nullopt);
}

}  // namespace
