#include "game/level/tray_simulation.h"

#include <map>
#include <tuple>

std::vector<BlockType> TrayOrder(const std::vector<BlockType>& sequence) {
  return TrayOrder(sequence, [](BlockType symbol) { return symbol; });
}

TrayMatch CountTrayMatches(std::span<const BlockType> tray, int32_t slotCount) {
  return CountTrayMatches(slotCount, [&](int32_t i) -> std::optional<BlockType> {
    if (i < 0 || static_cast<size_t>(i) >= tray.size()) return std::nullopt;
    return tray[i];
  });
}

TraySimulation::TraySimulation(std::vector<LevelObjective> objectives, int32_t slotCount)
    : objectives_(std::move(objectives)), slotCount_(slotCount) {}

ArrivalResult TraySimulation::Arrive(BlockType symbol) {
  if (!Accepts()) return ArrivalResult::Refused;
  --addingCount_;
  if (static_cast<int64_t>(tray_.size()) >= slotCount_) return ArrivalResult::Dropped;
  tray_.push_back(symbol);
  tray_ = TrayOrder(tray_);
  if (addingCount_ == 0) {
    const TrayMatch match = CountTrayMatches(tray_, slotCount_);
    if (match.found) {
      resolving_ = true;
      pendingRuns_ = match.count;
    } else {
      ControlWinLose();
    }
  }
  return ArrivalResult::Placed;
}

void TraySimulation::FinishResolution() {
  if (!resolving_) return;
  const size_t matched = std::min(tray_.size(), static_cast<size_t>(pendingRuns_) * 3);
  for (size_t i = 0; i < matched; ++i) Match(tray_[i]);
  tray_.erase(tray_.begin(), tray_.begin() + static_cast<std::ptrdiff_t>(matched));
  tray_ = TrayOrder(tray_);
  resolving_ = false;
  pendingRuns_ = 0;
  ControlWinLose();
}

ArrivalResult TraySimulation::Tap(BlockType symbol) {
  SetAddingCount(1);
  const ArrivalResult result = Arrive(symbol);
  FinishResolution();
  return result;
}

int32_t TraySimulation::RemainingObjectiveCount() const {
  int32_t total = 0;
  for (const LevelObjective& objective : objectives_) total += std::max(objective.count, 0);
  return total;
}

void TraySimulation::Match(BlockType symbol) {
  ++matchedBlocks_;
  // A block whose objective is already met is not counted at all.
  for (LevelObjective& objective : objectives_) {
    if (objective.blockType != symbol) continue;
    if (objective.count <= 0) return;
    --objective.count;
  }
  ++income_;
}

void TraySimulation::ControlWinLose() {
  if (outcome_ != TrayOutcome::Playing) return;
  const bool allMet = std::all_of(objectives_.begin(), objectives_.end(),
                                  [](const LevelObjective& o) { return o.count <= 0; });
  if (allMet) {
    outcome_ = TrayOutcome::Won;
  } else if (slotCount_ < 1 || static_cast<int64_t>(tray_.size()) >= slotCount_) {
    outcome_ = TrayOutcome::Lost;
  }
}

namespace {

using CellKey = std::tuple<int32_t, int32_t, int32_t>;

CellKey Key(engine::IVec3 c) { return {c.x, c.y, c.z}; }

int64_t SquaredDistance(engine::IVec3 a, engine::IVec3 b) {
  const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
  return dx * dx + dy * dy + dz * dz;
}

struct BoardBlock {
  BlockType symbol;
  FeatureType feature;  // the feature that still holds the block
  bool hasGum;          // carries a gum feature, finished or not
  bool gumFinished = false;
  bool barrelBroken = false;
  bool onBoard = true;
  engine::IVec3 cell;
  std::vector<size_t> gumLinks;  // face-adjacent gums, in block order
};

// One attempt at a level: the heap and the tray.
class Board {
 public:
  Board(const LevelDefinition& level, const PlayOptions& options)
      : tray_(level.levelObjectiveList, options.slotCount), gridLength_(level.gridLength) {
    for (size_t i = 0; i < level.levelDataList.size(); ++i) {
      const LevelData& data = level.levelDataList[i];
      const FeatureType feature = data.levelBlockData.featureType;
      blocks_.push_back({data.levelBlockData.blockType, feature, feature == FeatureType::Gum,
                         false, false, true, data.gridIndex, {}});
      owner_.emplace(Key(data.gridIndex), i);
    }
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (!blocks_[i].hasGum) continue;
      for (size_t j = 0; j < blocks_.size(); ++j) {
        if (j != i && blocks_[j].hasGum && SquaredDistance(blocks_[i].cell, blocks_[j].cell) == 1) {
          blocks_[i].gumLinks.push_back(j);
        }
      }
    }
  }

  const std::vector<BoardBlock>& Blocks() const { return blocks_; }
  const TraySimulation& Tray() const { return tray_; }

  // A tap moves something: the block is on the board, not held by a closed barrel,
  // and (when asked) has a free face.
  bool CanTap(size_t i, bool exposedOnly) const {
    const BoardBlock& b = blocks_[i];
    if (!b.onBoard || b.feature == FeatureType::Barrel) return false;
    return !exposedOnly || IsExposed(i);
  }

  // The player's tap on block i, resolved until the tray settles.
  void Tap(size_t i) {
    tray_.SetAddingCount(1);
    GoToInventory(i);
    tray_.FinishResolution();
  }

  // Closed barrels that block i would break by leaving its cell.
  int32_t BarrelsBrokenBy(size_t i) const {
    int32_t n = 0;
    for (const BoardBlock& b : blocks_) {
      if (b.feature == FeatureType::Barrel && !b.barrelBroken &&
          SquaredDistance(b.cell, blocks_[i].cell) == 1) {
        ++n;
      }
    }
    return n;
  }

  int32_t CountOnBoard(BlockType symbol) const {
    int32_t n = 0;
    for (const BoardBlock& b : blocks_) n += b.onBoard && b.symbol == symbol;
    return n;
  }

 private:
  bool IsExposed(size_t i) const {
    static constexpr engine::IVec3 kFaces[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const engine::IVec3& face : kFaces) {
      const engine::IVec3 n = blocks_[i].cell + face;
      if (n.x < 0 || n.y < 0 || n.z < 0 || n.x >= gridLength_.x || n.y >= gridLength_.y ||
          n.z >= gridLength_.z) {
        return true;
      }
      auto it = owner_.find(Key(n));
      if (it == owner_.end() || !blocks_[it->second].onBoard) return true;
    }
    return false;
  }

  // The block's own departure rules; the gum-in-progress refusal never applies here
  // because a pull runs to its end before the next tap.
  void GoToInventory(size_t i) {
    BoardBlock& block = blocks_[i];
    if (!block.onBoard || !tray_.Accepts()) return;
    if (block.feature == FeatureType::Barrel) return;  // a knock on the wood
    if (block.feature == FeatureType::Gum) {
      Pull(i);
      return;
    }
    for (BoardBlock& other : blocks_) {
      if (other.feature == FeatureType::Barrel && !other.barrelBroken &&
          SquaredDistance(other.cell, block.cell) == 1) {
        other.barrelBroken = true;
        other.feature = FeatureType::None;
      }
    }
    block.onBoard = false;
    tray_.Arrive(block.symbol);
  }

  // A gum pull: the sweep reaches the linked gums depth-first, each setting the
  // expected arrival count to its own link count + 1 (the last one's value stays);
  // then every swept block leaves in sweep order.
  void Pull(size_t start) {
    std::vector<size_t> swept;
    struct Frame {
      size_t gum;
      size_t nextLink;
    };
    std::vector<Frame> stack;
    auto visit = [&](size_t g) {
      BoardBlock& gum = blocks_[g];
      if (gum.gumFinished) return;
      gum.gumFinished = true;
      gum.feature = FeatureType::None;
      tray_.SetAddingCount(static_cast<int32_t>(gum.gumLinks.size()) + 1);
      swept.push_back(g);
      stack.push_back({g, 0});
    };
    visit(start);
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::vector<size_t>& links = blocks_[top.gum].gumLinks;
      if (top.nextLink >= links.size()) {
        stack.pop_back();
        continue;
      }
      visit(links[top.nextLink++]);  // may grow the stack: `top` is not used after this
    }
    for (size_t g : swept) GoToInventory(g);
  }

  std::vector<BoardBlock> blocks_;
  std::map<CellKey, size_t> owner_;
  TraySimulation tray_;
  engine::IVec3 gridLength_;
};

int32_t SymbolPriority(const Board& board, BlockType symbol) {
  int32_t inTray = 0;
  for (BlockType t : board.Tray().Tray()) inTray += t == symbol;
  if (inTray % 3 == 2) return 0;
  if (inTray % 3 == 1) return 1;
  const int32_t left = board.CountOnBoard(symbol);
  bool wanted = false;
  for (const LevelObjective& o : board.Tray().Objectives()) wanted |= o.blockType == symbol && o.count > 0;
  if (wanted && left >= 3) return 2;
  if (left >= 3) return 3;
  return 4;
}

}  // namespace

PlayResult PlayLevel(const LevelDefinition& level, const PlayOptions& options) {
  Board board(level, options);
  PlayResult result;
  const auto finish = [&](PlayOutcome outcome) {
    result.outcome = outcome;
    result.income = board.Tray().Income();
    result.finalTray = board.Tray().Tray();
    return result;
  };

  while (true) {
    const TraySimulation& tray = board.Tray();
    if (tray.Outcome() == TrayOutcome::Won) return finish(PlayOutcome::Won);
    if (tray.Outcome() == TrayOutcome::Lost) return finish(PlayOutcome::TrayFull);
    // A full tray that did not lose can never resolve again: every arrival is dropped.
    if (static_cast<int64_t>(tray.Tray().size()) >= tray.SlotCount()) {
      return finish(PlayOutcome::TrayFull);
    }

    // Lowest key wins: (loses at once, symbol priority, barrels left closed, tray
    // size after the tap, block order).
    using Score = std::tuple<bool, int32_t, int32_t, size_t, size_t>;
    std::optional<Score> best;
    std::optional<size_t> winning;
    for (size_t i = 0; i < board.Blocks().size() && !winning; ++i) {
      if (!board.CanTap(i, options.exposedOnly)) continue;
      Board after = board;
      after.Tap(i);
      const TraySimulation& next = after.Tray();
      if (next.Outcome() == TrayOutcome::Won) {
        winning = i;
        break;
      }
      const bool loses = next.Outcome() == TrayOutcome::Lost ||
                         static_cast<int64_t>(next.Tray().size()) >= next.SlotCount();
      const Score score{loses, SymbolPriority(board, board.Blocks()[i].symbol),
                        -board.BarrelsBrokenBy(i), next.Tray().size(), i};
      if (!best || score < *best) best = score;
    }
    if (!winning && !best) return finish(PlayOutcome::NoMoves);
    const size_t pick = winning ? *winning : std::get<4>(*best);
    result.taps.push_back(board.Blocks()[pick].cell);
    board.Tap(pick);
  }
}
