// The difficulty players of levelcheck on shipped levels of each size: one seeded play
// per iteration. The careful player's look-ahead is what makes `levelcheck --table` slow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "game/level/level_file.h"
#include "tools/levelcheck/players.h"

namespace {

const LevelDefinition& Shipped(int number) {
  static std::map<int, LevelDefinition> levels;
  auto it = levels.find(number);
  if (it == levels.end()) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.json", number);
    it = levels.emplace(number, LoadLevelFile(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels" / name)).first;
  }
  return it->second;
}

void BM_Play(benchmark::State& state, Player player) {
  const LevelDefinition& level = Shipped(static_cast<int>(state.range(0)));
  int32_t play = 0, wins = 0;
  for (auto _ : state) wins += PlayOnce(player, level, 1, play++).won;
  state.counters["wins"] = benchmark::Counter(wins, benchmark::Counter::kAvgIterations);
  state.SetLabel(std::to_string(level.levelDataList.size()) + " blocks");
}

// 4x4x4, 5x5x5 and 6x6x6 heaps, and the 201-block one.
BENCHMARK_CAPTURE(BM_Play, greedy, Player::Greedy)->Arg(30)->Arg(60)->Arg(90)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Play, careful, Player::Careful)->Arg(30)->Arg(60)->Arg(90)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
