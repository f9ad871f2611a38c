// The solver over the game's rules: proofs both ways, the budget, the tap model, and
// the level checker and generator through their binaries.
#include "tools/levelcheck/solver.h"

#include "tools/levelcheck/players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/level/level_file.h"
#include "support/binary.h"
#include "support/sweep.h"

namespace {

using T = BlockType;

// With the defaults a block is plain and lies on the x axis: At(T::Heart, 4) is the cell (4, 0,
// 0).
LevelData At(T symbol, int x, int y = 0, int z = 0, FeatureType f = FeatureType::None) {
  return {{symbol, f}, {x, y, z}};
}

// Block i sits at x = i in a grid one cell high and deep, so every plain block has an open side
// and can be tapped from the start, in any order.
LevelDefinition Row(std::vector<T> symbols, std::vector<LevelObjective> objectives) {
  LevelDefinition level;
  level.gridLength = {static_cast<int>(symbols.size()), 1, 1};
  for (size_t i = 0; i < symbols.size(); ++i) level.levelDataList.push_back(At(symbols[i], static_cast<int>(i)));
  level.levelObjectiveList = std::move(objectives);
  return level;
}

// Replays a line with the game's rules and tells whether it wins.
bool LineWins(const LevelDefinition& level, const std::vector<engine::IVec3>& line) {
  // No slot count is passed, so a line found for another tray size has to be replayed separately,
  // as the first solver test does.
  BoardSimulation board = BoardSimulation::FromLevel(level);
  for (const engine::IVec3& cell : line) {
    std::optional<size_t> block;
    // A line names cells, while Tap takes an index. The onBoard test keeps a block that has
    // already left from matching its old cell.
    for (size_t i = 0; i < board.Blocks().size(); ++i)
      if (board.Blocks()[i].cell == cell && board.Blocks()[i].onBoard) block = i;
    // A cell without a block, or one that is no move yet, fails the whole line. Skipping it could
    // let a line with illegal taps pass.
    if (!block || !IsMove(board, *block)) return false;
    board.Tap(*block);
  }
  return board.Tray().Outcome() == TrayOutcome::Won;
}

TEST(Solver, FindsAWinningLineWhereTheGreedyPlayerLoses) {
  // Seven symbols in a row on a 4-slot tray: taking them in row order fills the tray.
  LevelDefinition level = Row({T::Heart, T::Sun, T::Star, T::Moon, T::Heart, T::Sun, T::Heart, T::Sun, T::Star,
                               T::Star},
                              {{T::Heart, 3}, {T::Sun, 3}, {T::Star, 3}});
  // In row order the first four taps are Heart, Sun, Star and Moon: four symbols, no match, four
  // slots taken. The single Moon can never match, but the other nine blocks make exactly three
  // threes, so a winning line exists.
  const SolveResult r = Solve(level, {.slotCount = 4});
  ASSERT_EQ(r.verdict, Verdict::Winnable) << r.reason;
  // The replay needs the same four slots the solver was given; LineWins would use the default
  // tray.
  BoardSimulation board = BoardSimulation::FromLevel(level, 4);
  for (const engine::IVec3& cell : r.line) {
    for (size_t i = 0; i < board.Blocks().size(); ++i)
      if (board.Blocks()[i].cell == cell && board.Blocks()[i].onBoard) board.Tap(i);
  }
  EXPECT_EQ(board.Tray().Outcome(), TrayOutcome::Won);
}

TEST(Solver, ProvesALevelNotWinnableAndSaysWhy) {
  struct Case {
    const char* name;
    LevelDefinition level;
    int32_t slots;
    const char* reason;
  };
  LevelDefinition locked = Row({T::Heart, T::Heart}, {{T::Heart, 3}});
  // Widened from two cells to five, so that cells 2 and 3 stay empty between the Hearts and the
  // barrel. The level has three Hearts in all, so only the barrel keeps the objective out of
  // reach.
  locked.gridLength = {5, 1, 1};
  locked.levelDataList.push_back(At(T::Heart, 4, 0, 0, FeatureType::Barrel));  // nothing beside it
  // The first three levels fail on the count of blocks that can reach the tray; a count of 4 is
  // rounded up to 6, two whole matches. The last has its three Hearts, but a match needs three
  // blocks in the tray and two taps already fill both slots.
  const Case cases[] = {
      {"two blocks for an objective of three", Row({T::Heart, T::Heart, T::Sun}, {{T::Heart, 3}}), 7,
       "objective Heart 3 needs 3 blocks of the symbol (matches take three), but only 2 can reach the tray"},
      {"a count of four takes two whole threes", Row({T::Heart, T::Heart, T::Heart, T::Heart}, {{T::Heart, 4}}), 7,
       "needs 6 blocks"},
      {"a barrel nothing can break", locked, 7, "1 more sit in barrels nothing can break"},
      {"every order fills the tray",
       Row({T::Heart, T::Sun, T::Star, T::Heart, T::Sun, T::Star, T::Heart, T::Sun, T::Star}, {{T::Heart, 3}}), 2,
       "every line of taps ends with the tray full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SolveResult r = Solve(c.level, {.slotCount = c.slots});
    EXPECT_EQ(r.verdict, Verdict::NotWinnable);
    // The reason is searched for a part of its text, so each case pins only the words that tell
    // its cause apart.
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

TEST(Solver, SaysUnknownWhenTheBudgetRunsOutAndHowFarItGot) {
  LevelDefinition level = Row({T::Heart, T::Sun, T::Star, T::Heart, T::Sun, T::Star, T::Heart, T::Sun, T::Star},
                              {{T::Heart, 3}});
  // The same row and tray are proven not winnable above. With three states the search cannot
  // finish that proof, so it must not claim the verdict.
  const SolveResult r = Solve(level, {.slotCount = 2, .budget = 3});
  EXPECT_EQ(r.verdict, Verdict::Unknown);
  EXPECT_NE(r.reason.find("gave up after 3 states"), std::string::npos) << r.reason;
  EXPECT_NE(r.reason.find("objective blocks to match"), std::string::npos) << r.reason;
}

TEST(Solver, TapsOnlyBlocksWithAFaceTowardAnEmptyCellOrTheOutside) {
  // A 3x3x3 cube: the centre is walled in until a face neighbour leaves.
  LevelDefinition level;
  level.gridLength = {3, 3, 3};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) level.levelDataList.push_back(At(x == 1 && y == 1 && z == 1 ? T::Heart : T::Sun, x, y, z));
  level.levelObjectiveList = {{T::Sun, 3}};
  BoardSimulation board = BoardSimulation::FromLevel(level);
  // Every cell of the cube is filled, so the loop finds both blocks and the zeros are only
  // starting values.
  size_t centre = 0, above = 0;
  for (size_t i = 0; i < board.Blocks().size(); ++i) {
    if (board.Blocks()[i].cell == engine::IVec3(1, 1, 1)) centre = i;
    if (board.Blocks()[i].cell == engine::IVec3(1, 2, 1)) above = i;
  }
  EXPECT_FALSE(IsMove(board, centre));
  EXPECT_TRUE(IsMove(board, above));
  // Taking (1, 2, 1) empties the cell that shares a face with the centre, which alone turns the
  // centre into a move.
  board.Tap(above);
  EXPECT_TRUE(IsMove(board, centre));
  // The cube's 26 outer blocks hold Sun: a win needs no buried block.
  EXPECT_EQ(Solve(level).verdict, Verdict::Winnable);
}

TEST(Solver, KeepsTheFreeSlotsItIsAskedToKeep) {
  LevelDefinition level = Row({T::Heart, T::Sun, T::Heart, T::Sun, T::Heart, T::Sun}, {{T::Heart, 3}, {T::Sun, 3}});
  // A match puts three blocks in the tray at once, so on seven slots 7 - 3 = 4 is the most that
  // can stay free: a reserve of 4 can be kept and one of 5 cannot.
  const SolveResult loose = Solve(level, {.reserve = 4});
  ASSERT_EQ(loose.verdict, Verdict::Winnable);
  EXPECT_GE(loose.fewestFreeSlots, 4);
  EXPECT_TRUE(LineWins(level, loose.line));
  EXPECT_EQ(Solve(level, {.reserve = 5}).verdict, Verdict::NotWinnable);  // three must sit in the tray
  const SolveResult proof = Solve(level);
  const Figures f = MeasureDifficulty(level, proof, {.plays = 20});
  EXPECT_EQ(f.trayPeak, 3);  // the best line holds one match's three and nothing else
  EXPECT_EQ(f.states, proof.states);
  EXPECT_EQ(f.taps, proof.line.size());
  // Exactly 1.0 is right here, since no order can lose: the tray holds at most two Hearts, two
  // Suns and the block that completes a match, five of seven slots.
  EXPECT_EQ(f.greedyWin, 1.0);
  EXPECT_EQ(f.carefulWin, 1.0);
}

TEST(Solver, ProvesAGumGroupWinsWithTheTapThatSendsItWhole) {
  constexpr FeatureType kGum = FeatureType::Gum;
  // The objective is one match of three, so the first match of that symbol wins.
  const auto level = [](engine::IVec3 size, std::vector<LevelData> blocks, T objective) {
    LevelDefinition l;
    l.gridLength = size;
    l.levelDataList = std::move(blocks);
    l.levelObjectiveList = {{objective, 3}};
    return l;
  };
  struct Case {
    const char* name;
    LevelDefinition level;
    size_t taps;
  };
  // One tap sends a whole gum group. In the last case two taps take the single Rockets and a third
  // sends Fire, Fire, Rocket, which completes the Rockets; the Fire at (4, 0, 4) stays behind.
  const Case cases[] = {
      {"a row of three, nothing else",
       level({3, 3, 3}, {At(T::Heart, 0, 0, 0, kGum), At(T::Heart, 1, 0, 0, kGum), At(T::Heart, 2, 0, 0, kGum)},
             T::Heart),
       1},
      {"an L of three", level({2, 2, 1}, {At(T::Heart, 0, 1, 0, kGum), At(T::Heart, 0, 0, 0, kGum),
                                          At(T::Heart, 1, 0, 0, kGum)},
                              T::Heart),
       1},
      {"two Rockets, then Fire, Fire, Rocket",
       level({5, 1, 5},
             {At(T::Rocket, 0, 0, 0), At(T::Rocket, 2, 0, 0), At(T::Fire, 0, 0, 2, kGum), At(T::Fire, 1, 0, 2, kGum),
              At(T::Rocket, 2, 0, 2, kGum), At(T::Fire, 4, 0, 4)},
             T::Rocket),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SolveResult r = Solve(c.level);
    ASSERT_EQ(r.verdict, Verdict::Winnable) << r.reason;
    // The length is compared exactly, so a line that wins with a needless tap fails. A line that
    // listed each block of a group would also fail the replay, because the rest have left with the
    // first.
    EXPECT_EQ(r.line.size(), c.taps);
    EXPECT_TRUE(LineWins(c.level, r.line));
  }
}

// Every shipped level is proven winnable with a line that replays to a win.
TEST(ShippedLevelsSolved, EveryLevelHasAWinningLine) {
  for (const LevelFile& file : LoadLevelDirectory(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels")) {
    SCOPED_TRACE(file.path.string());
    const SolveResult r = Solve(file.definition);
    // ASSERT ends the test at the first level without a proof, so later levels are not looked at
    // in that run.
    ASSERT_EQ(r.verdict, Verdict::Winnable) << r.reason;
    EXPECT_TRUE(LineWins(file.definition, r.line));
  }
}

// The shipped sequence against the greedy player: trivial first levels, a falling
// stretch with a peak every fifth level and a rest after it, then a hard tail that still
// lets a greedy player through sometimes; the careful player always does better.
TEST(ShippedLevelsSolved, TheGreedyPlayerMeetsTheCurve) {
  if (tapheap_test::kSampled) GTEST_SKIP() << "a statistical sweep of the content: the normal build runs it";
  constexpr int32_t kPlays = 100;  // the seeds levelcheck --table uses
  const std::vector<LevelFile> files = LoadLevelDirectory(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels");
  // The fixed ranges below read up to level 40, and the tail from level 41 on must not be empty,
  // so a short directory has to stop the test here.
  ASSERT_GE(files.size(), 100u);
  std::vector<double> greedy(files.size());
  // greedy[i] stands for level i + 1, which relies on the files being loaded in level order.
  for (size_t i = 0; i < files.size(); ++i) greedy[i] = WinRate(Player::Greedy, files[i].definition, kPlays);
  const auto mean = [&](size_t from, size_t to) {  // levels from..to, 1-based, inclusive
    double sum = 0;
    for (size_t i = from - 1; i < to; ++i) sum += greedy[i];
    return sum / static_cast<double>(to - from + 1);
  };
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(greedy[i], 1.0) << "level " << i + 1 << " is not trivial";
  // Levels 11 to 14 and 36 to 39 each lie between two fifth levels, so no peak pulls these means
  // down. The ranges of ten below hold two fifth levels each and so compare like with like.
  EXPECT_GE(mean(11, 14), 0.85);
  EXPECT_LE(mean(36, 39), 0.75);
  EXPECT_GT(mean(11, 20), mean(21, 30));
  EXPECT_GT(mean(21, 30), mean(31, 40));
  // Every fifth level from 15 on is a peak: harder than the level before it and the rest after it.
  for (size_t peak = 15; peak <= files.size(); peak += 5) {
    // For peak 15 this compares greedy[14] with greedy[13], level 14; the check below takes
    // greedy[15], level 16. A peak on the last level has no level after it, hence the guard.
    EXPECT_LT(greedy[peak - 1], greedy[peak - 2]) << "level " << peak << " is no peak";
    if (peak < files.size()) {
      EXPECT_LT(greedy[peak - 1], greedy[peak]) << "no rest after level " << peak;
    }
  }
  // Sorted as a copy, because the loop at the end still reads greedy by level number.
  std::vector<double> tail(greedy.begin() + 40, greedy.end());
  std::sort(tail.begin(), tail.end());
  // The middle of the sorted rates: with 100 files the tail has 60, and tail[30] at 0.60 or less
  // means at least 31 levels are that hard.
  EXPECT_LE(tail[tail.size() / 2], 0.60);
  EXPECT_GE(std::count_if(tail.begin(), tail.end(), [](double g) { return g < 0.40; }), 10);
  EXPECT_GE(tail.front(), 0.05);
  // The careful player on a sample of the harder levels (it is slower).
  for (size_t i = 10; i < files.size(); i += 9) {
    // A careful player cannot beat a rate of 1.0, so such a level would tell nothing.
    if (greedy[i] == 1.0) continue;
    // Thirty plays against a hundred give a rough rate, so 0.1 is allowed for chance: a greedy
    // rate of 0.55 asks for more than 0.45, at least 14 wins of 30.
    EXPECT_GT(WinRate(Player::Careful, files[i].definition, 30), greedy[i] - 0.1) << "level " << i + 1;
  }
}

// Runs the built tools through the shell as a user would, and gives the tests their exit status
// and both output streams.
class ToolBinaries : public tapheap_test::BinaryTest {
 protected:
  // Each argument is quoted, so paths with spaces stay whole. Input comes from /dev/null, so a
  // tool that reads it meets the end at once instead of hanging. Every call overwrites out.txt and
  // err.txt; the Result holds their text, so earlier results stay valid.
  tapheap_test::Result Tool(const std::string& binary, const std::vector<std::string>& args) {
    std::string cmd = tapheap_test::Quote(binary);
    for (const std::string& a : args) cmd += " " + tapheap_test::Quote(a);
    cmd += " >" + tapheap_test::Quote(P("out.txt")) + " 2>" + tapheap_test::Quote(P("err.txt")) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    // WEXITSTATUS means something only after a normal exit; otherwise -1 matches none of the
    // statuses the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tapheap_test::ReadFile(dir / "out.txt"),
            tapheap_test::ReadFile(dir / "err.txt")};
  }
  // A well-formed level that cannot be won, with two Hearts for a count of three. It serves as the
  // unwinnable level and as the hand-made file that must survive byte for byte.
  const std::string kTwoHearts = R"({"levelObjectiveList": [{"blockType": "Heart", "count": 3}],
    "gridLength": {"x": 3, "y": 1, "z": 1},
    "levelDataList": [
      {"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 0, "y": 0, "z": 0}},
      {"levelBlockData": {"blockType": "Heart"}, "gridIndex": {"x": 1, "y": 0, "z": 0}},
      {"levelBlockData": {"blockType": "Sun"}, "gridIndex": {"x": 2, "y": 0, "z": 0}}]})";
};

// The exit status tells the outcomes apart: 0 for a winnable level, 1 for a readable level that is
// not winnable, 2 for a file that cannot be read as a level.
TEST_F(ToolBinaries, LevelcheckReportsWinnableNotWinnableAndBadFiles) {
  std::filesystem::create_directories(dir / "levels");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool starts.
  std::ofstream(dir / "levels" / "01.json") << kTwoHearts;
  auto r = Tool(TAPHEAP_LEVELCHECK, {P("levels")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("not winnable: objective Heart 3 needs 3 blocks"), std::string::npos) << r.out;

  // Replaces the same file. "Hearts" is not a symbol, and the error must give the file, the path
  // to the field and the bad value.
  std::ofstream(dir / "levels" / "01.json") << R"({"levelObjectiveList": [], "gridLength": {"x": 1, "y": 1, "z": 1},
    "levelDataList": [{"levelBlockData": {"blockType": "Hearts"}, "gridIndex": {"x": 0, "y": 0, "z": 0}}]})";
  r = Tool(TAPHEAP_LEVELCHECK, {P("levels")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("01.json: levelDataList[0].levelBlockData.blockType"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Hearts"), std::string::npos) << r.err;

  r = Tool(TAPHEAP_LEVELCHECK, {"--line", TAPHEAP_CONTENT_DIR "/levels/001.json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("winnable in 3 taps"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line: ("), std::string::npos) << r.out;

  r = Tool(TAPHEAP_LEVELCHECK, {"--help"});
  EXPECT_NE(r.out.find("walled in on all six sides"), std::string::npos) << r.out;
}

TEST_F(ToolBinaries, LevelcheckPrintsATableAndDrawsThePlot) {
  auto r = Tool(TAPHEAP_LEVELCHECK, {"--table", "--plays", "20", "--plot", P("curve.png"),
                                     TAPHEAP_CONTENT_DIR "/levels/001.json", TAPHEAP_CONTENT_DIR "/levels/013.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("greedy"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("careful"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("states/taps"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("001.json"), std::string::npos) << r.out;
  const std::string png = tapheap_test::ReadFile(dir / "curve.png");
  // ASSERT, because substr below throws on an empty string. A PNG starts with one non-text byte,
  // so the letters begin at index 1.
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The parent folder does not exist, so the plot cannot be written, and that alone must give
  // status 2 although the level itself is winnable.
  r = Tool(TAPHEAP_LEVELCHECK, {"--plot", P("no/such/dir/curve.png"), TAPHEAP_CONTENT_DIR "/levels/001.json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("curve.png: cannot write the plot"), std::string::npos) << r.err;
}

TEST_F(ToolBinaries, LevelgenWritesProvenLevelsAndNeverOverwritesHandMadeOnes) {
  const std::vector<std::string> params = {"--lattice", "3x3x3", "--blocks", "18", "--symbols", "4",
                                           "--objectives", "9", "--objective-symbols", "3", "--seed", "5"};
  // The order matters: args[1] is the output path and args[5] the value of --blocks, and both are
  // replaced by index below.
  std::vector<std::string> args = {"--out", P("gen.json")};
  args.insert(args.end(), params.begin(), params.end());
  auto r = Tool(TAPHEAP_LEVELGEN, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const LevelDefinition made = LoadLevelFile(dir / "gen.json");
  EXPECT_EQ(made.levelDataList.size(), 18u);
  EXPECT_EQ(Solve(made).verdict, Verdict::Winnable);
  EXPECT_NE(tapheap_test::ReadFile(dir / "generated.tsv").find("gen.json\t"), std::string::npos);
  EXPECT_EQ(Tool(TAPHEAP_LEVELGEN, args).status, 0);  // its own, unedited: may be remade

  // A trailing line break leaves the JSON valid, so the refusal comes from the changed content and
  // not from a parse error.
  std::ofstream(dir / "gen.json", std::ios::app) << "\n";  // edited by hand
  r = Tool(TAPHEAP_LEVELGEN, args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("was edited since levelgen made it"), std::string::npos) << r.err;

  std::ofstream(dir / "hand.json") << kTwoHearts;
  args[1] = P("hand.json");
  r = Tool(TAPHEAP_LEVELGEN, args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("hand.json: exists and was not made by levelgen"), std::string::npos) << r.err;
  // The error alone is not enough: the file must also be untouched.
  EXPECT_EQ(tapheap_test::ReadFile(dir / "hand.json"), kTwoHearts);

  // A new path, so that the refusal to overwrite cannot hide the parameter error. 20 blocks would
  // be six matches and two left over.
  args[1] = P("other.json");
  args[5] = "20";  // --blocks
  r = Tool(TAPHEAP_LEVELGEN, args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--blocks: 20 must be a multiple of 3"), std::string::npos) << r.err;
}

}  // namespace
