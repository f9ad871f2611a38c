/*
 * Judges a rescue from a snapshot of the attempt: RescueOffered looks at the state, CanPay at the
 * money, and RescueBuyable needs both. Nothing here takes money or changes the attempt.
 */
#include "game/rules/rescue_rules.h"

const char* RescueName(Rescue rescue) {
  switch (rescue) {
    case Rescue::Undo: return "undo";
    case Rescue::ExtraSlot: return "extraSlot";
    case Rescue::Revive: return "revive";
    case Rescue::Hint: return "hint";
    case Rescue::ShowMe: return "showMe";
  }
  return "undo";
}

int32_t RescuePrices::Of(Rescue rescue) const {
  switch (rescue) {
    case Rescue::Undo: return undo;
    case Rescue::ExtraSlot: return extraSlot;
    case Rescue::Revive: return revive;
    case Rescue::Hint: return hint;
    case Rescue::ShowMe: return showMe;
  }
  return 0;
}

// A price of 0 or less passes before the money is looked at.
bool CanPay(int32_t money, int32_t price) { return price <= 0 || money >= price; }

bool RescueOffered(Rescue rescue, const RescueState& s) {
  if (s.showMe) return false;
  switch (rescue) {
    case Rescue::Undo: return !s.levelOver && !s.resolving && !s.gumPulling && s.lastTapInTray;
    case Rescue::ExtraSlot: return !s.levelOver && !s.extraSlotUsed;
    // A win sets levelOver too, so lost is what rules it out here; an empty tray has no block to
    // send back.
    case Rescue::Revive: return s.levelOver && s.lost && !s.revived && s.trayBlocks > 0;
    case Rescue::Hint: return !s.levelOver && !s.hintShown && !s.hintSearching;
    case Rescue::ShowMe: return s.levelOver && s.lost;
  }
  return false;
}

bool RescueBuyable(Rescue rescue, const RescueState& state, int32_t money, int32_t price) {
  return RescueOffered(rescue, state) && CanPay(money, price);
}

std::vector<int32_t> ReviveReturns(int32_t occupied) {
  std::vector<int32_t> slots;
  // With 7 occupied this gives 6, 5, 4; with 2 it gives 1, 0, and with 0 an empty list.
  for (int32_t i = occupied - 1; i >= 0 && i >= occupied - kReviveReturns; --i) slots.push_back(i);
  return slots;
}
