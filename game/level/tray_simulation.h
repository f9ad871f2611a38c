#pragma once
// The game's rules played without the scene: the tray and objectives of one attempt
// (TraySimulation), the heap with its barrels and gum (BoardSimulation), and the one
// player that both the level checker and the built-in autoplayer use (ChooseTap).
// Every decision comes from game/rules, the same functions the components call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/math.h"
#include "game/level/level_types.h"
#include "game/rules/rules.h"

using TrayOutcome = LevelOutcome;

enum class ArrivalResult {
  Placed,   // in the tray
  Refused,  // the tray is resolving or the attempt is over: the block stays on its cell
  Dropped,  // every slot was occupied: the block left its cell but was not placed
};

// The tray and the objectives of one attempt.
class TraySimulation {
 public:
  // `tray`: blocks already in the tray, in tray order (slots 0, 1, ...).
  explicit TraySimulation(std::vector<LevelObjective> objectives, int32_t slotCount = kDefaultTraySlotCount,
                          std::vector<BlockType> tray = {});

  // The number of arrivals expected before the tray resolves (1 for a tap).
  void SetAddingCount(int32_t count) { addingCount_ = count; }
  int32_t AddingCount() const { return addingCount_; }

  // A block reaching the tray. A resolution without a run of three settles at once
  // (win and loss test); with one it stays pending until FinishResolution.
  ArrivalResult Arrive(BlockType symbol);

  // True while a found match waits to be removed; arrivals are refused meanwhile.
  bool IsResolving() const { return resolving_; }
  // A block may leave the board for the tray: the attempt goes on and no match waits.
  bool Accepts() const { return outcome_ == TrayOutcome::Playing && !resolving_; }

  // Runs the pending resolution pass after pass (match the runs of three at the front,
  // re-sort) until no run of three stands at the front, then the win and loss test.
  // Does nothing when no resolution is pending.
  void FinishResolution();

  // A tap on a plain block: one expected arrival, resolved to the end.
  ArrivalResult Tap(BlockType symbol);

  const std::vector<BlockType>& Tray() const { return tray_; }
  int32_t SlotCount() const { return slotCount_; }
  // Runtime objectives: counts still to match.
  const std::vector<LevelObjective>& Objectives() const { return objectives_; }
  int32_t Income() const { return income_; }
  int32_t MatchedBlocks() const { return matchedBlocks_; }
  TrayOutcome Outcome() const { return outcome_; }
  // Objective blocks still to match, summed over the objectives.
  int32_t RemainingObjectiveCount() const;

 private:
  void Resolve();
  void ControlWinLose();

  std::vector<LevelObjective> objectives_;
  int32_t slotCount_;
  std::vector<BlockType> tray_;
  int32_t addingCount_ = 1;
  bool resolving_ = false;
  int32_t income_ = 0;
  int32_t matchedBlocks_ = 0;
  TrayOutcome outcome_ = TrayOutcome::Playing;
};

// One block of the heap as the rules see it.
struct BoardBlock {
  BlockType symbol = BlockType::Clover;
  engine::IVec3 cell{0};
  FeatureType heldBy = FeatureType::None;  // the feature that still holds the block
  bool carriesGum = false;                 // a gum feature, finished or not
  bool gumFinished = false;
  bool onBoard = true;  // on its cell (not in the tray, flying or matched)
};

// The heap and the tray of one attempt. Blocks keep the order they were given in,
// which is the scene's search order (gum links are taken in that order).
class BoardSimulation {
 public:
  BoardSimulation(std::vector<BoardBlock> blocks, engine::IVec3 gridLength, TraySimulation tray);
  // A level at its start, on a tray of `slotCount` slots.
  static BoardSimulation FromLevel(const LevelDefinition& level, int32_t slotCount = kDefaultTraySlotCount);

  const std::vector<BoardBlock>& Blocks() const { return blocks_; }
  const TraySimulation& Tray() const { return tray_; }

  // A tap on block i would move something: it is on the board and no closed barrel
  // holds it.
  bool CanTap(size_t i) const;
  // Block i has a face toward an empty cell or the lattice's outside (a ray can hit it).
  bool IsExposed(size_t i) const;
  // The player's tap on block i, resolved until the tray settles (a gum pull runs to
  // its end first). Returns the number of blocks in the tray at its fullest, after the
  // arrivals and before a match takes its blocks away.
  int32_t Tap(size_t i);

  // Closed barrels that block i would break by leaving its cell.
  int32_t BarrelsBrokenBy(size_t i) const;
  // The blocks a tap on block i sends: the whole gum group for a gum, else itself.
  std::vector<size_t> Sends(size_t i) const;
  int32_t CountOnBoard(BlockType symbol) const;

 private:
  void GoToInventory(size_t i, bool isGumBlock);
  void Pull(size_t i);

  // What never changes during an attempt, shared by the copies the player tries.
  struct Layout;

  std::vector<BoardBlock> blocks_;
  std::shared_ptr<const Layout> layout_;
  TraySimulation tray_;
};

// The one player. Among the blocks `candidate` allows, picks a tap: one that wins at
// once if any; never one that loses at once while another does not; then, by the
// symbols the tap sends, the one that best completes threes already in the tray,
// then a wanted symbol with blocks enough left; then the one that opens the most
// closed barrels, then the one that leaves the fewest blocks in the tray; ties go to
// the earlier block. nullopt when no candidate would move anything.
std::optional<size_t> ChooseTap(const BoardSimulation& board, const std::function<bool(size_t)>& candidate);

struct PlayOptions {
  int32_t slotCount = kDefaultTraySlotCount;
  // Only blocks with a face toward an empty cell or the lattice's outside may be
  // tapped (blocks buried inside the heap cannot be hit by a ray).
  bool exposedOnly = false;
};

enum class PlayOutcome {
  Won,
  TrayFull,  // the tray filled up and the level was lost
  NoMoves,   // objectives unmet and no block left that a tap would move
};

struct PlayResult {
  PlayOutcome outcome = PlayOutcome::NoMoves;
  std::vector<engine::IVec3> taps;  // tapped cells, in order
  int32_t income = 0;
  std::vector<BlockType> finalTray;
};

// Plays a level with ChooseTap until it is won, lost or no tap is left.
PlayResult PlayLevel(const LevelDefinition& level, const PlayOptions& options = {});
