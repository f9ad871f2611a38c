#pragma once
// The tray's rules without the scene: tray order, counting the runs of three at the
// front, objective counting, win and loss; and a simple player that plays a whole
// level on them. Used by the level checker, tests and an autoplayer.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/math.h"
#include "game/level/level_types.h"

inline constexpr int32_t kDefaultTraySlotCount = 7;

// Tray order: group by symbol in order of first appearance (members keep their
// order), then a stable sort of the groups by size, largest first.
template <class T, class SymbolOf>
std::vector<T> TrayOrder(const std::vector<T>& sequence, SymbolOf symbolOf) {
  struct Group {
    BlockType symbol;
    std::vector<size_t> members;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < sequence.size(); ++i) {
    const BlockType symbol = symbolOf(sequence[i]);
    Group* group = nullptr;
    for (Group& g : groups) {
      if (g.symbol == symbol) {
        group = &g;
        break;
      }
    }
    if (group == nullptr) group = &groups.emplace_back(Group{symbol, {}});
    group->members.push_back(i);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.members.size() > b.members.size(); });
  std::vector<T> ordered;
  ordered.reserve(sequence.size());
  for (const Group& g : groups) {
    for (size_t i : g.members) ordered.push_back(sequence[i]);
  }
  return ordered;
}

std::vector<BlockType> TrayOrder(const std::vector<BlockType>& sequence);

struct TrayMatch {
  bool found = false;
  int32_t count = 0;  // complete runs of three at the front of the tray
  friend bool operator==(const TrayMatch&, const TrayMatch&) = default;
};

// Counts the runs of three over slots 0 .. slotCount-1. `symbolAt(i)` returns the
// symbol in slot i, or nullopt for an empty slot. A slot whose symbol differs from
// the current run is passed over, so on a tray in tray order counting goes on into
// the next group only when the first group's size is a multiple of three.
template <class SymbolAt>
TrayMatch CountTrayMatches(int32_t slotCount, SymbolAt symbolAt) {
  TrayMatch result;
  int32_t run = 0;
  std::optional<BlockType> previous;
  for (int32_t i = 0; i < slotCount; ++i) {
    const std::optional<BlockType> symbol = symbolAt(i);
    if (!symbol) continue;
    if (run == 0 || symbol == previous) {
      ++run;
      previous = symbol;
    }
    if (run == 3) {
      ++result.count;
      result.found = true;
      run = 0;
    }
  }
  return result;
}

// The same over an occupied-slots-first tray; slots past the end are empty.
TrayMatch CountTrayMatches(std::span<const BlockType> tray, int32_t slotCount);

enum class TrayOutcome { Playing, Won, Lost };

enum class ArrivalResult {
  Placed,   // in the tray
  Refused,  // the tray is resolving or the attempt is over: the block stays on its cell
  Dropped,  // every slot was occupied: the block left its cell but was not placed
};

// The tray and the objectives of one attempt.
class TraySimulation {
 public:
  explicit TraySimulation(std::vector<LevelObjective> objectives,
                          int32_t slotCount = kDefaultTraySlotCount);

  // The number of arrivals expected before the tray resolves (1 for a tap).
  void SetAddingCount(int32_t count) { addingCount_ = count; }
  int32_t AddingCount() const { return addingCount_; }

  // A block reaching the tray. The arrival that brings the expected count to exactly
  // 0 starts the resolution: without a run of three it settles at once (win and loss
  // test); with one it stays resolving until FinishResolution.
  ArrivalResult Arrive(BlockType symbol);

  // True while a found match waits to be removed; arrivals are refused meanwhile.
  bool IsResolving() const { return resolving_; }
  // A block may leave the board for the tray: the attempt goes on and no match waits.
  bool Accepts() const { return outcome_ == TrayOutcome::Playing && !resolving_; }

  // Removes the matched runs of the pending resolution, re-sorts, then runs the win
  // and loss test. Does nothing when no resolution is pending.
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
  void Match(BlockType symbol);
  void ControlWinLose();

  std::vector<LevelObjective> objectives_;
  int32_t slotCount_;
  std::vector<BlockType> tray_;
  int32_t addingCount_ = 1;
  bool resolving_ = false;
  int32_t pendingRuns_ = 0;
  int32_t income_ = 0;
  int32_t matchedBlocks_ = 0;
  TrayOutcome outcome_ = TrayOutcome::Playing;
};

struct PlayOptions {
  int32_t slotCount = kDefaultTraySlotCount;
  // Only blocks with a face toward an empty cell or the lattice's outside may be
  // tapped (blocks buried inside the heap cannot be hit by a ray).
  bool exposedOnly = false;
};

enum class PlayOutcome {
  Won,
  TrayFull,  // the tray filled up: lost, or stuck with no resolution left to run
  NoMoves,   // objectives unmet and no block left that a tap would move
};

struct PlayResult {
  PlayOutcome outcome = PlayOutcome::NoMoves;
  std::vector<engine::IVec3> taps;  // tapped cells, in order
  int32_t income = 0;
  std::vector<BlockType> finalTray;
};

// Plays a level with a greedy strategy: prefer a block whose symbol already has two
// in the tray, then one, then a symbol with an unmet objective and at least three
// blocks left, then any symbol with three or more left; never a tap that loses at
// once while another tap does not. Barrels and gum follow the board rules: a closed
// barrel cannot leave until a face-adjacent block does, and a tap on gum pulls the
// whole linked group into the tray.
PlayResult PlayLevel(const LevelDefinition& level, const PlayOptions& options = {});
