// levelcheck: loads level files and solves each one with the game's own rules
// (game/rules through BoardSimulation) on a tray of 7 slots.
//
//   levelcheck [--slots N] [--budget N] [--line] [DIR or FILE ...]
//   levelcheck --table [--plays N] [DIR or FILE ...]   greedy and careful win rates, tray peak, effort
//   levelcheck --plot FILE.png [DIR or FILE ...]
//
// Without paths it checks the shipped levels. One line per level; exit 0 when every
// level loads and is proven winnable, 1 when a level is not winnable or unknown within
// the budget, 2 when a level does not load (or the command line is wrong).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/paths.h"
#include "game/level/level_file.h"
#include "game/level/tray_simulation.h"
#include "tools/levelcheck/players.h"
#include "tools/levelcheck/plot.h"
#include "tools/levelcheck/solver.h"

namespace {

std::string Lattice(engine::IVec3 size) {
  return std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z);
}

std::string Cell(engine::IVec3 c) {
  return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
}

// Hints about levels that load and may still play badly.
std::vector<std::string> Warnings(const LevelDefinition& level) {
  std::vector<std::string> warnings;
  if (level.showTutorialZoom && !level.useCameraRotation) {
    warnings.push_back("showTutorialZoom is set but useCameraRotation is not: the zoom hint cannot be completed");
  }
  // Blocks are counted per symbol whatever their feature, so barrelled and gummed blocks count
  // too. The ordered map gives the warnings the same symbol order on each run.
  std::map<BlockType, int32_t> blocks;
  for (const LevelData& data : level.levelDataList) blocks[data.levelBlockData.blockType]++;
  for (const auto& [symbol, count] : blocks) {
    // Matches take three blocks at a time: 7 blocks leave 7 % 3 = 1 over and give a warning, 6
    // blocks do not.
    if (count % 3 != 0) {
      warnings.push_back(std::string(BlockTypeName(symbol)) + " has " + std::to_string(count) +
                         (count == 1 ? " block" : " blocks") + ", not a multiple of 3");
    }
  }
  return warnings;
}

struct LevelCounts {
  size_t symbols = 0;
  int32_t barrels = 0, gums = 0;
  int64_t objectives = 0;  // up to 14 objectives of up to 2^31 - 1 each
};

LevelCounts CountsOf(const LevelDefinition& level) {
  LevelCounts c;
  std::map<BlockType, int32_t> symbols;
  for (const LevelData& data : level.levelDataList) {
    symbols[data.levelBlockData.blockType]++;
    // The comparison yields 0 or 1, so adding it counts the matching blocks.
    c.barrels += data.levelBlockData.featureType == FeatureType::Barrel;
    c.gums += data.levelBlockData.featureType == FeatureType::Gum;
  }
  c.symbols = symbols.size();
  for (const LevelObjective& objective : level.levelObjectiveList) c.objectives += objective.count;
  return c;
}

// Runs `work(i)` for i in [0, n) on `jobs` threads.
template <class Work>
void Parallel(size_t n, unsigned jobs, Work work) {
  // The shared counter hands each index to exactly one thread, so a slow item holds up only the
  // thread that works on it.
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  // Even with `jobs` at 0 one thread starts. An exception that leaves a thread's function ends the
  // program, so `work` has to deal with its own failures.
  for (unsigned t = 0; t < std::max(1u, jobs); ++t)
    threads.emplace_back([&] {
      // Each thread draws one index past the end before it stops: with n = 3 and two threads,
      // `next` ends at 5.
      for (size_t i = next++; i < n; i = next++) work(i);
    });
  // The threads use this function's locals by reference, so it must not return before they finish.
  // Joining also makes what they wrote visible to the caller.
  for (std::thread& t : threads) t.join();
}

std::string Percent(double share) {
  char text[16];
  // `share` runs from 0 to 1 and is rounded to a whole percent. With many plays a rate of 0.996
  // prints as "100%", so that text does not prove that every play won.
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Solves level files with the game's own rules: each level is proven winnable (with a winning "
               "line of taps), proven not winnable (every state searched), or unknown within the budget."};
  app.footer(std::string("\nWhat a player can tap: ") + kTapModel +
             "\n\nDifficulty figures (--table, --plot), over --plays seeded plays per player (the same seeds every "
             "run, so the figures are reproducible): the win rate of a greedy player (a tap that wins at once; "
             "never one that loses at once; otherwise the tap that leaves the fewest objective blocks to match, "
             "then the shortest tray, then one whose symbol is already in the tray; other ties at random) and of "
             "a careful one (the greedy player's " + std::to_string(kCarefulBreadth) + " best taps followed " +
             std::to_string(kCarefulLookAhead) + " taps deep); the tray's fullest point along the best line (the "
             "line that keeps the tray emptiest, counted after a tap's arrivals and before its match vanishes); "
             "the search's effort, states searched against the taps of the line found.\n\nExit status: 0 every level proven winnable; 1 a level is not "
             "winnable or unknown; 2 a level file does not load or the command line is wrong.");
  std::vector<std::string> paths;
  int32_t slots = kDefaultTraySlotCount;
  // The defaults are read from the option structs, so the tool follows when those change.
  size_t budget = SolveOptions{}.budget;
  int32_t plays = FigureOptions{}.plays;
  bool table = false, showLine = false;
  std::string plot;
  // hardware_concurrency() may return 0 when the count is unknown; the floor of 1 also keeps the
  // default inside the range that --jobs accepts.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("paths", paths, "level directories or files (default: the shipped levels)");
  app.add_option("--slots", slots, "tray slots")->check(CLI::Range(1, 1000));
  app.add_option("--budget", budget, "states searched per level before the answer is unknown")
      ->check(CLI::Range(size_t{1}, size_t{100'000'000}));
  app.add_flag("--line", showLine, "print the winning line of taps (cells in order)");
  app.add_flag("--table", table, "print the difficulty figures, one row per level");
  app.add_option("--plot", plot, "draw the difficulty figures of the sequence into this PNG file");
  app.add_option("--plays", plays, "seeded plays per player and level for the figures")->check(CLI::Range(1, 100000));
  app.add_option("--jobs", jobs, "levels solved at the same time")->check(CLI::Range(1u, 256u));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as a ParseError too, with exit code 0. Its other codes are folded into
    // 2, because 1 already stands for a level that is not proven.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (paths.empty()) paths.push_back((engine::Paths::ContentDir() / "levels").string());

  bool loadFailed = false;
  std::vector<std::filesystem::path> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    // The overload with an error code does not throw. A path that does not exist counts as no
    // directory and goes on as a file, where loading has to report it.
    if (std::filesystem::is_directory(path, ec)) {
      try {
        for (auto& file : ListLevelFiles(path)) files.push_back(file);
      } catch (const LevelError& e) {
        std::cerr << "error: " << e.what() << "\n";
        // A failure is only remembered here, so the remaining paths are still checked and
        // reported; it decides the exit status at the very end.
        loadFailed = true;
      }
    } else {
      files.emplace_back(path);
    }
  }
  std::vector<LevelFile> levels;
  for (const auto& file : files) {
    try {
      levels.push_back({file, LoadLevelFile(file)});
    } catch (const LevelError& e) {
      std::cerr << "error: " << e.what() << "\n";
      loadFailed = true;
    }
  }

  const bool figuresWanted = table || !plot.empty();
  // Both vectors get their full size before the threads start. Each task then writes only to its
  // own index, which needs no lock, and the report can follow the order of the levels however the
  // solves finish.
  std::vector<SolveResult> results(levels.size());
  std::vector<Figures> figures(levels.size());
  Parallel(levels.size(), jobs, [&](size_t i) {
    results[i] = Solve(levels[i].definition, SolveOptions{slots, 0, budget});
    if (figuresWanted) {
      FigureOptions options;
      options.slotCount = slots;
      options.plays = plays;
      // The figures run further searches per level, so their budget is capped at the default of
      // FigureOptions: --budget 1000 gives 1000, --budget 200000 gives 50000.
      options.budget = std::min<size_t>(budget, FigureOptions{}.budget);
      // Reads results[i], so the solve above has to come first within the same task.
      figures[i] = MeasureDifficulty(levels[i].definition, results[i], options);
    }
  });

  bool unproven = false;
  if (table) {
    std::printf("%-28s %-7s %6s %7s %7s %4s %6s %7s %9s %14s  %s\n", "level", "lattice", "blocks", "symbols",
                "barrels", "gums", "greedy", "careful", "tray peak", "states/taps", "verdict");
  }
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelDefinition& level = levels[i].definition;
    const LevelCounts c = CountsOf(level);
    const SolveResult& r = results[i];
    // One unproven level is enough to set this, and no later level clears it.
    unproven |= r.verdict != Verdict::Winnable;
    if (table) {
      const Figures& f = figures[i];
      const std::string effort = std::to_string(f.states) + "/" + std::to_string(f.taps);
      // The column widths repeat those of the heading and must change together with them. The
      // temporary strings behind c_str() live until the printf call has ended.
      std::printf("%-28s %-7s %6zu %7zu %7d %4d %6s %7s %9s %14s  %s\n", levels[i].path.string().c_str(),
                  Lattice(level.gridLength).c_str(), level.levelDataList.size(), c.symbols, c.barrels, c.gums,
                  Percent(f.greedyWin).c_str(), Percent(f.carefulWin).c_str(),
                  f.trayPeak < 0 ? "-" : std::to_string(f.trayPeak).c_str(),
                  r.verdict == Verdict::Winnable ? effort.c_str() : "-", VerdictName(r.verdict));
      // Table rows stand alone: the winning line and the warnings are printed only in the other
      // format.
      continue;
    }
    std::cout << levels[i].path.string() << "  lattice " << Lattice(level.gridLength) << "  symbols " << c.symbols
              << "  blocks " << level.levelDataList.size() << "  barrels " << c.barrels << "  gums " << c.gums
              << "  objectives " << c.objectives << "  " << VerdictName(r.verdict);
    if (r.verdict == Verdict::Winnable) {
      std::cout << " in " << r.line.size() << " taps (" << r.states << " states)";
    } else {
      // A verdict other than winnable carries its explanation in `reason`, and there is no line to
      // show.
      std::cout << ": " << r.reason;
    }
    std::cout << "\n";
    if (showLine && r.verdict == Verdict::Winnable) {
      std::cout << "  line:";
      for (const engine::IVec3& cell : r.line) std::cout << " " << Cell(cell);
      std::cout << "\n";
    }
    for (const std::string& warning : Warnings(level)) std::cout << "  warning: " << warning << "\n";
  }

  if (!plot.empty() && !levels.empty()) {
    PlotSeries greedy{"greedy player's win rate (%)", 0, 100, {}};
    PlotSeries careful{"careful player's win rate (%)", 0, 100, {}};
    // The panel ends at the tray size, so a curve that touches the top means a tray that was full
    // at some moment.
    PlotSeries peak{"tray's fullest point along the best line (blocks)", 0, static_cast<double>(slots), {}};
    // The scale starts at 4 and grows with the highest value below, so a sequence with little
    // effort is not stretched over the whole panel.
    PlotSeries effort{"search effort: states searched per tap of the line", 0, 4, {}};
    std::vector<PlotMark> marks;
    bool barrel = false, gum = false, both = false, zoom = false;
    size_t deepest = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
      const Figures& f = figures[i];
      greedy.values.push_back(f.greedyWin * 100);
      careful.values.push_back(f.carefulWin * 100);
      // An unknown peak is -1, which lies below the panel's low of 0 and so becomes a gap in the
      // curve.
      peak.values.push_back(f.trayPeak);
      // 120 states for a line of 40 taps give 3. Without a line there are no taps to divide by,
      // and -1 leaves a gap.
      effort.values.push_back(f.taps ? static_cast<double>(f.states) / static_cast<double>(f.taps) : -1);
      effort.high = std::max(effort.high, effort.values.back());
      const LevelDefinition& level = levels[i].definition;
      const LevelCounts c = CountsOf(level);
      // The number is the position among the levels that loaded; a file that failed to load takes
      // no number.
      const int number = static_cast<int>(i) + 1;
      // The marks test the flags before the flags are updated below, so each feature is marked
      // once, at its first level. A level that brings in barrels and gum together gets all three
      // marks.
      if (c.barrels && !barrel) marks.push_back({number, "barrels"});
      if (c.gums && !gum) marks.push_back({number, "gum"});
      if (c.barrels && c.gums && !both) marks.push_back({number, "barrels and gum"});
      if (level.showTutorialZoom && !zoom) marks.push_back({number, "zoom"});
      barrel |= c.barrels > 0;
      gum |= c.gums > 0;
      both |= c.barrels > 0 && c.gums > 0;
      zoom |= level.showTutorialZoom;
      const size_t depth = static_cast<size_t>(std::max({level.gridLength.x, level.gridLength.y, level.gridLength.z}));
      // Marks a lattice whose longest side beats all earlier ones, from 5 upwards: sides of 3, 4,
      // 5, 5, 6 mark the first 5 and the 6.
      if (depth > deepest && depth >= 5) marks.push_back({number, Lattice(level.gridLength)});
      deepest = std::max(deepest, depth);
    }
    try {
      WritePlot(plot, "Difficulty of " + std::to_string(levels.size()) + " levels", {greedy, careful, peak, effort}, marks);
      std::cout << "plot written to " << plot << "\n";
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      // A plot that cannot be written ends with 2 even when every level was proven.
      return 2;
    }
  }
  // A load failure outranks an unproven level, so a run with both exits with 2.
  if (loadFailed) return 2;
  return unproven ? 1 : 0;
}
