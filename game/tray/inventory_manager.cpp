/*
 * Keeps the scene's slots in tray order and clears matched runs from the front. A block enters
 * through AddToInventory, which rebuilds the row and, when PlanArrival says so, starts Control.
 * Control repeats ControlMatch, a wait, the clearing and SortSlots, then hands over to GameManager
 * for the outcome. Arrivals and re-sorts both go through Refill, which packs the blocks from the
 * front.
 */
#include "game/tray/inventory_manager.h"

#include <algorithm>
#include <tuple>

#include "engine/input/input.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"
#include "game/rules/tray_rules.h"

namespace {

BlockType SymbolOf(const Block* block) { return block->blockType; }

}  // namespace

void InventoryManager::Remap(const engine::CloneMap& m) {
  inventoryArea.Remap(m);
  for (auto& slot : slots) slot.Remap(m);
  gumArea.Remap(m);
}

std::vector<Block*> InventoryManager::TrayBlocks() const {
  std::vector<Block*> blocks;
  for (const auto& slot : slots)
    if (slot && slot->IsOccupied()) blocks.push_back(slot->occupiedBlock.get());
  return blocks;
}

// The blocks must be collected before the call, since the first loop empties the slots. Only the
// arriving block gets the jump; with null they all slide.
void InventoryManager::Refill(const std::vector<Block*>& ordered, const Block* arriving) {
  for (const auto& slot : slots)
    if (slot) slot->occupiedBlock.reset();
  for (size_t i = 0; i < ordered.size() && i < slots.size(); ++i)
    if (slots[i]) slots[i]->Insert(ordered[i], ordered[i] == arriving);
}

engine::Routine InventoryManager::AddToInventory(Block* block) {
  --addingCount;
  // A missing slot counts as occupied, so it is not taken for free room.
  const int32_t occupied =
      static_cast<int32_t>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return !s || s->IsOccupied(); }));
  const ArrivalPlan plan = PlanArrival(occupied, static_cast<int32_t>(slots.size()), addingCount);
  if (plan.place) {
    std::vector<Block*> sequence = TrayBlocks();
    sequence.push_back(block);
    Refill(TrayOrder(sequence, SymbolOf), block);
  }
  if (plan.resolve) StartRoutine("Control");
  co_return;
}

engine::Routine InventoryManager::Control() {
  isControlInProgress = true;
  // Pass after pass: a re-sort can bring another run of three to the front, and a
  // settled tray never keeps one there.
  for (auto [found, count] = ControlMatch(); found; std::tie(found, count) = ControlMatch()) {
    co_await engine::Wait{kMatchDelay};
    // Clearing by index relies on Refill having packed the blocks from slot 0 with the run first:
    // a count of 1 clears slots 0 to 2. The cap keeps the index inside the row.
    const int matched = std::min<int>(3 * count, static_cast<int>(slots.size()));
    for (int i = 0; i < matched; ++i) {
      const auto& slot = slots[i];
      // The key B may have sent the tray's blocks home during the wait: pass over
      // slots that are empty by now.
      if (!slot || !slot->IsOccupied()) continue;
      slot->occupiedBlock->Match();
      slot->occupiedBlock.reset();
    }
    SortSlots();
  }
  // Lowered before the test, so whatever ControlWinLose reaches sees the resolution as over.
  isControlInProgress = false;
  GameManager::Instance()->ControlWinLose();
}

std::pair<bool, int32_t> InventoryManager::ControlMatch() const {
  // slotCount is a public field that may differ from the row's length, and the lambda indexes
  // slots unchecked.
  const int32_t n = std::min<int32_t>(slotCount, static_cast<int32_t>(slots.size()));
  const TrayMatch result = CountTrayMatches(n, [this](int32_t i) -> std::optional<BlockType> {
    const auto& slot = slots[i];
    if (!slot || !slot->IsOccupied()) return std::nullopt;
    return slot->occupiedBlock->blockType;
  });
  return {result.found, result.count};
}

void InventoryManager::SortSlots() { Refill(TrayOrder(TrayBlocks(), SymbolOf), nullptr); }

void InventoryManager::RemoveFromInventory() {
  for (const auto& slot : slots) {
    if (!slot || !slot->IsOccupied()) continue;
    slot->occupiedBlock->GoToGrid();
    slot->occupiedBlock.reset();
  }
}

void InventoryManager::ReturnToGrid(const std::vector<Block*>& blocks) {
  for (const auto& slot : slots) {
    if (!slot || !slot->IsOccupied()) continue;
    // Blocks are compared by pointer, so a listed block that is not in the tray is passed over.
    if (std::find(blocks.begin(), blocks.end(), slot->occupiedBlock.get()) == blocks.end()) continue;
    slot->occupiedBlock->GoToGrid();
    slot->occupiedBlock.reset();
  }
  SortSlots();
}

void InventoryManager::AddSlot(InventorySlot* slot) {
  if (!slot) return;
  slots.emplace_back(slot);
  // Recomputed rather than incremented, so slotCount equals the row's length even if it did not
  // before.
  slotCount = static_cast<int32_t>(slots.size());
}

void InventoryManager::OnFrame() {
  if (developerKeys && engine::Input::GetKeyDown(engine::Key::B)) RemoveFromInventory();
}

std::optional<engine::Routine> InventoryManager::RoutineByName(std::string_view name) {
  if (name == "Control") return Control();
  return std::nullopt;
}
