/*
 * Works on plain symbol lists and leaves the caller's tray untouched. PlanArrival decides whether
 * a resolution is due; ResolveTray alternates CountTrayMatches and RunMatchPass on its own copy
 * until no run is found.
 */
#include "game/rules/tray_rules.h"

#include <algorithm>

std::vector<BlockType> TrayOrder(const std::vector<BlockType>& sequence) {
  return TrayOrder(sequence, [](BlockType symbol) { return symbol; });
}

TrayMatch CountTrayMatches(std::span<const BlockType> tray, int32_t slotCount) {
  return CountTrayMatches(slotCount, [&](int32_t i) -> std::optional<BlockType> {
    if (i < 0 || static_cast<size_t>(i) >= tray.size()) return std::nullopt;
    return tray[i];
  });
}

MatchPass RunMatchPass(std::span<const BlockType> tray, int32_t runs) {
  MatchPass pass;
  pass.runs = runs;
  // Negative runs take nothing, and a count past the end takes what is there: 5 blocks and 2 runs
  // give min(5, 6) = 5.
  const size_t matched = std::min(tray.size(), static_cast<size_t>(std::max(runs, 0)) * 3);
  pass.matched.assign(tray.begin(), tray.begin() + static_cast<std::ptrdiff_t>(matched));
  pass.after = TrayOrder(std::vector<BlockType>(tray.begin() + static_cast<std::ptrdiff_t>(matched), tray.end()));
  return pass;
}

std::vector<MatchPass> ResolveTray(std::span<const BlockType> tray, int32_t slotCount) {
  std::vector<MatchPass> passes;
  std::vector<BlockType> current(tray.begin(), tray.end());
  // With 7 slots, AAAABBB needs two passes: the fourth A starts a new run that the Bs cannot join,
  // so one run is counted, and the rest re-sorts to BBBA.
  for (TrayMatch match = CountTrayMatches(current, slotCount); match.found;
       match = CountTrayMatches(current, slotCount)) {
    passes.push_back(RunMatchPass(current, match.count));
    current = passes.back().after;
  }
  return passes;
}

ArrivalPlan PlanArrival(int32_t occupied, int32_t capacity, int32_t addingCount) {
  ArrivalPlan plan;
  plan.place = occupied < capacity;
  const int32_t after = plan.place ? occupied + 1 : occupied;
  // With capacity 7 and 6 occupied, a placed block resolves even while addingCount is 2.
  plan.resolve = (plan.place && addingCount == 0) || after >= capacity;
  return plan;
}
