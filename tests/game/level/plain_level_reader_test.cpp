// The quick level reader either declines or reads exactly what the strict reader reads,
// and it takes every plainly valid level, the shipped ones first of all.
#include "game/level/plain_level_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/level/level_file.h"

namespace fs = std::filesystem;

namespace {

// Compares bit patterns because == on floats calls 0 and -0 equal: here 0 gives 0x00000000 and -0
// gives 0x80000000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Equal, and equal to the bit for the floats (0 and -0 differ).
void ExpectSameLevel(const LevelDefinition& quick, const LevelDefinition& strict) {
  // The lists, the lattice size and the flags are compared by this line alone; the lines below
  // only go over the floats again.
  EXPECT_EQ(quick, strict);
  EXPECT_EQ(Bits(quick.cameraZ), Bits(strict.cameraZ));
  EXPECT_EQ(Bits(quick.closestCameraClamp), Bits(strict.closestCameraClamp));
  EXPECT_EQ(Bits(quick.farthestCameraClamp), Bits(strict.farthestCameraClamp));
  // The row with every optional field writes y as -0, so a quick reader that lost the sign where
  // the strict one kept it would fail here.
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(Bits(quick.levelPosition[axis]), Bits(strict.levelPosition[axis]));
}

std::string ReadText(const fs::path& path) {
  // Binary mode keeps carriage returns as stored, so both readers get the file's real bytes. A
  // file that can't be opened ends up as empty text, which the quick reader must decline, so the
  // shipped-levels test fails on it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(PlainLevelReader, TakesEveryShippedLevelAndReadsItAsTheStrictReaderDoes) {
  const auto files = ListLevelFiles(fs::path(TAPHEAP_CONTENT_DIR) / "levels");
  for (const fs::path& path : files) {
    // Names the file in failures raised inside ExpectSameLevel too, whose own lines are the same
    // for every level.
    SCOPED_TRACE(path.string());
    const std::string text = ReadText(path);
    const auto quick = ReadPlainLevel(text);
    // Stops the test at the first declined level, since the next line dereferences the optional.
    ASSERT_TRUE(quick.has_value());
    ExpectSameLevel(*quick, ParseLevelTextStrictly(text, path.string()));
  }
}

// Declines says nothing about validity: the strict reader isn't run for those rows.
enum class Quick { Takes, Declines };

struct Case {
  const char* name;
  // A std::string and not a C string, because one row ends in a NUL byte: cut off there, it would
  // turn into the smallest level, which must be taken.
  std::string text;
  Quick quick;
};

const std::string kCell = R"("gridIndex": {"x": 0, "y": 0, "z": 0})";
// Has to stand after kCell, since these globals are initialised in the order they are written. Its
// cell 0, 0, 0 lies inside the 2 x 2 x 2 lattice of Level, and listing the block twice puts two
// blocks on one cell.
const std::string kBlock = R"({"levelBlockData": {"blockType": "Heart"}, )" + kCell + "}";

// A level of one block around `extra` root fields (each with a leading comma).
std::string Level(const std::string& extra, const std::string& blocks = "[" + kBlock + "]") {
  // Some rows cut or patch this text by position, so its wording and spacing matter. The opening
  // brace must be the first character, the first "Heart" is the objective's and not the block's,
  // and the first 60 characters end at the comma after the objective list.
  return R"({"levelObjectiveList": [{"blockType": "Heart", "count": 1}], "gridLength": {"x": 2, "y": 2, "z": 2},
             "levelDataList": )" + blocks + extra + "}";
}

// Limits are pinned from both sides where possible: 2147483647 is taken and 2147483648 declined,
// 100000 is taken and 100000.01 declined. The two lattice rows separate two limits: 1001 x 1 x 1
// is few cells but one long axis, while 1000 x 251 x 1 makes 251000 cells.
std::vector<Case> Cases() {
  return {
      // Plainly valid: the quick reader must take these, or start-up loses its speed.
      {"the smallest level", Level(""), Quick::Takes},
      {"every optional field",
       Level(R"(, "randomBlockTypeCount": -7, "useCameraRotation": true, "closestCameraClamp": 0.1,
                "farthestCameraClamp": 1e2, "showTutorialZoom": false, "useCameraZ": true, "cameraZ": -12.75,
                "useLevelPosition": true, "levelPosition": {"z": 3.5E-1, "y": -0, "x": 7})"),
       Quick::Takes},
      {"fields in another order, no blanks",
       R"({"levelDataList":[{"gridIndex":{"z":1,"x":1,"y":0},"levelBlockData":{"featureType":"Gum","blockType":"Star"}}],)"
       R"("gridLength":{"z":2,"y":2,"x":2},"levelObjectiveList":[]})",
       Quick::Takes},
      {"tabs and carriage returns", "\t{\r\n" + Level("").substr(1) + "\r\n", Quick::Takes},
      {"integers and floats at the coordinate bound",
       Level(R"(, "cameraZ": -100000, "closestCameraClamp": 100000, "farthestCameraClamp": 1e5,
                "levelPosition": {"x": -1.0e5, "y": 99999.99, "z": 0})"),
       Quick::Takes},
      {"32-bit integer edges",
       R"({"levelObjectiveList": [{"blockType": "Moon", "count": 2147483647}], "gridLength": {"x": 1, "y": 1, "z": 1},
           "levelDataList": [], "randomBlockTypeCount": -2147483648})",
       Quick::Takes},
      {"an empty lattice with no blocks",
       R"({"levelObjectiveList": [], "gridLength": {"x": -3, "y": 0, "z": 5}, "levelDataList": []})", Quick::Takes},
      // Anything else goes to the strict reader, valid or not.
      {"escaped key", Level(R"(, "use\u0043ameraZ": true)"), Quick::Declines},
      {"escaped value", Level("").replace(Level("").find("\"Heart\""), 7, R"("He\u0061rt")"), Quick::Declines},
      {"a byte order mark", "\xEF\xBB\xBF" + Level(""), Quick::Declines},
      {"a number below the smallest double", Level(R"(, "cameraZ": 1e-400)"), Quick::Declines},
      {"empty text", "", Quick::Declines},
      {"text after the level", Level("") + " x", Quick::Declines},
      {"a second level", Level("") + Level(""), Quick::Declines},
      {"a comment", Level("") + " // end", Quick::Declines},
      {"a cut-off level", Level("").substr(0, 60), Quick::Declines},
      {"a repeated root field", Level(R"(, "cameraZ": 1, "cameraZ": 2)"), Quick::Declines},
      {"a repeated axis", Level(R"(, "levelPosition": {"x": 1, "x": 1, "z": 0})"), Quick::Declines},
      {"an axis missing", Level(R"(, "levelPosition": {"x": 1, "y": 1})"), Quick::Declines},
      {"an unknown field", Level(R"(, "cameraY": 1)"), Quick::Declines},
      {"null", Level(R"(, "cameraZ": null)"), Quick::Declines},
      {"a leading zero", Level(R"(, "randomBlockTypeCount": 01)"), Quick::Declines},
      {"a plus sign", Level(R"(, "cameraZ": +1)"), Quick::Declines},
      {"a bare point", Level(R"(, "cameraZ": 1.)"), Quick::Declines},
      {"a bare exponent", Level(R"(, "cameraZ": 1e)"), Quick::Declines},
      {"a fraction for an integer", Level(R"(, "randomBlockTypeCount": 1.0)"), Quick::Declines},
      {"an integer beyond 32 bits", Level(R"(, "randomBlockTypeCount": 2147483648)"), Quick::Declines},
      {"a float beyond 32 bits", Level(R"(, "cameraZ": 3.5e38)"), Quick::Declines},
      {"a coordinate beyond the bound", Level(R"(, "cameraZ": 100000.01)"), Quick::Declines},
      {"integers beyond the bound, at the 64-bit edges",
       Level(R"(, "cameraZ": -9223372036854775808, "closestCameraClamp": 18446744073709551615)"), Quick::Declines},
      {"a NUL byte after the level", Level("") + std::string(1, '\0'), Quick::Declines},
      {"a word after a number", Level(R"(, "cameraZ": 1x)"), Quick::Declines},
      {"a misspelt literal", Level(R"(, "useCameraZ": tru)"), Quick::Declines},
      {"a control character in a string", Level("").replace(Level("").find("Heart"), 1, "\x01"), Quick::Declines},
      {"a letter beyond ASCII", Level("").replace(Level("").find("Heart"), 1, "\xC3\xA9"), Quick::Declines},
      {"a missing required list", R"({"levelObjectiveList": [], "gridLength": {"x": 1, "y": 1, "z": 1}})",
       Quick::Declines},
      {"a block outside the lattice",
       Level("", R"([{"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 2, "y": 0, "z": 0}}])"),
       Quick::Declines},
      {"two blocks on one cell", Level("", "[" + kBlock + "," + kBlock + "]"), Quick::Declines},
      {"two objectives of one symbol",
       R"({"levelObjectiveList": [{"blockType": "Sun", "count": 1}, {"count": 2, "blockType": "Sun"}],
           "gridLength": {"x": 1, "y": 1, "z": 1}, "levelDataList": []})",
       Quick::Declines},
      {"a lattice axis beyond the limit",
       R"({"levelObjectiveList": [], "gridLength": {"x": 1001, "y": 1, "z": 1}, "levelDataList": []})",
       Quick::Declines},
      {"a lattice beyond the cell limit",
       R"({"levelObjectiveList": [], "gridLength": {"x": 1000, "y": 251, "z": 1}, "levelDataList": []})",
       Quick::Declines},
      {"a nested list where a number goes", Level(R"(, "cameraZ": [[[[1]]]])"), Quick::Declines},
  };
}

TEST(PlainLevelReader, TakesPlainLevelsAndLeavesTheRestToTheStrictReader) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto quick = ReadPlainLevel(c.text);
    // EXPECT and not ASSERT, so that one wrong row doesn't hide the rows after it.
    EXPECT_EQ(quick.has_value(), c.quick == Quick::Takes);
    // Nothing to compare after a decline, expected or not; this also guards the dereference below.
    if (!quick) continue;
    // Without the catch, a LevelError would end the whole test at this row. A row taken against
    // expectation still gets here, so the output also tells whether the strict reader agrees with
    // what was read.
    try {
      ExpectSameLevel(*quick, ParseLevelTextStrictly(c.text, "case.json"));
    } catch (const LevelError& e) {
      ADD_FAILURE() << "the quick reader took a level the strict reader rejects: " << e.what();
    }
  }
}

}  // namespace
