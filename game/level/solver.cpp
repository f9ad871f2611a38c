/*
 * Decides by depth-first search whether a position can still be won. SolveFrom gives the board to
 * a fresh Search, whose Run settles the cases that need no search; Dfs then plays each tap on a
 * copy of the board, in the order Moves sets, and drops branches that lose, break the reserve or
 * reach a position already found hopeless. StaticReason prunes both the start and the positions
 * below it. A search that ends without a win is a proof only if the budget did not stop it.
 */
#include "game/level/solver.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

struct Fingerprint {
  uint64_t a = 0, b = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Multiplying `b` first keeps two equal halves from cancelling to zero. Colliding hashes do no
// harm to the answer, as equality compares both halves.
struct FingerprintHash {
  size_t operator()(const Fingerprint& f) const { return static_cast<size_t>(f.a ^ (f.b * 0x9E3779B97F4A7C15ull)); }
};

// Two independent 64-bit mixes over the same words.
struct Hasher {
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  void Add(uint64_t word) {
    a = (a ^ word) * 0x100000001b3ull;
    a ^= a >> 29;
    b = (b + word + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    b ^= b >> 31;
  }
};

// Cells and symbols are left out because a tap never changes them, so fingerprints can be compared
// only between positions of one level. Each block gives three bits: 100 blocks make 300, which is
// four full words and 44 bits for the last one.
Fingerprint StateOf(const BoardSimulation& board) {
  Hasher h;
  uint64_t word = 0;
  int bits = 0;
  const auto push = [&](bool bit) {
    word = (word << 1) | (bit ? 1u : 0u);
    if (++bits == 64) {
      h.Add(word);
      word = 0;
      bits = 0;
    }
  };
  for (const BoardBlock& b : board.Blocks()) {
    push(b.onBoard);
    push(b.heldBy == FeatureType::Barrel);
    push(b.gumFinished);
  }
  h.Add(word);
  // The tray's length varies, so a marker stands before it and another after it, ahead of the
  // objective counts.
  h.Add(0xFFFF);
  for (BlockType t : board.Tray().Tray()) h.Add(static_cast<uint64_t>(t) + 1);
  h.Add(0xFFFE);
  // Clamped, so that an objective passed and one exactly met give the same state.
  for (const LevelObjective& o : board.Tray().Objectives()) h.Add(static_cast<uint64_t>(std::max(o.count, 0)));
  return {h.a, h.b};
}

int32_t CountInTray(const BoardSimulation& board, BlockType symbol) {
  int32_t n = 0;
  for (BlockType t : board.Tray().Tray()) n += t == symbol;
  return n;
}

// `fullest` is the tray size after the blocks arrive and before matches clear. `after` holds the
// tray once they have cleared, so the reserve cannot be tested from it.
struct Child {
  size_t block;
  BoardSimulation after;
  int32_t fullest;
};

// Every move from `board` with the position it leads to, in the order the search tries
// them: the built-in player's choice first, then by the fewest blocks left in the tray,
// then by the fewest objective blocks still to match, then in block order.
std::vector<Child> Moves(const BoardSimulation& board) {
  std::vector<Child> children;
  for (size_t i = 0; i < board.Blocks().size(); ++i) {
    if (!IsMove(board, i)) continue;
    BoardSimulation after = board;
    const int32_t fullest = after.Tap(i);
    children.push_back({i, std::move(after), fullest});
  }
  // Its candidates are the same blocks IsMove accepts, so the pick is one of the children.
  // ChooseTap returns a winning tap as soon as it meets one, which puts that tap first in the
  // search.
  const std::optional<size_t> pick = ChooseTap(board, [&](size_t i) { return board.IsExposed(i); });
  std::stable_sort(children.begin(), children.end(), [&](const Child& x, const Child& y) {
    const auto key = [&](const Child& c) {
      // False sorts before true, so the picked block leads. The sort must stay stable to leave
      // ties in block order.
      return std::tuple(pick != c.block, c.after.Tray().Tray().size(), c.after.Tray().RemainingObjectiveCount());
    };
    return key(x) < key(y);
  });
  return children;
}

class Search {
 public:
  explicit Search(const SolveOptions& options) : options_(options) {}

  SolveResult Run(const BoardSimulation& start) {
    SolveResult result;
    line_.clear();
    expanded_ = 0;
    outOfBudget_ = false;
    endedFull_ = endedReserve_ = endedStuck_ = false;
    deepest_ = 0;
    leastToMatch_ = start.Tray().RemainingObjectiveCount();
    if (start.Tray().Outcome() == TrayOutcome::Won) {
      result.verdict = Verdict::Winnable;
      result.fewestFreeSlots = options_.slotCount - static_cast<int32_t>(start.Tray().Tray().size());
      return result;
    }
    // Dfs tests only the positions its taps lead to, so the start is tested here.
    if (std::string reason = StaticReason(start); !reason.empty()) {
      result.verdict = Verdict::NotWinnable;
      result.reason = reason;
      return result;
    }
    const bool won = Dfs(start, options_.slotCount);
    result.states = expanded_;
    if (won) {
      result.verdict = Verdict::Winnable;
      result.line = line_;
      result.fewestFreeSlots = fewestOnLine_;
    } else if (outOfBudget_) {
      result.verdict = Verdict::Unknown;
      result.reason = "gave up after " + std::to_string(expanded_) + " states; the deepest line reached " +
                      std::to_string(deepest_) + " taps, the best left " + std::to_string(leastToMatch_) +
                      " objective blocks to match";
    } else {
      result.verdict = Verdict::NotWinnable;
      std::string endings;
      // A branch cut by StaticReason sets none of these flags, so `endings` can stay empty.
      if (endedFull_) endings += "the tray full";
      if (endedReserve_) endings += std::string(endings.empty() ? "" : " or ") + "fewer than " +
                                    std::to_string(options_.reserve) + " free slots";
      if (endedStuck_) endings += std::string(endings.empty() ? "" : " or ") + "no block left to tap";
      result.reason = "every line of taps ends with " + (endings.empty() ? std::string("no move") : endings) +
                      " before the objectives are met (" + std::to_string(expanded_) + " states searched)";
    }
    return result;
  }

 private:
  // On true, line_ holds the whole winning line, because no level pops its tap on the way out.
  // After a full search without a win, line_ is back as it was on entry. When the budget stops the
  // search the taps stay in line_, and Run does not read them.
  bool Dfs(const BoardSimulation& board, int32_t freeSoFar) {
    if (expanded_ >= options_.budget) {
      outOfBudget_ = true;
      return false;
    }
    if (options_.onState) options_.onState();
    ++expanded_;
    deepest_ = std::max(deepest_, static_cast<int32_t>(line_.size()));
    leastToMatch_ = std::min(leastToMatch_, board.Tray().RemainingObjectiveCount());
    std::vector<Child> children = Moves(board);
    if (children.empty()) endedStuck_ = true;
    for (Child& child : children) {
      // With 7 slots and a fullest tray of 5, this tap leaves 2 free; if the path had kept 3 until
      // now, pathFree becomes 2.
      const int32_t freeSlots = options_.slotCount - child.fullest;
      if (child.after.Tray().Outcome() == TrayOutcome::Lost) {
        endedFull_ = true;
        continue;
      }
      if (freeSlots < options_.reserve) {
        endedReserve_ = true;
        continue;
      }
      const int32_t pathFree = std::min(freeSoFar, freeSlots);
      line_.push_back(board.Blocks()[child.block].cell);
      if (child.after.Tray().Outcome() == TrayOutcome::Won) {
        fewestOnLine_ = pathFree;
        return true;
      }
      // The reserve is tested tap by tap and not against freeSoFar, so a dead state is dead
      // whichever path reaches it, and the path's minimum need not be part of the fingerprint.
      const Fingerprint state = StateOf(child.after);
      if (!dead_.contains(state)) {
        if (!StaticReason(child.after).empty()) {
          dead_.insert(state);
        } else {
          if (Dfs(child.after, pathFree)) return true;
          // A branch cut short by the budget proves nothing, so its state must not enter dead_.
          if (outOfBudget_) return false;
          dead_.insert(state);
        }
      }
      line_.pop_back();
    }
    return false;
  }

  SolveOptions options_;
  std::unordered_set<Fingerprint, FingerprintHash> dead_;  // fully searched, no win
  std::vector<engine::IVec3> line_;
  size_t expanded_ = 0;
  bool outOfBudget_ = false;
  bool endedFull_ = false, endedReserve_ = false, endedStuck_ = false;
  int32_t deepest_ = 0;
  int32_t leastToMatch_ = 0;
  int32_t fewestOnLine_ = 0;
};

}  // namespace

bool IsMove(const BoardSimulation& board, size_t i) { return board.CanTap(i) && board.IsExposed(i); }

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Winnable: return "winnable";
    case Verdict::NotWinnable: return "not winnable";
    case Verdict::Unknown: return "unknown";
  }
  return "unknown";
}

// Each objective is checked on its own, and the first that falls short is reported. A count of 4
// needs 6 blocks: (4 + 2) / 3 * 3. An empty answer does not mean the level can be won.
std::string StaticReason(const BoardSimulation& board) {
  for (const LevelObjective& objective : board.Tray().Objectives()) {
    if (objective.count <= 0) continue;
    // Blocks match in threes: meeting a count takes whole threes of the symbol.
    const int32_t needed = (objective.count + 2) / 3 * 3;
    // Blocks already in the tray count towards the threes.
    int32_t have = CountInTray(board, objective.blockType);
    int32_t locked = 0;
    for (const BoardBlock& b : board.Blocks()) {
      if (!b.onBoard || b.symbol != objective.blockType) continue;
      // A closed barrel with no block left beside it can never break.
      bool breakable = b.heldBy != FeatureType::Barrel;
      // Any block still on the board counts as a neighbour, even another closed barrel, so the
      // test calls a barrel locked only when nothing at all is beside it.
      for (const BoardBlock& other : board.Blocks())
        breakable = breakable || (other.onBoard && &other != &b && IsFaceAdjacent(other.cell, b.cell));
      breakable ? ++have : ++locked;
    }
    if (have < needed) {
      std::string reason = "objective " + std::string(BlockTypeName(objective.blockType)) + " " +
                           std::to_string(objective.count) + " needs " + std::to_string(needed) +
                           " blocks of the symbol (matches take three), but only " + std::to_string(have) +
                           " can reach the tray";
      if (locked > 0) reason += " (" + std::to_string(locked) + " more sit in barrels nothing can break)";
      return reason;
    }
  }
  return {};
}

// `options.slotCount` must match the board's own slot count: free slots are worked out from the
// option, while the board decides by its own when the tray is full.
SolveResult SolveFrom(const BoardSimulation& board, const SolveOptions& options) {
  return Search(options).Run(board);
}

SolveResult Solve(const LevelDefinition& level, const SolveOptions& options) {
  return SolveFrom(BoardSimulation::FromLevel(level, options.slotCount), options);
}
