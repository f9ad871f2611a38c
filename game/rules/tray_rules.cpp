#include "game/rules/tray_rules.h"

std::vector<BlockType> TrayOrder(const std::vector<BlockType>& sequence) {
  return TrayOrder(sequence, [](BlockType symbol) { return symbol; });
}

TrayMatch CountTrayMatches(std::span<const BlockType> tray, int32_t slotCount) {
  return CountTrayMatches(slotCount, [&](int32_t i) -> std::optional<BlockType> {
    if (i < 0 || static_cast<size_t>(i) >= tray.size()) return std::nullopt;
    return tray[i];
  });
}

ArrivalPlan PlanArrival(int32_t occupied, int32_t capacity, int32_t addingCount) {
  ArrivalPlan plan;
  plan.place = occupied < capacity;
  const int32_t after = plan.place ? occupied + 1 : occupied;
  plan.resolve = (plan.place && addingCount == 0) || after >= capacity;
  return plan;
}
