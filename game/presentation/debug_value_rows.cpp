/*
 * Switches four live rows of the value debugger on and off. Toggle registers callbacks, not
 * values, and keeps the index each registration hands back; that list serves both as the on/off
 * state and as the means of removal. The block and tray callbacks look up their manager on each
 * call, so they hold no pointer to a scene object.
 */
#include "game/presentation/debug_value_rows.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/time/time.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/gui_debugger.h"

namespace {

int32_t BlocksLeft() {
  // Found, not made: a row must not create a manager.
  const GameManager* gm = engine::FindFirst<GameManager>();
  int32_t n = 0;
  if (!gm) return n;
  for (const auto& ref : gm->allBlocks)
    if (const Block* b = ref.get(); b && !b->isInInventory && !b->isMatched) ++n;
  return n;
}

// Three occupied slots of seven read "3/7"; an empty slot reference counts in the total but not as
// used, and "-" means there is no tray manager.
std::string TrayUse() {
  const InventoryManager* inv = engine::FindFirst<InventoryManager>();
  if (!inv) return "-";
  int used = 0;
  for (const auto& slot : inv->slots)
    if (slot && slot->IsOccupied()) ++used;
  return std::to_string(used) + "/" + std::to_string(inv->slots.size());
}

}  // namespace

void DebugValueRows::Toggle() {
  Trevalin::GUIDebugger* debugger = Trevalin::GUIDebugger::Instance();
  if (isOn()) {
    for (int32_t index : rowIndices) debugger->Remove(index);
    // Without the clear, isOn would stay true and the next toggle would remove the same indices
    // again.
    rowIndices.clear();
  } else {
    int32_t index = 0;
    // To a tenth of a millisecond, as the frame-rate overlay shows it.
    debugger->AddFloat("Frame ms", [] { return std::round(engine::Time::unscaledDeltaTime() * 10000.0f) / 10.0f; }, index);
    // Saved before the next registration overwrites the shared index variable.
    rowIndices.push_back(index);
    debugger->AddInt("Draw calls", [] { return drawCalls ? static_cast<int32_t>(drawCalls()) : 0; }, index);
    rowIndices.push_back(index);
    debugger->AddInt("Blocks left", BlocksLeft, index);
    rowIndices.push_back(index);
    debugger->AddString("Tray", TrayUse, index);
    rowIndices.push_back(index);
  }
  ShowLabel();
}

void DebugValueRows::ShowLabel() {
  if (label) label->text = title + (isOn() ? "\nON" : "\nOFF");
}
