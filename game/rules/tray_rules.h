#pragma once
// Tray rules.
//
// - Tray order of a sequence of blocks: group by symbol in order of first
//   appearance (members keep their order), then a stable sort of the groups by
//   size, largest first.
// - Runs of three: walk slots 0 .. slotCount-1, skip empty slots; a block joins the
//   run when the run is empty or it has the run's symbol, otherwise it is passed
//   over; every third member completes a run. On a tray in tray order this counts
//   the threes of the first group, and goes on into the next group only when the
//   first group's size is a multiple of three.
// - An arrival first lowers the expected-arrival count by one. It is placed unless
//   every slot is occupied. The tray resolves (match pass, then the win and loss
//   test) after a placed arrival that has just brought the count to exactly 0, and
//   also whenever the tray is full after the arrival, placed or not: a gum group
//   larger than the free slots fills the tray before its count runs out, and a full
//   tray left without a resolution would leave the level with no outcome. A full
//   tray with a run of three at its front is matched; without one it loses.
// - Resolution: a pass matches the runs of three at the front of the tray and
//   re-sorts the rest. When the re-sort brings a run of three to the front, another
//   pass follows (each pass after the same wait), so three of a kind never sit at
//   the front of a settled tray. Only when no run of three stands at the front does
//   the win and loss test run. Every pass takes at least three blocks away, so a
//   resolution always ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/level/level_types.h"

inline constexpr int32_t kDefaultTraySlotCount = 7;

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

// `symbolAt(i)` returns the symbol in slot i, or nullopt for an empty slot.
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

// One pass that matched `runs` runs of three at the front of `tray` (an
// occupied-slots-first tray in tray order): the first 3 x runs blocks leave and the
// rest is put back in tray order.
struct MatchPass {
  int32_t runs = 0;
  std::vector<BlockType> matched;  // the blocks that left, in slot order
  std::vector<BlockType> after;    // the tray after the re-sort
  friend bool operator==(const MatchPass&, const MatchPass&) = default;
};

MatchPass RunMatchPass(std::span<const BlockType> tray, int32_t runs);

// Every pass of one resolution of `tray`, in order; empty when no run of three stands
// at its front. The last pass's `after` is the settled tray.
std::vector<MatchPass> ResolveTray(std::span<const BlockType> tray, int32_t slotCount);

struct ArrivalPlan {
  bool place = false;    // the block takes a slot (the tray is re-sorted)
  bool resolve = false;  // the tray runs its resolution after this arrival
  friend bool operator==(const ArrivalPlan&, const ArrivalPlan&) = default;
};

// What an arrival does. `occupied`: slots occupied before it; `capacity`: the number
// of slots; `addingCount`: the expected-arrival count after this arrival lowered it.
ArrivalPlan PlanArrival(int32_t occupied, int32_t capacity, int32_t addingCount);
