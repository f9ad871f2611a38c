#include "game/level/tray_simulation.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

TraySimulation::TraySimulation(std::vector<LevelObjective> objectives, int32_t slotCount, std::vector<BlockType> tray)
    : objectives_(std::move(objectives)), slotCount_(slotCount), tray_(std::move(tray)) {}

ArrivalResult TraySimulation::Arrive(BlockType symbol) {
  if (!Accepts()) return ArrivalResult::Refused;
  --addingCount_;
  const ArrivalPlan plan = PlanArrival(static_cast<int32_t>(tray_.size()), slotCount_, addingCount_);
  if (plan.place) {
    tray_.push_back(symbol);
    tray_ = TrayOrder(tray_);
  }
  if (plan.resolve) Resolve();
  return plan.place ? ArrivalResult::Placed : ArrivalResult::Dropped;
}

void TraySimulation::Resolve() {
  if (CountTrayMatches(tray_, slotCount_).found) {
    resolving_ = true;
  } else {
    ControlWinLose();
  }
}

void TraySimulation::FinishResolution() {
  if (!resolving_) return;
  for (const MatchPass& pass : ResolveTray(tray_, slotCount_)) {
    for (BlockType symbol : pass.matched) {
      ++matchedBlocks_;
      income_ += CountMatchedBlock(objectives_, symbol) ? 1 : 0;
    }
    tray_ = pass.after;
  }
  resolving_ = false;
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

void TraySimulation::ControlWinLose() {
  if (outcome_ != TrayOutcome::Playing) return;  // the attempt is over
  outcome_ = WinLoseTest(objectives_, slotCount_,
                         [this](int32_t i) { return i >= 0 && static_cast<size_t>(i) < tray_.size(); });
}

namespace {

struct CellHash {
  size_t operator()(engine::IVec3 c) const {
    return std::hash<int64_t>{}((int64_t{c.x} * 73856093) ^ (int64_t{c.y} * 19349663) ^ (int64_t{c.z} * 83492791));
  }
};

}  // namespace

struct BoardSimulation::Layout {
  engine::IVec3 gridLength{0};
  std::unordered_map<engine::IVec3, size_t, CellHash> owner;  // block index per occupied cell
  std::vector<size_t> gums;                                    // blocks carrying gum, in block order
  std::vector<int64_t> gumOf;                                  // per block: its index in `gums`, or -1
  std::vector<std::vector<GumLink>> links;                     // per gum
};

BoardSimulation::BoardSimulation(std::vector<BoardBlock> blocks, engine::IVec3 gridLength, TraySimulation tray)
    : blocks_(std::move(blocks)), tray_(std::move(tray)) {
  auto layout = std::make_shared<Layout>();
  layout->gridLength = gridLength;
  layout->gumOf.assign(blocks_.size(), -1);
  std::vector<engine::IVec3> gumCells;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].heldBy == FeatureType::Gum) blocks_[i].carriesGum = true;  // a gum that holds is a gum
    layout->owner.emplace(blocks_[i].cell, i);
    if (!blocks_[i].carriesGum) continue;
    layout->gumOf[i] = static_cast<int64_t>(layout->gums.size());
    layout->gums.push_back(i);
    gumCells.push_back(blocks_[i].cell);
  }
  layout->links = LinkGums(gumCells);
  layout_ = std::move(layout);
}

BoardSimulation BoardSimulation::FromLevel(const LevelDefinition& level, int32_t slotCount) {
  std::vector<BoardBlock> blocks;
  blocks.reserve(level.levelDataList.size());
  for (const LevelData& data : level.levelDataList) {
    const FeatureType feature = data.levelBlockData.featureType;
    blocks.push_back({data.levelBlockData.blockType, data.gridIndex, feature, feature == FeatureType::Gum, false, true});
  }
  return BoardSimulation(std::move(blocks), level.gridLength, TraySimulation(level.levelObjectiveList, slotCount));
}

bool BoardSimulation::CanTap(size_t i) const {
  const BoardBlock& b = blocks_[i];
  if (!b.onBoard) return false;
  const TapResponse response = RespondToTap({.isControlInProgress = !tray_.Accepts(), .heldBy = b.heldBy});
  return response == TapResponse::Leaves || response == TapResponse::Pulls;
}

bool BoardSimulation::IsExposed(size_t i) const {
  return !IsWalledIn(blocks_[i].cell, layout_->gridLength, [&](engine::IVec3 n) {
    auto it = layout_->owner.find(n);
    return it != layout_->owner.end() && blocks_[it->second].onBoard;
  });
}

int32_t BoardSimulation::Tap(size_t i) {
  tray_.SetAddingCount(1);
  GoToInventory(i, false);
  // Nothing leaves the tray before the resolution: this is its fullest moment. A block
  // dropped on a full tray leaves it full.
  const int32_t fullest = static_cast<int32_t>(tray_.Tray().size());
  tray_.FinishResolution();
  return fullest;
}

int32_t BoardSimulation::BarrelsBrokenBy(size_t i) const {
  int32_t n = 0;
  for (const BoardBlock& b : blocks_)
    n += b.heldBy == FeatureType::Barrel && BreaksBarrel(b.cell, false, blocks_[i].cell);
  return n;
}

std::vector<size_t> BoardSimulation::Sends(size_t i) const {
  if (blocks_[i].heldBy != FeatureType::Gum) return {i};
  std::vector<bool> finished;
  for (size_t g : layout_->gums) finished.push_back(blocks_[g].gumFinished);
  const GumPull pull = SweepGumGroup(static_cast<size_t>(layout_->gumOf[i]), layout_->links, finished);
  std::vector<size_t> sent;
  for (size_t g : pull.swept) sent.push_back(layout_->gums[g]);
  return sent;
}

int32_t BoardSimulation::CountOnBoard(BlockType symbol) const {
  int32_t n = 0;
  for (const BoardBlock& b : blocks_) n += b.onBoard && b.symbol == symbol;
  return n;
}

// The block's departure. The tray's resolving state stands for the control flag; a
// player's tap never meets a running pull, because a pull runs to its end first.
void BoardSimulation::GoToInventory(size_t i, bool isGumBlock) {
  BoardBlock& block = blocks_[i];
  if (!block.onBoard || tray_.Outcome() != TrayOutcome::Playing) return;
  const TapResponse response =
      RespondToTap({.isControlInProgress = tray_.IsResolving(), .isGumBlock = isGumBlock, .heldBy = block.heldBy});
  if (response == TapResponse::Refused || response == TapResponse::Knocks) return;
  if (response == TapResponse::Pulls) {
    Pull(i);
    return;
  }
  for (BoardBlock& other : blocks_) {
    if (other.heldBy == FeatureType::Barrel && BreaksBarrel(other.cell, false, block.cell))
      other.heldBy = FeatureType::None;  // broken
  }
  block.onBoard = false;
  tray_.Arrive(block.symbol);
}

// The sweep finishes the group at once; 0.5 s later every swept block leaves, in
// sweep order, each through the ordinary departure (refused while a match waits).
void BoardSimulation::Pull(size_t i) {
  std::vector<bool> finished;
  for (size_t g : layout_->gums) finished.push_back(blocks_[g].gumFinished);
  const GumPull pull = SweepGumGroup(static_cast<size_t>(layout_->gumOf[i]), layout_->links, finished);
  for (size_t g : pull.swept) {
    BoardBlock& b = blocks_[layout_->gums[g]];
    b.gumFinished = true;
    b.heldBy = FeatureType::None;
  }
  if (pull.addingCount) tray_.SetAddingCount(*pull.addingCount);
  for (size_t g : pull.swept) GoToInventory(layout_->gums[g], true);
}

namespace {

// How well sending these symbols completes threes: 0 when every symbol sent ends on
// a multiple of three in the tray, 1 when the worst leaves a pair, else 2 for a
// wanted symbol with blocks enough left, 3 for any symbol with blocks enough left,
// 4 for a symbol that cannot be completed.
int32_t SendPriority(const BoardSimulation& board, const std::vector<size_t>& sent) {
  std::map<BlockType, int32_t> arriving;
  for (size_t b : sent) ++arriving[board.Blocks()[b].symbol];
  int32_t worst = 0;
  for (const auto& [symbol, count] : arriving) {
    int32_t inTray = 0;
    for (BlockType t : board.Tray().Tray()) inTray += t == symbol;
    const int32_t total = inTray + count;
    int32_t priority;
    if (total % 3 == 0) {
      priority = 0;
    } else if (total % 3 == 2) {
      priority = 1;
    } else {
      const int32_t left = board.CountOnBoard(symbol) - count + 1;  // as if one had been sent
      bool wanted = false;
      for (const LevelObjective& o : board.Tray().Objectives()) wanted |= o.blockType == symbol && o.count > 0;
      priority = left >= 3 ? (wanted ? 2 : 3) : 4;
    }
    worst = std::max(worst, priority);
  }
  return worst;
}

}  // namespace

std::optional<size_t> ChooseTap(const BoardSimulation& board, const std::function<bool(size_t)>& candidate) {
  // Lowest key wins: (loses at once, send priority, barrels left closed, tray size
  // after the tap, block order).
  using Score = std::tuple<bool, int32_t, int32_t, size_t, size_t>;
  std::optional<Score> best;
  for (size_t i = 0; i < board.Blocks().size(); ++i) {
    if (!board.CanTap(i) || !candidate(i)) continue;
    BoardSimulation after = board;
    after.Tap(i);
    const TraySimulation& next = after.Tray();
    if (next.Outcome() == TrayOutcome::Won) return i;
    const bool loses = next.Outcome() == TrayOutcome::Lost;
    const Score score{loses, SendPriority(board, board.Sends(i)), -board.BarrelsBrokenBy(i), next.Tray().size(), i};
    if (!best || score < *best) best = score;
  }
  if (!best) return std::nullopt;
  return std::get<4>(*best);
}

PlayResult PlayLevel(const LevelDefinition& level, const PlayOptions& options) {
  BoardSimulation board = BoardSimulation::FromLevel(level, options.slotCount);
  PlayResult result;
  const auto finish = [&](PlayOutcome outcome) {
    result.outcome = outcome;
    result.income = board.Tray().Income();
    result.finalTray = board.Tray().Tray();
    return result;
  };
  const auto candidate = [&](size_t i) { return !options.exposedOnly || board.IsExposed(i); };
  while (true) {
    if (board.Tray().Outcome() == TrayOutcome::Won) return finish(PlayOutcome::Won);
    if (board.Tray().Outcome() == TrayOutcome::Lost) return finish(PlayOutcome::TrayFull);
    const std::optional<size_t> pick = ChooseTap(board, candidate);
    if (!pick) return finish(PlayOutcome::NoMoves);
    result.taps.push_back(board.Blocks()[*pick].cell);
    board.Tap(*pick);
  }
}
