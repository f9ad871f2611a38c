#pragma once
// The tray: a fixed row of slots kept in tray order (blocks of one symbol together,
// largest group first). Arrivals re-insert every block; when the last expected block
// has arrived, Control matches the runs of three at the front of the tray, pass after
// pass while the re-sort brings another run to the front, and then asks for the win
// and loss test.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/routine/routine.h"
#include "game/level/level_types.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/core/mono_singleton.h"

class Block;

class InventoryManager : public Trevalin::MonoSingleton<InventoryManager> {
 public:
  static constexpr float kMatchDelay = 0.25f;

  // Carried for the scene; nothing reads it.
  engine::Ref<engine::Transform> inventoryArea;
  // Slots in tray order: index 0 is the front.
  std::vector<engine::Ref<InventorySlot>> slots;
  // Slots examined by matching and the loss test; equal to the number of slots.
  int32_t slotCount = 0;
  // Carried for the scene; nothing reads it.
  engine::Ref<engine::Transform> gumArea;
  BlockType lastType = BlockType::Clover;
  // True while Control runs; taps are refused meanwhile.
  bool isControlInProgress = false;
  // Arrivals still expected before the tray resolves.
  int32_t addingCount = 1;
  // The testers' key B (every tray block back to its cell); a player's game turns it off.
  bool developerKeys = true;

  // The arrival of a block; hosted by the arriving block, all in its first step.
  engine::Routine AddToInventory(Block* block);
  // Match resolution, every pass of it; started by name ("Control").
  engine::Routine Control();
  // (found, number of complete runs of three at the front of the tray).
  std::pair<bool, int32_t> ControlMatch() const;
  // Re-sorts the tray after blocks have left it.
  void SortSlots();
  // Sends every tray block back to its cell.
  void RemoveFromInventory();
  // Sends these tray blocks back to their cells and closes the gap.
  void ReturnToGrid(const std::vector<Block*>& blocks);
  // One more slot at the back of the tray, counted by matching and the loss test.
  void AddSlot(InventorySlot* slot);

  // Developer key B: RemoveFromInventory.
  void OnFrame() override;
  std::optional<engine::Routine> RoutineByName(std::string_view name) override;
  void Remap(const engine::CloneMap& m) override;

 private:
  // The blocks of the occupied slots, in slot order.
  std::vector<Block*> TrayBlocks() const;
  // Clears every slot and inserts the sequence from the front.
  void Refill(const std::vector<Block*>& ordered, const Block* arriving);
};
