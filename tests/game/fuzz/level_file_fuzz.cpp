// Fuzzes the level file reader: any input is either rejected with a LevelError that names
// its source, or read into a level that keeps the level rules and the size limits (every
// block inside the lattice, one block per cell, one objective per symbol). A level the
// quick reader takes must read the same through the strict reader, to the bit. Anything
// else (another exception, a crash, a sanitizer report, an oversized allocation) is a finding.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "game/level/level_file.h"
#include "game/level/plain_level_reader.h"
#include "tests/toolkit/fuzz/alloc_watch.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckLevel(const LevelDefinition& level) {
  const engine::IVec3 n = level.gridLength;
  int64_t cells = 1;
  for (int axis = 0; axis < 3; ++axis) {
    Check(n[axis] <= LevelLimits::kMaxLatticeAxis);
    cells *= n[axis] > 0 ? n[axis] : 0;
  }
  Check(cells <= LevelLimits::kMaxLatticeCells);
  Check(level.levelDataList.size() <= LevelLimits::kMaxBlocks);
  Check(static_cast<int64_t>(level.levelDataList.size()) <= cells);
  std::set<std::tuple<int, int, int>> taken;
  for (const LevelData& entry : level.levelDataList) {
    const engine::IVec3 c = entry.gridIndex;
    Check(c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < n.x && c.y < n.y && c.z < n.z);
    Check(taken.emplace(c.x, c.y, c.z).second);
    Check(!BlockTypeName(entry.levelBlockData.blockType).empty());
    Check(!FeatureTypeName(entry.levelBlockData.featureType).empty());
  }
  std::set<BlockType> symbols;
  for (const LevelObjective& objective : level.levelObjectiveList) {
    Check(symbols.insert(objective.blockType).second);
    Check(!BlockTypeName(objective.blockType).empty());
  }
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

void CheckQuickAgreesWithStrict(std::string_view text) {
  const auto quick = ReadPlainLevel(text);
  if (!quick) return;
  LevelDefinition strict;
  try {
    strict = ParseLevelTextStrictly(text, "fuzz.json");
  } catch (const LevelError&) {
    std::abort();  // the quick reader took a level the strict reader rejects
  }
  Check(*quick == strict);
  Check(SameBits(quick->cameraZ, strict.cameraZ) && SameBits(quick->closestCameraClamp, strict.closestCameraClamp) &&
        SameBits(quick->farthestCameraClamp, strict.farthestCameraClamp));
  for (int axis = 0; axis < 3; ++axis) Check(SameBits(quick->levelPosition[axis], strict.levelPosition[axis]));
}

}  // namespace

// With TOOLKIT_FUZZ_SEEDS set to a folder, copies the shipped levels there as starting inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_watch::Install();
  if (const char* dir = std::getenv("TOOLKIT_FUZZ_SEEDS")) {
    std::filesystem::create_directories(dir);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TAPHEAP_CONTENT_DIR "/levels", ec)) {
      std::filesystem::copy_file(entry.path(), std::filesystem::path(dir) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LevelDefinition level;
  try {
    fuzz_watch::Bounded(size, [&] { level = ParseLevelText(text, "fuzz.json"); });
  } catch (const LevelError& e) {
    Check(std::string_view(e.what()).starts_with("fuzz.json: "));
    return 0;
  }
  CheckLevel(level);
  if (size <= LevelLimits::kMaxFileBytes) fuzz_watch::Bounded(size, [&] { CheckQuickAgreesWithStrict(text); });
  return 0;
}
