/*
 * Plays levels by trying taps on copies of the board and ranking the results. The greedy player
 * takes the first of the ranking; the careful one follows the top few through a recursion that
 * ranks again at each step and scores where it stops. One random generator runs through a whole
 * play, so the result depends on the seed, the play's index and the order of the draws. The win
 * rate is the share of such plays that win.
 */
#include "tools/levelcheck/players.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "tools/levelcheck/solver.h"

namespace {

// `block` indexes the board before the tap, `after` is the board that follows it.
struct Option {
  size_t block;
  BoardSimulation after;
  int32_t fullest;
};

bool InTray(const BoardSimulation& board, BlockType symbol) {
  const auto& tray = board.Tray().Tray();
  return std::find(tray.begin(), tray.end(), symbol) != tray.end();
}

// Every move from `board`, best first by the greedy player's preferences; equal ones in
// a random order.
std::vector<Option> Ranked(const BoardSimulation& board, std::mt19937_64& random) {
  std::vector<Option> options;
  for (size_t i = 0; i < board.Blocks().size(); ++i) {
    if (!IsMove(board, i)) continue;
    BoardSimulation after = board;
    const int32_t fullest = after.Tap(i);
    options.push_back({i, std::move(after), fullest});
  }
  // Shuffling before a stable sort is what makes ties random: options with equal keys keep their
  // shuffled order.
  std::shuffle(options.begin(), options.end(), random);
  const auto key = [&](const Option& o) {
    const TrayOutcome outcome = o.after.Tray().Outcome();
    // false sorts before true, so wins come first and losses fall behind the other taps.
    return std::tuple(outcome != TrayOutcome::Won, outcome == TrayOutcome::Lost,
                      o.after.Tray().RemainingObjectiveCount(), o.after.Tray().Tray().size(),
                      !InTray(board, board.Blocks()[o.block].symbol));
  };
  std::stable_sort(options.begin(), options.end(), [&](const Option& a, const Option& b) { return key(a) < key(b); });
  return options;
}

constexpr double kWin = 1e6, kLoss = -1e6;

// How good a position is when the look-ahead stops there.
double Judge(const BoardSimulation& board) {
  const auto& tray = board.Tray().Tray();
  int32_t distinct = 0;
  // Counts runs of equal neighbours: a tray A A B has 2.
  for (size_t i = 0; i < tray.size(); ++i) distinct += i == 0 || tray[i] != tray[i - 1];
  // With 9 objective blocks left and that tray of 3, the score is -(90 + 9 + 4) = -103, far from
  // both kWin and kLoss.
  return -(10.0 * board.Tray().RemainingObjectiveCount() + 3.0 * static_cast<double>(tray.size()) + 2.0 * distinct);
}

// The best a line of at most `depth` more taps from `board` can end in.
double LookAhead(const BoardSimulation& board, int depth, std::mt19937_64& random) {
  // A win on the first tap scores 1000002, on the third 1000000.
  if (board.Tray().Outcome() == TrayOutcome::Won) return kWin + depth;  // sooner is better
  if (board.Tray().Outcome() == TrayOutcome::Lost) return kLoss;
  if (depth == 0) return Judge(board);
  std::vector<Option> options = Ranked(board, random);
  if (options.empty()) return kLoss;  // stuck: nothing left to tap
  double best = kLoss;
  for (size_t k = 0; k < options.size() && k < static_cast<size_t>(kCarefulBreadth); ++k)
    best = std::max(best, LookAhead(options[k].after, depth - 1, random));
  return best;
}

}  // namespace

const char* PlayerName(Player player) { return player == Player::Greedy ? "greedy" : "careful"; }

std::optional<size_t> NextTap(Player player, const BoardSimulation& board, std::mt19937_64& random) {
  std::vector<Option> options = Ranked(board, random);
  if (options.empty()) return std::nullopt;
  if (player == Player::Greedy) return options.front().block;
  size_t pick = 0;
  double best = -std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < options.size() && k < static_cast<size_t>(kCarefulBreadth); ++k) {
    // The option already includes one tap, hence the - 1.
    const double value = LookAhead(options[k].after, kCarefulLookAhead - 1, random);
    // Only a strictly better value replaces the pick, so ties go to the better ranked tap.
    if (value > best) {
      best = value;
      pick = k;
    }
  }
  return options[pick].block;
}

PlayStats PlayOnce(Player player, const LevelDefinition& level, uint64_t seed, int32_t index, int32_t slotCount) {
  // Seed 1 and index 5 give 1000008; both players get the same seeds.
  std::mt19937_64 random(seed * 1000003u + static_cast<uint64_t>(index));
  BoardSimulation board = BoardSimulation::FromLevel(level, slotCount);
  PlayStats stats;
  while (board.Tray().Outcome() == TrayOutcome::Playing) {
    const std::optional<size_t> tap = NextTap(player, board, random);
    // A board with no move left ends the play, which then counts as not won.
    if (!tap) break;
    stats.fullestTray = std::max(stats.fullestTray, board.Tap(*tap));
    ++stats.taps;
  }
  stats.won = board.Tray().Outcome() == TrayOutcome::Won;
  return stats;
}

double WinRate(Player player, const LevelDefinition& level, int32_t plays, uint64_t seed, int32_t slotCount) {
  if (plays <= 0) return 0;
  int32_t wins = 0;
  for (int32_t p = 0; p < plays; ++p) wins += PlayOnce(player, level, seed, p, slotCount).won;
  return static_cast<double>(wins) / plays;
}
