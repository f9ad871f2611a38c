#pragma once
// Rescue rules: what the coins buy during an attempt, when each can be bought, and what
// it costs.
//
// - Undo sends the blocks of the last tap (one block, or the whole gum group the tap
//   pulled) back to their cells. It is offered while every one of them is still in the
//   tray and unmatched, the tray is not resolving, no gum pull runs and the attempt goes
//   on. Nothing is counted: objectives and income stay as they are; spent barrels and
//   gums stay spent.
// - Extra slot: one more slot at the back of the tray for the rest of the attempt, once.
//   Tray order, runs of three and the loss test all count it.
// - Revive: after a loss, once an attempt, the attempt goes on with the last three
//   blocks of the tray (its back) sent back to their cells.
// - Hint: the solver's next tap of a winning line from the current position. It is
//   asked for on a settled board (no resolution, no pull) while the attempt goes on.
// - Show me: the level replayed from its start along the solver's winning line; no
//   coins and no progress come of it.
// - A rescue is bought when the stored money covers its price; the price is taken in
//   the step that applies the rescue, and only when the rescue changed something.
//   Money never goes below 0.
#include <cstdint>
#include <span>
#include <vector>

enum class Rescue { Undo, ExtraSlot, Revive, Hint, ShowMe };

inline constexpr int32_t kRescueCount = 5;
inline constexpr int32_t kReviveReturns = 3;  // blocks a revive sends back

const char* RescueName(Rescue rescue);

struct RescuePrices {
  int32_t undo = 0, extraSlot = 0, revive = 0, hint = 0, showMe = 0;
  int32_t Of(Rescue rescue) const;
};

// The stored money pays the price (a price of 0 is always paid).
bool CanPay(int32_t money, int32_t price);

// What the attempt looks like to the rescues.
struct RescueState {
  bool levelOver = false;         // won or lost (a result panel shows)
  bool lost = false;              // the attempt ended with a full tray
  bool resolving = false;         // the tray's resolution runs
  bool gumPulling = false;        // a gum pull runs
  bool lastTapInTray = false;     // every block of the last tap is in the tray, unmatched
  bool extraSlotUsed = false;
  bool revived = false;
  bool hintShown = false;         // a hint marks a cell now
  bool hintSearching = false;
  bool showMe = false;            // the replay runs: nothing can be bought
  int32_t trayBlocks = 0;         // blocks in the tray
};

// Whether the rescue can be applied now, leaving the price aside.
bool RescueOffered(Rescue rescue, const RescueState& state);

// Whether the button can be pressed now: offered and paid for.
bool RescueBuyable(Rescue rescue, const RescueState& state, int32_t money, int32_t price);

// The slots a revive sends back: the last `kReviveReturns` occupied slots of a tray
// with `occupied` blocks, from the back (fewer when the tray holds fewer).
std::vector<int32_t> ReviveReturns(int32_t occupied);

// The slot count with the extra slot bought.
inline int32_t SlotCountWithExtra(int32_t slotCount) { return slotCount + 1; }
